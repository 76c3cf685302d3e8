/* Linker script fragment for the table modules: the tables (.rodata) and
   the unwind data go into the first read-only segment with the symbol
   tables, so a module maps as three segments (read-only, code, the dynamic
   section) instead of four, and its data stays out of the executable one. */
SECTIONS {
  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
  .eh_frame_hdr : { *(.eh_frame_hdr) }
  .eh_frame : ONLY_IF_RO { KEEP (*(.eh_frame)) *(.eh_frame.*) }
} INSERT AFTER .rela.plt;

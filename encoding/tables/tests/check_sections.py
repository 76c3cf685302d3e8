#!/usr/bin/env python3
"""Checks that a table module's tables are read-only data that loading does
not touch: every data object of the module's own code lies in .rodata, or in
.data.rel.ro inside the GNU_RELRO segment that is made read-only after
relocation, none is writable, none is in an executable segment, and no
dynamic relocation writes into one (the row tables hold offsets, not
pointers). Prints the module's size and the bytes of each section."""
import os
import re
import subprocess
import sys

lib = sys.argv[1]
# Objects the compiler's start-up files put into every shared object.
TOOLCHAIN = {"completed.0", "__do_global_dtors_aux_fini_array_entry",
             "__frame_dummy_init_array_entry", "__FRAME_END__", "_DYNAMIC", "__TMC_END__",
             "__dso_handle", "_GLOBAL_OFFSET_TABLE_"}
sections = {}
for line in subprocess.run(["readelf", "-S", "-W", lib], capture_output=True, text=True,
                           check=True).stdout.splitlines():
    m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", line)
    if m:
        sections[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16))
relro = None
exec_segments = []
for line in subprocess.run(["readelf", "-l", "-W", lib], capture_output=True, text=True,
                           check=True).stdout.splitlines():
    f = line.split()
    if f and f[0] == "GNU_RELRO":
        relro = (int(f[2], 16), int(f[2], 16) + int(f[5], 16))
    if f and f[0] == "LOAD" and "E" in f[6:-1]:
        exec_segments.append((int(f[2], 16), int(f[2], 16) + int(f[5], 16)))
relocated = []
for line in subprocess.run(["readelf", "-r", "-W", lib], capture_output=True, text=True,
                           check=True).stdout.splitlines():
    m = re.match(r"^([0-9a-f]{8,})\s+[0-9a-f]+\s+R_", line)
    if m:
        relocated.append(int(m.group(1), 16))

objects = []
out = subprocess.run(["objdump", "-t", "-C", lib], capture_output=True, text=True, check=True).stdout
for line in out.splitlines():
    m = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\s+([0-9a-f]+)\s+(.*)$", line)
    if not m or "O" not in m.group(1):
        continue
    name = m.group(4)
    if name not in TOOLCHAIN:
        objects.append((name, m.group(2), int(line.split()[0], 16), int(m.group(3), 16)))

bad = []
ro_bytes = 0
for name, sec, addr, size in objects:
    if any(addr < end and start < addr + size for start, end in exec_segments):
        bad.append(f"{name} in an executable segment")
    hits = sum(1 for r in relocated if addr <= r < addr + size)
    if hits:
        bad.append(f"{name} has {hits} dynamic relocations")
    if sec == ".rodata":
        ro_bytes += size
    elif sec.startswith(".data.rel.ro"):
        start, length = sections[sec]
        if not relro or start < relro[0] or start + length > relro[1]:
            bad.append(f"{name} in {sec} outside GNU_RELRO")
        ro_bytes += size
    else:
        bad.append(f"{name} in writable or unexpected section {sec}")

print(f"{os.path.basename(lib)}: {os.path.getsize(lib)} bytes on disk; "
      f".rodata {sections.get('.rodata', (0, 0))[1]} bytes, "
      f".data.rel.ro {sections.get('.data.rel.ro', (0, 0))[1]} bytes, "
      f".data {sections.get('.data', (0, 0))[1]} bytes, .bss {sections.get('.bss', (0, 0))[1]} bytes; "
      f"{len(objects)} table objects holding {ro_bytes} bytes; {len(relocated)} dynamic "
      f"relocations in the module")
for b in bad:
    print("not read-only:", b)
# A module without table objects would pass vacuously: require some.
sys.exit(1 if bad or len(objects) < 4 or ro_bytes < 16384 else 0)

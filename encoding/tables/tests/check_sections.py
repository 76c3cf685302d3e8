#!/usr/bin/env python3
"""Checks that a table module's tables are read-only data: every data object
of the module's own code lies in .rodata, or in .data.rel.ro (arrays of
pointers) inside the GNU_RELRO segment that is made read-only after
relocation, and none is writable. Prints the module's size and the bytes of
each section."""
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
for line in subprocess.run(["readelf", "-l", "-W", lib], capture_output=True, text=True,
                           check=True).stdout.splitlines():
    f = line.split()
    if f and f[0] == "GNU_RELRO":
        relro = (int(f[2], 16), int(f[2], 16) + int(f[5], 16))

objects = []
out = subprocess.run(["objdump", "-t", "-C", lib], capture_output=True, text=True, check=True).stdout
for line in out.splitlines():
    m = re.match(r"^[0-9a-f]+ (.{7}) (\S+)\s+([0-9a-f]+)\s+(.*)$", line)
    if not m or "O" not in m.group(1):
        continue
    name = m.group(4)
    if name not in TOOLCHAIN:
        objects.append((name, m.group(2), int(m.group(3), 16)))

bad = []
ro_bytes = 0
for name, sec, size in objects:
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
      f"{len(objects)} table objects holding {ro_bytes} bytes")
for b in bad:
    print("not read-only:", b)
# A module without table objects would pass vacuously: require some.
sys.exit(1 if bad or len(objects) < 10 else 0)

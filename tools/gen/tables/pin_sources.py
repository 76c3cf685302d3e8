#!/usr/bin/env python3
"""Writes the pinned source mappings under data/charmaps/ from this machine's
Python codecs and Debian's glibc charmaps.

Run once when the pinned data is to be refreshed; the table generators read
only the pinned files, so a generator run gives the same tables anywhere.
Usage: pin_sources.py <source-root>   (writes <source-root>/data/charmaps/)
"""
import codecs
import gzip
import os
import platform
import subprocess
import sys

# Python codec dumps: codec -> list of (first, last, bytes per code).
PY_RANGES = {
    **{f"iso8859_{n}": [(0xA0, 0xFF, 1)] for n in (2, 3, 4, 10, 13, 14, 16)},
    **{f"cp125{n}": [(0x80, 0xFF, 1)] for n in range(9)},
    "koi8_r": [(0x80, 0xFF, 1)],
    "koi8_t": [(0x80, 0xFF, 1)],
    "euc_jp": [(0xA1A1, 0xFEFE, 2), (0x8FA1A1, 0x8FFEFE, 3)],
    "cp932": [(0x8740, 0x879C, 2), (0xED40, 0xEEFC, 2), (0xFA40, 0xFC4B, 2)],
    "gbk": [(0x8140, 0xFEFE, 2)],
    "cp949": [(0x8141, 0xFEFE, 2)],
    "johab": [(0x8441, 0xD3FE, 2)],
}

# glibc charmaps and the byte prefixes of the lines kept from each.
GLIBC = {
    "VISCII": None,
    "TCVN5712-1": None,
    "BIG5": None,
    # CNS 11643 plane 1 (two bytes) and plane 2 (0x8E 0xA2 + two bytes).
    "EUC-TW": ("2byte", "/x8e/xa2"),
}


def dump_python(outdir):
    d = os.path.join(outdir, f"python-{platform.python_version()}")
    os.makedirs(d, exist_ok=True)
    for name, ranges in PY_RANGES.items():
        dec = codecs.getdecoder(name)
        lines = [f"# Python {platform.python_version()} codec '{name}': code -> single code point",
                 "# (codes that decode to exactly one character; others are absent)"]
        for lo, hi, n in ranges:
            for code in range(lo, hi + 1):
                b = code.to_bytes(n, "big")
                if n >= 2 and (b[-1] < 0x40 or b[-1] == 0x7F or b[-1] == 0xFF):
                    continue
                try:
                    s = dec(b)[0]
                except UnicodeDecodeError:
                    continue
                if len(s) == 1:
                    lines.append(f"0x{code:0{2 * n}X} U+{ord(s):04X}")
        with open(os.path.join(d, name + ".txt"), "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")


def charmap_path(name):
    out = subprocess.run(["dpkg", "-L", "locales"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.endswith(f"/charmaps/{name}.gz"):
            return line
    raise SystemExit(f"charmap {name} not found")


def dump_glibc(outdir):
    ver = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "locales"],
                         capture_output=True, text=True).stdout.strip()
    d = os.path.join(outdir, "glibc-locales")
    os.makedirs(d, exist_ok=True)
    for name, keep in GLIBC.items():
        with gzip.open(charmap_path(name), "rt", encoding="latin-1") as f:
            text = f.read().splitlines()
        out = [f"% Extract of Debian locales {ver} charmap {name}: header comments and"
               " the CHARMAP lines the generators read, verbatim."]
        inmap = False
        for line in text:
            if line.startswith("CHARMAP"):
                inmap = True
                out.append(line)
                continue
            if line.startswith("END CHARMAP"):
                out.append(line)
                break
            if not inmap:
                if line.startswith("%") or line.startswith("<"):
                    out.append(line)
                continue
            if keep is None:
                out.append(line)
                continue
            fields = line.split()
            if len(fields) < 2:
                continue
            b = fields[1]
            nbytes = b.count("/x")
            if ("2byte" in keep and nbytes == 2) or any(b.startswith(p) and nbytes == 4 for p in keep[1:]):
                out.append(line)
        with open(os.path.join(d, name + ".txt"), "w", encoding="latin-1") as f:
            f.write("\n".join(out) + "\n")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    outdir = os.path.join(root, "data", "charmaps")
    dump_python(outdir)
    dump_glibc(outdir)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Fails when a shared object exports a defined dynamic symbol that its list
does not allow. The list holds one exact name or /regex/ per line; '#' starts
a comment."""
import re
import subprocess
import sys

# Symbols the toolchain defines in every shared object.
TOOLCHAIN = {"_init", "_fini", "__bss_start", "_edata", "_end"}


def main():
    lib, allowed_file = sys.argv[1], sys.argv[2]
    exact, patterns = set(), []
    for line in open(allowed_file, encoding="utf-8"):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("/") and line.endswith("/") and len(line) > 1:
            patterns.append(re.compile(line[1:-1]))
        else:
            exact.add(line)
    out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True,
                         capture_output=True, text=True).stdout
    names = sorted({l.split()[-1].split("@")[0] for l in out.splitlines() if l.strip()})
    bad = [n for n in names if n not in TOOLCHAIN and n not in exact
           and not any(p.fullmatch(n) for p in patterns)]
    missing = sorted(exact - set(names))
    print(f"{lib}: {len(names)} exported symbols")
    for n in bad:
        print(f"unexpected export: {n}")
    for n in missing:
        print(f"missing export: {n}")
    return 1 if bad or missing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reruns the table generators into a scratch directory and fails on any
difference from the committed tables."""
import filecmp
import os
import subprocess
import sys
import tempfile

src = sys.argv[1]
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, os.path.join(src, "tools/gen/tables/generate.py"),
                    "--source", src, "--out", tmp], check=True)
    fresh_root = os.path.join(tmp, "encoding/tables")
    bad = 0
    count = 0
    for mod in sorted(os.listdir(fresh_root)):
        for name in sorted(os.listdir(os.path.join(fresh_root, mod))):
            count += 1
            fresh = os.path.join(fresh_root, mod, name)
            committed = os.path.join(src, "encoding/tables", mod, name)
            if not os.path.exists(committed):
                print(f"not committed: encoding/tables/{mod}/{name}")
                bad += 1
            elif not filecmp.cmp(fresh, committed, shallow=False):
                print(f"differs from the generator output: encoding/tables/{mod}/{name}")
                bad += 1
    print(f"{count} generated tables compared, {bad} differ")
    sys.exit(1 if bad or count == 0 else 0)

#!/usr/bin/env python3
"""Runs the loader test once with every table module present and once with
each module left out of the library search path.

The build's libraries carry a run path to the build's lib/ directory, which
dlopen would search after LD_LIBRARY_PATH; the staged copies get that run
path replaced by a directory that does not exist, so a module left out of
the staged directory really is absent.
Usage: loader_check.py <tables_loader_test> <build lib dir>
"""
import os
import shutil
import subprocess
import sys
import tempfile

test, libdir = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
MODULES = ["tessel_8bits", "tessel_jajp", "tessel_zh", "tessel_kokr"]


def copy_without_runpath(src, dst):
    data = open(src, "rb").read()
    runpath = libdir.encode() + b":"
    count = data.count(runpath)
    if count == 0:
        runpath = libdir.encode()
        count = data.count(runpath)
    blank = b"/nonexistent-" + b"x" * (len(runpath) - 13)
    assert len(blank) == len(runpath) and not os.path.exists(blank)
    with open(dst, "wb") as f:
        f.write(data.replace(runpath, blank))
    return count


def main():
    failed = 0
    for left_out in [""] + MODULES:
        with tempfile.TemporaryDirectory() as stage, tempfile.TemporaryDirectory() as cwd:
            for soname in ("libombu.so.0", "libtessel.so.0"):
                copy_without_runpath(os.path.join(libdir, soname), os.path.join(stage, soname))
            for mod in MODULES:
                if mod != left_out:
                    shutil.copy(os.path.join(libdir, f"lib{mod}.so"), stage)
            env = dict(os.environ, LD_LIBRARY_PATH=stage, QUILLON_STAGE_DIR=stage,
                       QUILLON_MISSING_TABLE=left_out)
            r = subprocess.run([test], env=env, cwd=cwd, capture_output=True, text=True)
            label = left_out or "none"
            print(f"left out: {label:13} -> {'ok' if r.returncode == 0 else 'FAILED'}")
            if r.returncode != 0:
                print(r.stdout[-4000:], r.stderr[-2000:])
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

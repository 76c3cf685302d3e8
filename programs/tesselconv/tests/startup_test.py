#!/usr/bin/env python3
"""What a small conversion loads: tesselconv and libtessel bring no C++
runtime (no libstdc++ to load, no exception pool to allocate at start, no
unwinder to relocate), whether it would come as a library or linked in; and
tesselconv, with libtessel linked in, still finds its table modules."""
import os
import subprocess
import sys
import unittest

FILES = []

# Pieces of the C++ runtime that any use of it (operator new, a std::string,
# a throw) brings in: its allocation, exception and unwinding entry points.
RUNTIME_SYMBOLS = {"_Znwm", "_ZdlPv", "__cxa_allocate_exception", "__cxa_throw",
                   "__gxx_personality_v0", "_Unwind_RaiseException", "_Unwind_Resume"}


def readelf(*args):
    return subprocess.run(["readelf", "-W"] + list(args), capture_output=True, text=True,
                          check=True).stdout


class NoCxxRuntime(unittest.TestCase):
    def test_no_runtime_library_needed(self):
        for path in FILES:
            needed = [line.split("[")[1].rstrip("]") for line in readelf("-d", path).splitlines()
                      if "(NEEDED)" in line]
            with self.subTest(path=path):
                self.assertFalse([n for n in needed if n.startswith(("libstdc++", "libgcc_s"))],
                                 needed)

    def test_no_runtime_linked_in_or_referenced(self):
        for path in FILES:
            names = set()
            for line in readelf("-s", path).splitlines():
                fields = line.split()
                if len(fields) >= 8 and fields[0].endswith(":"):
                    names.add(fields[7].split("@")[0])
            with self.subTest(path=path):
                self.assertTrue(names, "no symbol table read")
                self.assertEqual(sorted(names & RUNTIME_SYMBOLS), [])


class TableModules(unittest.TestCase):
    def test_found_beside_the_program_without_a_library_path(self):
        # The build tree keeps the modules in its library folder, which the
        # copy of the loader in the program tries last.
        env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
        r = subprocess.run([FILES[0], "-f", "KOI8-R", "-t", "UTF-8"],
                           input="Привет\n".encode("koi8-r"), capture_output=True, env=env)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "Привет\n".encode(), b""))


if __name__ == "__main__":
    FILES = sys.argv[1:]
    del sys.argv[1:]
    unittest.main()

#!/usr/bin/env python3
"""What a small conversion loads: tesselconv and libtessel bring no C++
runtime (no libstdc++ to load, no exception pool to allocate at start, no
unwinder to relocate), whether it would come as a library or linked in."""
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


if __name__ == "__main__":
    FILES = sys.argv[1:]
    del sys.argv[1:]
    unittest.main()

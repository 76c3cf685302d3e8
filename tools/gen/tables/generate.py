#!/usr/bin/env python3
"""Regenerates the tables of the four charset table modules.

Usage: generate.py [--source ROOT] [--out ROOT]
Reads the pinned data under ROOT/data/ and writes the headers under
OUT/encoding/tables/<module>/; both default to the source tree.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gen_8bits  # noqa: E402
import gen_jajp  # noqa: E402
import gen_kokr  # noqa: E402
import gen_zh  # noqa: E402


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", default=root)
    ap.add_argument("--out", default=root)
    a = ap.parse_args()
    for mod in (gen_8bits, gen_jajp, gen_zh, gen_kokr):
        mod.generate(a.source, a.out)


if __name__ == "__main__":
    main()

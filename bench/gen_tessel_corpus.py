#!/usr/bin/env python3
"""Generates the text corpora of the tessel_throughput benchmark: for each
script, UTF-8 text of words drawn from that script's common letters and
syllables, with spaces, punctuation, digits, some Latin words and line
breaks in the proportions of running text. Deterministic (fixed seed).

  gen_tessel_corpus.py --out DIR [--mib 32] [SCRIPT...]
"""
import argparse
import os
import random
import sys


def chars(*ranges):
    out = []
    for r in ranges:
        if isinstance(r, str):
            out.extend(r)
        else:
            out.extend(chr(c) for c in range(r[0], r[1] + 1))
    return out


LATIN = list("etaoinshrdlucmfwypvbgkjqxz") * 3 + list("äöüßéèàçñ")
SCRIPTS = {
    # name: (letters, word length range, spaces between words, punctuation)
    "english": (list("etaoinshrdlucmfwypvbgkjqxz" * 4 + "ETAOIN"), (1, 9), True, ".,;:!?'\""),
    "german": (LATIN, (2, 11), True, ".,;:!?„“"),
    "russian": (chars((0x430, 0x44F)) * 3 + chars((0x410, 0x42F)), (2, 10), True, ".,;:!?«»—"),
    "greek": (chars((0x3B1, 0x3C9), "άέήίόύώ") * 3 + chars((0x391, 0x3A9)), (2, 10), True, ".,;·!«»"),
    "arabic": (chars((0x627, 0x64A)) + chars((0x64B, 0x652)), (2, 8), True, "،.؛؟!"),
    "hindi": (chars((0x915, 0x939)) * 2 + chars((0x93E, 0x94D)) + chars((0x905, 0x914)), (2, 8), True, "।,?!"),
    "japanese": (chars((0x3041, 0x3093)) * 3 + chars((0x30A1, 0x30F3)) + chars((0x4E00, 0x4FFF), (0x5B57, 0x5BFF), (0x65E5, 0x672C)),
                 (1, 6), False, "、。「」！？"),
    "chinese": (chars((0x4E00, 0x62FF), (0x7684, 0x7800)), (1, 4), False, "，。、：；！？「」"),
    "korean": (chars((0xAC00, 0xD7A3)), (1, 5), True, ".,!?"),
    "emoji": (chars((0x1F300, 0x1F5FF), (0x1F600, 0x1F64F)) + LATIN * 2, (1, 6), True, ".,!?"),
}


def generate(name, size, seed):
    letters, (lo, hi), spaced, punct = SCRIPTS[name]
    rnd = random.Random(seed)
    words = ["".join(rnd.choice(letters) for _ in range(rnd.randint(lo, hi))) for _ in range(20000)]
    words += ["the", "and", "2026", "quillon", "UTF-8", "42"] * 200  # Latin and digits mixed in
    pieces, total = [], 0
    sep = " " if spaced else ""
    while total < size:
        n = rnd.randint(6, 18)
        sentence = sep.join(rnd.choices(words, k=n)) + rnd.choice(punct)
        sentence += "\n" if rnd.random() < 0.15 else sep or ""
        b = sentence.encode("utf-8")
        pieces.append(b)
        total += len(b)
    data = b"".join(pieces)[:size]
    # Do not end in the middle of a character.
    while data and (data[-1] & 0xC0) == 0x80:
        data = data[:-1]
    if data and data[-1] >= 0xC0:
        data = data[:-1]
    return data


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--mib", type=int, default=32)
    ap.add_argument("scripts", nargs="*")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name in args.scripts or SCRIPTS:
        if name not in SCRIPTS:
            print("unknown script %s" % name, file=sys.stderr)
            return 1
        path = os.path.join(args.out, "%s.utf8" % name)
        data = generate(name, args.mib * 1024 * 1024, 1000 + list(SCRIPTS).index(name))
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (path, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Generates the twelve indtab_* table modules of the Indic layout plug-in.

The two keyboard tables come from the pinned layouts in data/iscii/
(inscript.tsv: the InScript keys that type something other than themselves;
iitkeyb.tsv: the WX spellings of the IIT phonetic keyboard). The ten syllable
tables map ISCII syllables to the glyph codes of each script's font in the
glyph encoding described in docs/iscii.md: they are built from the ISCII
syllable structure (consonant clusters joined by halants, an optional vowel
sign and modifier) and each script's repertoire and rendering rules below.

    indtab.py            write layout/indtab/tables/indtab_*.cc
    indtab.py --check    fail when a committed table differs
"""
import argparse
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DATA = os.path.join(ROOT, "data", "iscii")
OUT = os.path.join(ROOT, "layout", "indtab", "tables")

HALANT, NUKTA = 0xE8, 0xE9
RA, YA, VA, HA = 0xCF, 0xCD, 0xD4, 0xD8
MODS = [0xA1, 0xA2, 0xA3]
ALL_VOWELS = list(range(0xA4, 0xB3))
ALL_CONS = list(range(0xB3, 0xD9))
ALL_SIGNS = list(range(0xDA, 0xE8))

# --- The glyph encoding (docs/iscii.md) -----------------------------------
# Independent vowels A4..B2.
VOWEL_GLYPHS = [0x2B, 0x2C, 0x2D, 0x2E, 0x2F] + list(range(0x3A, 0x44))
G_NUKTA, G_CANDRABINDU, G_OM, G_ANUSVARA, G_VISARGA = 0xC3, 0xC4, 0xC5, 0xC6, 0xC7
G_HALANT, G_AA, G_REPH, G_RA_BELOW, G_AVAGRAHA, G_YA_POST = 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD
MOD_GLYPHS = {0xA1: G_CANDRABINDU, 0xA2: G_ANUSVARA, 0xA3: G_VISARGA}
# Vowel signs DB..E7 (DA is the stem G_AA).
SIGN_GLYPHS = dict(zip(range(0xDB, 0xE8), range(0xCE, 0xDB)))
SIGN_GLYPHS[0xDA] = G_AA
# Conjunct ligatures, in the order their codes are given out.
LIGATURE_CODES = list(range(0xB2, 0xC3)) + list(range(0xDB, 0xFF))


def primary(c):
    """Full form (half form for a consonant with a stem)."""
    return 0x66 + c - 0xB3


def secondary(c):
    """Subjoined form."""
    return 0x8C + c - 0xB3


class Script:
    def __init__(self, name, charset, target, max_value, model, cons, signs, vowels,
                 mods=MODS, nukta=(), stems=(), pre=(), split=None, reph=True,
                 ligatures=(), composed_o=False, vowel_nukta=(), extras=()):
        self.name, self.charset, self.target, self.max_value = name, charset, target, max_value
        self.model = model  # "half", "below" or "halant"
        self.cons, self.signs, self.vowels, self.mods = list(cons), list(signs), list(vowels), list(mods)
        self.nukta, self.stems, self.pre = set(nukta), set(stems), set(pre)
        self.split = split or {}
        self.reph = reph
        self.ligatures = {pair: LIGATURE_CODES[i] for i, pair in enumerate(ligatures)}
        self.composed_o = composed_o
        self.vowel_nukta = list(vowel_nukta)
        self.extras = list(extras)

    # Glyphs of one consonant in a cluster position.
    def full(self, c, nukta):
        g = [primary(c)] + ([G_NUKTA] if nukta else [])
        if self.model == "half" and c in self.stems:
            g.append(G_AA)
        return g

    def sign(self, v):
        """(glyphs before the cluster, glyphs after it)."""
        if v in self.split:
            pre, post = self.split[v]
            return [pre], [post]
        if self.composed_o and v in (0xE4, 0xE5, 0xE6, 0xE7):
            return [], [G_AA, SIGN_GLYPHS[{0xE4: 0xE0, 0xE5: 0xE1, 0xE6: 0xE2, 0xE7: 0xE3}[v]]]
        g = SIGN_GLYPHS[v]
        return ([g], []) if v in self.pre else ([], [g])

    def cluster(self, members):
        """Glyphs of a consonant cluster: members are (consonant, nukta)."""
        reph = self.reph and len(members) > 1 and members[0] == (RA, False)
        if reph:
            members = members[1:]
        if len(members) == 2 and (members[0][0], members[1][0]) in self.ligatures \
                and not members[0][1] and not members[1][1]:
            return [self.ligatures[(members[0][0], members[1][0])]], reph
        out = []
        last = len(members) - 1
        for i, (c, nk) in enumerate(members):
            if i == last:
                if i > 0 and c == RA and not nk and self.model != "halant":
                    if self.model == "half":
                        # Before the ra below, the member before takes its
                        # full form back.
                        if out and out[-1] == G_HALANT:
                            out.pop()
                        elif members[i - 1][0] in self.stems:
                            out.append(G_AA)
                    out.append(G_RA_BELOW)
                elif i > 0 and self.model == "below":
                    out.append(YA_POST_OR_SUB(c))
                    if nk:
                        out.append(G_NUKTA)
                elif i > 0 and self.model == "halant" and c in (RA, HA, VA) and not nk:
                    out.pop()  # the halant of the member before
                    out.append(G_RA_BELOW if c == RA else secondary(c))
                else:
                    out.extend(self.full(c, nk))
            elif self.model == "half":
                out.append(primary(c))
                if nk:
                    out.append(G_NUKTA)
                if c not in self.stems:
                    out.append(G_HALANT)
            elif self.model == "below":
                if i == 0:
                    out.extend([primary(c)] + ([G_NUKTA] if nk else []))
                else:
                    out.extend([secondary(c)] + ([G_NUKTA] if nk else []))
            else:
                out.extend([primary(c)] + ([G_NUKTA] if nk else []) + [G_HALANT])
        return out, reph

    def syllable(self, members, sign=None, mod=None, dead=False):
        glyphs, reph = self.cluster(members)
        if dead:
            glyphs = glyphs + [G_HALANT]
        pre, post = self.sign(sign) if sign is not None else ([], [])
        out = pre + glyphs + post
        if reph:
            out.append(G_REPH)
        if mod is not None:
            out.append(MOD_GLYPHS[mod])
        return out


def YA_POST_OR_SUB(c):
    return G_YA_POST if c == YA else secondary(c)


def without(seq, *drop):
    return [x for x in seq if x not in drop]


DEVA_STEMS = [0xB3, 0xB4, 0xB5, 0xB6, 0xB8, 0xBA, 0xBB, 0xBC, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6,
              0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xD1, 0xD4, 0xD5, 0xD6, 0xD7]
COMMON_LIGATURES = [(0xB3, 0xD6), (0xBA, 0xBC)]  # ksha, jnya
SOUTH_SIGNS = without(ALL_SIGNS, 0xE3, 0xE7)
SOUTH_VOWELS = without(ALL_VOWELS, 0xAE, 0xB2)
EAST_SIGNS = without(ALL_SIGNS, 0xE0, 0xE3, 0xE4, 0xE7)
EAST_VOWELS = without(ALL_VOWELS, 0xAB, 0xAE, 0xAF, 0xB2)
# Split vowel signs: (glyph before the cluster, glyph after it).
EAST_SPLIT = {0xE5: (0xD4, G_AA), 0xE6: (0xD4, 0xD9)}

SCRIPTS = [
    Script("hindi", 243, 9385, 11, "half", ALL_CONS, ALL_SIGNS, ALL_VOWELS,
           nukta=[0xB3, 0xB4, 0xB5, 0xBA, 0xBF, 0xC0, 0xC9], stems=DEVA_STEMS, pre=[0xDB],
           composed_o=True, vowel_nukta=[0xA6, 0xA7, 0xAA],
           ligatures=COMMON_LIGATURES + [(0xC2, 0xC2), (0xC4, 0xC4), (0xC4, 0xCD), (0xC4, 0xD4),
                                         (0xD8, 0xCC), (0xD8, 0xCD), (0xB3, 0xC2), (0xBD, 0xBD)],
           extras=[([0xA1, 0xA2], [G_CANDRABINDU, G_ANUSVARA]),
                   ([0xA1, 0xA4], [G_CANDRABINDU, VOWEL_GLYPHS[0]]),
                   ([0xA1, NUKTA], [G_OM]),
                   ([NUKTA, NUKTA], [G_NUKTA]),
                   ([0xEA, NUKTA], [G_AVAGRAHA])]),
    Script("gujarati", 242, 9380, 11, "half", without(ALL_CONS, 0xC7, 0xCE, 0xD0, 0xD3),
           without(ALL_SIGNS, 0xE0, 0xE4), without(ALL_VOWELS, 0xAB, 0xAF),
           stems=DEVA_STEMS, pre=[0xDB], composed_o=True, ligatures=COMMON_LIGATURES),
    Script("bengali", 241, 7827, 12, "below", without(ALL_CONS, 0xC7, 0xD0, 0xD2, 0xD3, 0xD4),
           EAST_SIGNS, EAST_VOWELS, nukta=[0xBF, 0xC0], pre=[0xDB, 0xE1, 0xE2], split=EAST_SPLIT,
           ligatures=COMMON_LIGATURES),
    Script("assamese", 240, 9380, 12, "below", without(ALL_CONS, 0xC7, 0xD0, 0xD2, 0xD3),
           EAST_SIGNS, EAST_VOWELS, nukta=[0xBF, 0xC0], pre=[0xDB, 0xE1, 0xE2], split=EAST_SPLIT,
           ligatures=COMMON_LIGATURES),
    Script("oriya", 246, 9380, 11, "below", without(ALL_CONS, 0xC7, 0xD0, 0xD3),
           EAST_SIGNS, EAST_VOWELS, nukta=[0xBF, 0xC0], pre=[0xE1],
           split={0xE2: (0xD4, 0xD5), **EAST_SPLIT}, ligatures=COMMON_LIGATURES),
    Script("punjabi", 247, 9380, 7, "halant", without(ALL_CONS, 0xC7, 0xCE, 0xD0, 0xD3, 0xD6),
           without(ALL_SIGNS, 0xDF, 0xE0, 0xE3, 0xE4, 0xE7),
           without(ALL_VOWELS, 0xAA, 0xAB, 0xAE, 0xAF, 0xB2),
           nukta=[0xB4, 0xB5, 0xBA, 0xC9, 0xD1, 0xD7], pre=[0xDB], reph=False),
    Script("kannada", 244, 9380, 11, "below", without(ALL_CONS, 0xC7, 0xCE), SOUTH_SIGNS,
           SOUTH_VOWELS, ligatures=COMMON_LIGATURES),
    Script("telugu", 249, 9380, 17, "below", without(ALL_CONS, 0xC7, 0xCE, 0xD3), SOUTH_SIGNS,
           SOUTH_VOWELS, ligatures=COMMON_LIGATURES),
    Script("malayalam", 245, 9380, 12, "below", without(ALL_CONS, 0xCE), SOUTH_SIGNS,
           SOUTH_VOWELS, mods=[0xA2, 0xA3], pre=[0xE0, 0xE1, 0xE2],
           split={0xE4: (0xD3, G_AA), 0xE5: (0xD4, G_AA), 0xE6: (0xD3, 0xD9)},
           ligatures=COMMON_LIGATURES),
]


def conjunct_candidates(s):
    """Two-consonant clusters in the order the tables take them: the
    ligatures, doubled consonants, ya, ra and va as second member, reph,
    the sibilants, nasals and ka as first member, then every other pair."""
    cons = s.cons
    order = list(s.ligatures)
    order += [(c, c) for c in cons]
    for second in (YA, RA, VA):
        order += [(c, second) for c in cons]
    order += [(RA, c) for c in cons]
    for first in (0xD7, 0xD5, 0xD6, 0xC6, 0xCC, 0xB3):
        order += [(first, c) for c in cons]
    for second in (0xCC, 0xC6, 0xD1, 0xC2):
        order += [(c, second) for c in cons]
    order += [(a, b) for a in cons for b in cons]
    seen, out = set(), []
    for a, b in order:
        if (a, b) not in seen and a in cons and b in cons:
            seen.add((a, b))
            out.append((a, b))
    return out


def syllable_table(s):
    t = {}

    def add(key, value):
        key = bytes(key)
        if key in t:
            raise SystemExit(f"{s.name}: key {key.hex()} twice")
        if not 1 <= len(value) <= s.max_value or not all(0x21 <= v <= 0xFE for v in value):
            raise SystemExit(f"{s.name}: bad value for {key.hex()}: {value}")
        t[key] = bytes(value)

    for m in s.mods:
        add([m], [MOD_GLYPHS[m]])
    for w in s.vowels:
        add([w], [VOWEL_GLYPHS[w - 0xA4]])
        for m in s.mods:
            add([w, m], [VOWEL_GLYPHS[w - 0xA4], MOD_GLYPHS[m]])
    for w in s.vowel_nukta:
        add([w, NUKTA], [VOWEL_GLYPHS[w - 0xA4], G_NUKTA])
    for v in s.signs:
        pre, post = s.sign(v)
        add([v], pre + post)
    add([HALANT], [G_HALANT])
    add([NUKTA], [G_NUKTA])
    forms = [(None, None)] + [(None, m) for m in s.mods] + \
            [(v, m) for v in s.signs for m in [None] + s.mods]
    for c in s.cons:
        for nk in ([False, True] if c in s.nukta else [False]):
            base = [c] + ([NUKTA] if nk else [])
            for v, m in forms:
                add(base + ([v] if v else []) + ([m] if m else []), s.syllable([(c, nk)], v, m))
            add(base + [HALANT], s.syllable([(c, nk)], dead=True))
    for key, value in s.extras:
        add(key, value)

    # Two-consonant clusters fill the table to its size: each with no vowel
    # sign and with each sign, the last one with as many forms as fit.
    pair_forms = [None] + s.signs
    need = s.target - len(t)
    for a, b in conjunct_candidates(s):
        if need <= 0:
            break
        for v in pair_forms[:need]:
            add([a, HALANT, b] + ([v] if v else []), s.syllable([(a, False), (b, False)], v))
            need -= 1
    if len(t) != s.target:
        raise SystemExit(f"{s.name}: {len(t)} entries, not {s.target}")
    return t


def read_tsv(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    return rows[1:]


def hex_bytes(text):
    return bytes(int(x, 16) for x in text.split())


def inscript_table():
    t = {}
    for key, _unicode, iscii, *_ in read_tsv("inscript.tsv"):
        value = hex_bytes(iscii)
        if value == key.encode("ascii"):
            continue  # types itself: an unknown key comes back unchanged
        t[key.encode("ascii")] = value
    return t


def iitkeyb_table():
    t = {}
    for key, iscii, _note in read_tsv("iitkeyb.tsv"):
        if key.encode("ascii") in t:
            raise SystemExit(f"iitkeyb: key {key} twice")
        t[key.encode("ascii")] = hex_bytes(iscii)
    return t


def c_string(b, ascii_ok):
    out = []
    for x in b:
        ch = chr(x)
        if ascii_ok and 0x20 <= x < 0x7F and ch not in '"\\?':
            out.append(ch)
        else:
            out.append(f"\\x{x:02X}")
    return '"' + "".join(out) + '"'


def render(name, table, what, keys_ascii):
    lines = [
        f"// indtab_{name}: {what}.",
        "// Generated by tools/gen/indtab.py from data/iscii/; do not edit (see docs/iscii.md).",
        '#include "indtab.h"',
        "",
        "namespace {",
        "",
        "const indtab_entry kTable[] = {",
    ]
    # Sorted as strcmp compares: by unsigned bytes.
    for key in sorted(table):
        lines.append(f"    {{{c_string(key, keys_ascii)}, {c_string(table[key], False)}}},")
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        'extern "C" __attribute__((visibility("default"))) const indtab_entry* libind_get_table('
        "int* count) {",
        "  *count = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));",
        "  return kTable;",
        "}",
        "",
    ]
    return "\n".join(lines)


def all_outputs():
    out = {}
    for s in SCRIPTS:
        out[s.name] = render(s.name, syllable_table(s),
                             f"ISCII syllables (charset {s.charset}) to {s.name} glyph codes", False)
    out["tamil"] = render("tamil", {bytes([HALANT]): bytes([0xE8, 0xEB])},
                          "the one Tamil glyph that is not its ISCII byte (charset 248)", False)
    out["inscript"] = render("inscript", inscript_table(), "InScript keys to ISCII", True)
    out["iitkeyb"] = render("iitkeyb", iitkeyb_table(), "IIT phonetic (WX) keys to ISCII", True)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    bad = []
    for name, text in all_outputs().items():
        path = os.path.join(OUT, f"indtab_{name}.cc")
        if args.check:
            try:
                with open(path, encoding="ascii") as f:
                    if f.read() != text:
                        bad.append(path)
            except FileNotFoundError:
                bad.append(path)
        else:
            os.makedirs(OUT, exist_ok=True)
            with open(path, "w", encoding="ascii") as f:
                f.write(text)
    if bad:
        print("differs from the generator: " + ", ".join(bad), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

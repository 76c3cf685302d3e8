#!/usr/bin/env python3
"""Compares tesselconv's CJK multi-byte and single-byte encodings with
converters written elsewhere: glibc's iconv, Python's codecs and ICU's uconv.

For every encoding and peer, the test text holds one character per line
(the BMP, a sample of the supplementary planes for GB 18030, the
ideographs of plane 2 up to U+2AFFF for Shift_JISX0213, one script's block for
ISCII):
  decode: the peer encodes the text; tesselconv must decode each line to
          the same character;
  encode: tesselconv encodes the text; the peer must decode each line back
          to the same character.
It prints per encoding the characters tested and the number that differ,
each prescribed class of difference with its reason and count, and fails on
any difference outside those classes. A second part converts between
encoding pairs with tesselconv and with iconv and compares the bytes.

Running tesselconv and the peers is peer_common.py's.
"""
import os
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import peer_common  # noqa: E402
from peer_common import Iconv, Python, run  # noqa: E402

TESSEL = peer_common.Tesselconv()
failures = TESSEL.failures
LIMIT = int(os.environ.get("PEER_LIMIT", "8"))


class Uconv(peer_common.Uconv):
    def encode(self, data, lenient=True):
        # The peer's ISCII starts every line with an ATR script switch
        # (EF 40..4B); tesselconv's ISCII is one script per stream.
        out = super().encode(data, lenient)
        if not self.enc.startswith("ISCII"):
            return out
        lines = []
        for l in out.split(b"\n"):
            while len(l) >= 2 and l[0] == 0xEF and 0x40 <= l[1] <= 0x4B:
                l = l[2:]
            lines.append(l)
        return b"\n".join(lines)


def ours(frm, to, data):
    return TESSEL.convert(frm, to, data, lenient=True)


def bmp(lo=0x20, hi=0xFFFF):
    return [chr(c) for c in range(lo, hi + 1) if not (0xD800 <= c <= 0xDFFF) and not (0x7F <= c <= 0x9F)]


def split(data):
    return data.split(b"\n")


# Prescribed classes of difference: (name, test, reason). A test gets the
# encoding, the direction ("decode" or "encode"), the character, what
# tesselconv gave and what the peer gave, and returns True when the
# difference belongs to the class.
def ch_in(*ranges):
    def test(enc, d, c, o, p):
        return any(lo <= ord(c) <= hi for lo, hi in ranges)
    return test


CLASSES = {}
# Bytes in the peer's output that tesselconv reads as controls taking the
# following line end with them: such lines are counted in the given class
# without being decoded.
HAZARDS = {}


def prescribe(encodings, name, test, reason):
    for e in encodings:
        CLASSES.setdefault(e, []).append((name, test, reason))


def dec(test):
    return lambda enc, d, c, o, p: d == "decode" and test(c, o, p)


def enc_(test):
    return lambda enc, d, c, o, p: d == "encode" and test(c, o, p)


def same_text(a, b):
    # Equal after decomposition, marks in any order (the peer may put a
    # second mark of the same class first).
    da, db = unicodedata.normalize("NFD", a), unicodedata.normalize("NFD", b)
    return da[:1] == db[:1] and sorted(da[1:]) == sorted(db[1:])


SJIS_ASCII = (0x5C, 0x7E, 0xA5, 0x203E)
# JIS X 0208 as mapped by EUC-JP, and JIS X 0213 plane 1 (tables of
# tessel_jajp), beside the peers' Shift_JIS mappings.
JIS_VARIANTS = {(0xFFE0, 0xA2), (0xFFE1, 0xA3), (0xFFE2, 0xAC), (0xA5, 0xFFE5), (0x203E, 0xFFE3),
                (0x2014, 0x2015), (0x2015, 0x2014), (0xFF3C, 0x5C), (0x2016, 0x2225), (0x301C, 0xFF5E),
                (0x2212, 0xFF0D), (0xA6, 0xFFE4)}


def jis_variant(c, other):
    return (ord(c), ord(other[0]) if other else -1) in JIS_VARIANTS or \
        (ord(other[0]) if other else -1, ord(c)) in JIS_VARIANTS


prescribe(["SHIFT_JIS", "SHIFT_JISX0213"], "ascii 5C 7E",
          lambda e, d, c, o, p: ord(c) in SJIS_ASCII,
          "bytes 5C and 7E are ASCII backslash and tilde; the peer reads them as JIS X 0201 Roman (yen sign, overline)")
prescribe(["SHIFT_JIS", "SHIFT_JISX0213"], "JIS mapping variants",
          lambda e, d, c, o, p: jis_variant(c, o if d == "decode" else p),
          "JIS X 0208 is mapped as EUC-JP maps it and JIS X 0213 plane 1 as its table does (81 91 U+00A2, "
          "81 5C U+2015 / U+2014, 81 8F U+00A5 ...), the peer uses other code points for these codes")
prescribe(["SHIFT_JIS"], "NEC and IBM rows",
          enc_(lambda c, o, p: o[:1] in (b"\x87", b"\xed", b"\xee", b"\xfa", b"\xfb", b"\xfc")),
          "Shift_JIS here carries the NEC row 13, the NEC-selected IBM rows (ED, EE) and the IBM rows (FA..FC), "
          "which the peer's Shift_JIS does not have")
# The ten characters JIS X 0213:2004 added to plane 1.
X0213_2004 = {0x4FF1, 0x525D, 0x541E, 0x5653, 0x59F8, 0x5C5B, 0x5E77, 0x7626, 0x7E6B, 0x20B9F}
prescribe(["SHIFT_JISX0213"], "JIS X 0213:2004 additions",
          dec(lambda c, o, p: o == "" and ord(c) in X0213_2004),
          "the encoding carries JIS X 0213:2000; the peer also reads the ten characters the 2004 edition added")
# The plane-1 codes of JIS X 0213 that stand for a base letter and a
# combining mark, one sequence a line.
JIS_PAIRS = [b + m for b, m in (
    ("か", "゚"), ("き", "゚"), ("く", "゚"), ("け", "゚"), ("こ", "゚"), ("カ", "゚"), ("キ", "゚"), ("ク", "゚"),
    ("ケ", "゚"), ("コ", "゚"), ("セ", "゚"), ("ツ", "゚"), ("ト", "゚"), ("ㇷ", "゚"), ("æ", "̀"), ("ɔ", "̀"),
    ("ɔ", "́"), ("ʌ", "̀"), ("ʌ", "́"), ("ə", "̀"), ("ə", "́"), ("ɚ", "̀"), ("ɚ", "́"), ("˩", "˥"), ("˥", "˩"))]
prescribe(["BIG5-HKSCS"], "HKSCS table variant",
          lambda e, d, c, o, p: len(p if d == "decode" else o) == 2,
          "tessel_zh's Big5-HKSCS table assigns these codes other code points than the peer (private-use code "
          "points for Hong Kong characters the peer maps to standard ones, full-width forms, and the "
          "C6 A1..C8 FE symbols)")
prescribe(["GBK"], "byte 80 is ASCII",
          dec(lambda c, o, p: p == b"\x80"),
          "GBK reads 0x80 as a single byte (U+0080); the peer reads it as the euro sign")
prescribe(["HZ"], "private use",
          lambda e, d, c, o, p: 0xE000 <= ord(c) <= 0xF8FF,
          "HZ carries GB 2312 only; the peer writes private-use code points on GB 2312's empty rows")
prescribe(["HZ"], "GB 2312 as the GR area of GBK",
          lambda e, d, c, o, p: 0x21 <= (p if d == "decode" else o)[2] <= 0x29,
          "GB 2312 characters are GBK's A1..FE area: GBK's additions in the symbol rows (small roman numerals, "
          "vertical forms, pinyin letters) are written, and A1 A4, A1 AA map as in GBK (U+00B7, U+2014)")
prescribe(["UHC", "JOHAB"], "1998 additions",
          dec(lambda c, o, p: ord(c) in (0xAE, 0x20AC, 0x327E)),
          "the euro sign, registered sign and U+327E added to KS X 1001 later are not in tessel_kokr's UHC table")
prescribe(["JOHAB"], "won sign",
          lambda e, d, c, o, p: ord(c) in (0x5C, 0x20A9),
          "byte 5C is ASCII backslash; the peer reads it as the won sign")
prescribe(["CP1255", "CP1258", "TCVN5712-1"], "precomposed as base and mark",
          lambda e, d, c, o, p: same_text(c, o if d == "decode" else p),
          "the peer writes a precomposed letter as a base byte and a combining-mark byte; every byte is one "
          "character here, so the text differs only by composition")
prescribe(["TIS-620"], "no-break space",
          enc_(lambda c, o, p: ord(c) == 0xA0),
          "TIS-620 is read and written with the no-break space ISO 8859-11 has at A0")
prescribe(["TCVN5712-1"], "C0 capitals",
          lambda e, d, c, o, p: (p if d == "decode" else b"")[:1] < b"\x20" or (d == "encode" and o[:1] >= b"\xa0"),
          "TCVN 5712 is read and written as ISO 2022 (ASCII and a 96-set in GR): the capitals the peer puts on "
          "C0 bytes are controls here, and the 96-set's characters are written in GR")
prescribe(["TCVN5712-1"], "C1 and A0",
          dec(lambda c, o, p: 0x80 <= p[0] <= 0xA0),
          "read as ISO 2022, bytes 80..9F are C1 controls (the peer has capitals there) and A0 has no mapping")
HAZARDS["TCVN5712-1"] = (b"\x8e\x8f", "C1 bytes", "TCVN 5712 read as ISO 2022: 8E and 8F are single shifts, "
                         "where the peer has the capitals I with tilde and hook")
ISCII = ["ISCII-" + s for s in ("DEV", "BNG", "ASM", "PNJ", "GJR", "ORI", "TML", "TLG", "KND", "MLM")]
prescribe(ISCII, "two-byte forms",
          dec(lambda c, o, p: len(p) == 2 and (len(o) == 2 or p[1] == 0xE9)),
          "no two-byte ISCII combination (nukta forms with E9, vowel sign combinations) is treated specially: "
          "each byte is one character")
prescribe(ISCII, "EXT",
          dec(lambda c, o, p: p[:1] == b"\xf0"),
          "the EXT code F0 is not interpreted (its row is empty)")
prescribe(ISCII, "lone nukta",
          enc_(lambda c, o, p: o == b"\xe9"),
          "E9 (nukta) alone on a line, which the peer only reads after a consonant")
prescribe(ISCII, "codes the peer does not read",
          lambda e, d, c, o, p: d == "encode" and p == "" and (e, o) in {("ISCII-TLG", b"\xa1"), ("ISCII-KND", b"\xd0")},
          "the table has Telugu A1 (candrabindu) and Kannada D0 (RRA), which the peer does not read")
prescribe(ISCII, "ATR only",
          dec(lambda c, o, p: o == ""),
          "the peer writes only its script switch for a code point its script has no code for")


def main():
    # Encoding (tesselconv name), peers, the test text.
    plan = []
    full = bmp()
    for enc, peers in [
        ("SHIFT_JIS", [Iconv("SHIFT_JIS")]),
        ("SHIFT_JISX0213", [Iconv("SHIFT_JISX0213")]),
        ("BIG5", [Iconv("BIG5")]),
        ("BIG5-HKSCS", [Iconv("BIG5-HKSCS")]),
        ("GBK", [Iconv("GBK")]),
        ("GB18030", [Python("gb18030")]),
        ("UHC", [Iconv("CP949")]),
        ("JOHAB", [Iconv("JOHAB"), Python("johab")]),
        ("HZ", [Python("hz"), Uconv("HZ")]),
    ]:
        text = full + ([chr(c) for c in range(0x10000, 0x110000, 97)] if enc == "GB18030" else []) + (
            [chr(c) for c in range(0x20000, 0x2B000)] + JIS_PAIRS if enc == "SHIFT_JISX0213" else [])
        plan.append((enc, peers, text))
    sb = ["KOI8-R", "KOI8-U", "KOI8-T", "GEORGIAN-PS"] + ["CP%d" % n for n in range(1250, 1259)] + [
        "CP874", "VISCII", "TIS-620", "TCVN5712-1"] + ["ISO-8859-%d" % n for n in list(range(1, 11)) + list(range(13, 17))]
    for enc in sb:
        plan.append((enc, [Iconv(enc)], full))
    for enc, version, block in [("ISCII-DEV", 0, 0x900), ("ISCII-BNG", 1, 0x980), ("ISCII-ASM", 1, 0x980),
                                ("ISCII-PNJ", 2, 0xA00), ("ISCII-GJR", 3, 0xA80), ("ISCII-ORI", 4, 0xB00),
                                ("ISCII-TML", 5, 0xB80), ("ISCII-TLG", 6, 0xC00), ("ISCII-KND", 7, 0xC80),
                                ("ISCII-MLM", 8, 0xD00)]:
        plan.append((enc, [Uconv("ISCII,version=%d" % version)],
                     [chr(c) for c in range(0x20, 0x7F)] + [chr(c) for c in range(block, block + 0x80)]))

    for enc, peers, text in plan:
        for peer in peers:
            if not peer.available():
                print("%-14s (%s): peer not available, skipped" % (enc, peer.name))
                continue
            compare(enc, peer, text)

    pairs()

    if failures:
        print("\n%d unprescribed difference group(s)" % len(failures))
        return 1
    print("\nall differences prescribed")
    return 0


def lines_kept(enc, peer, direction, text, sent, received):
    # One line a character, through both conversions.
    if len(sent) == len(text) and len(received) == len(text):
        return True
    failures.append(enc)
    print("FAIL %s (%s): line structure lost in %s (%d/%d/%d lines)" %
          (enc, peer.name, direction, len(text), len(sent), len(received)))
    return False


def line_pairs(text, sent, received):
    # (character, the line sent, the line received as text) for every
    # character the first conversion wrote.
    for c, s, r in zip(text, sent, received):
        if s:
            yield c, s, r.decode("utf-8", "replace")


def compare(enc, peer, text):
    data = "\n".join(text).encode("utf-8")
    classes = CLASSES.get(enc, [])
    counts = {}
    other = []
    tested = 0
    differ = 0

    # decode: peer-encoded lines through tesselconv
    peer_lines = split(peer.encode(data))
    hazard = HAZARDS.get(enc)
    if hazard:
        kept = []
        for pb in peer_lines:
            if any(b in hazard[0] for b in pb):
                counts[hazard[1]] = counts.get(hazard[1], 0) + 1
                tested += 1
                differ += 1
                pb = b""
            kept.append(pb)
        peer_lines = kept
        classes = classes + [(hazard[1], None, hazard[2])]
    ours_lines = split(ours(enc, "UTF-8", b"\n".join(peer_lines)))
    if not lines_kept(enc, peer, "decode", text, peer_lines, ours_lines):
        return
    for c, pb, o in line_pairs(text, peer_lines, ours_lines):
        tested += 1
        if o != c:
            differ += 1
            if not classify(enc, "decode", c, o, pb, classes, counts, other):
                if peer.decode(pb).decode("utf-8", "replace") != c:
                    # The peer writes several code points on one code.
                    other.pop()
                    counts[SELF[0]] = counts.get(SELF[0], 0) + 1

    # encode: tesselconv-encoded lines through the peer
    our_enc = split(ours("UTF-8", enc, data))
    back = split(peer.decode(b"\n".join(our_enc)))
    if len(back) != len(text):
        # A code the peer rejects took a line end with it: line by line.
        back = [peer.decode(l) if l else b"" for l in our_enc]
    if not lines_kept(enc, peer, "encode", text, our_enc, back):
        return
    for c, ob, p in line_pairs(text, our_enc, back):
        tested += 1
        if p != c:
            differ += 1
            classify(enc, "encode", c, ob, p, classes, counts, other)

    print("%-14s (%s): %d characters tested, %d differ" % (enc, peer.name, tested, differ))
    for name, _, reason in classes + [SELF]:
        if counts.get(name):
            print("    %5d  %s: %s" % (counts[name], name, reason))
    if other:
        failures.append(enc)
        print("    FAIL: %d unprescribed differences, first ones:" % len(other))
        for d, c, o, p in other[:LIMIT]:
            print("        %s %s: tesselconv %r, %s %r" % (d, " ".join("U+%04X" % ord(x) for x in c), o,
                                                      peer.name, p))


SELF = ("peer many-to-one", None, "the peer writes this character on a code that it reads back as another "
        "character (for example Gurmukhi tippi as A2); tesselconv reads the code as the peer does")


def classify(enc, d, c, o, p, classes, counts, other):
    # The classes are about single characters; a line of several (a base
    # letter and its mark) has no prescribed difference.
    for name, test, _ in classes if len(c) == 1 else []:
        if test and test(enc, d, c, o, p):
            counts[name] = counts.get(name, 0) + 1
            return True
    other.append((d, c, o, p))
    return False


PAIRS = [
    ("CP1251", "ISO-8859-5", "CP1251", "ISO-8859-5", []),
    ("CP1252", "ISO-8859-15", "CP1252", "ISO-8859-15", []),
    ("ISO-8859-2", "CP1250", "ISO-8859-2", "CP1250", []),
    # tesselconv names, iconv names, prescribed classes (name, test(src, mine, theirs, iconv from), reason)
    ("SHIFT_JIS", "EUC-JP", "SHIFT_JIS", "EUC-JP", []),
    ("GBK", "UTF-8", "GBK", "UTF-8",
     [("byte 80 is ASCII", lambda s, m, t, f: s == b"\x80", "GBK reads 0x80 as U+0080")]),
    ("UHC", "EUC-KR", "CP949", "EUC-KR", []),
    ("BIG5", "UTF-16LE", "BIG5", "UTF-16LE", []),
    ("KOI8-R", "CP1251", "KOI8-R", "CP1251", []),
    ("KOI8-U", "UTF-16LE", "KOI8-U", "UTF-16LE", []),
    ("CP1251", "KOI8-R", "CP1251", "KOI8-R", []),
    ("VISCII", "UTF-8", "VISCII", "UTF-8", []),
    # Characters of one set written by the converter of another: what the
    # target holds arrives, by way of UCS-4.
    ("ISO-8859-2", "ISO-8859-1", "ISO-8859-2", "ISO-8859-1", []),
    ("ISO-8859-7", "EUC-JP", "ISO-8859-7", "EUC-JP", []),
    ("KOI8-R", "EUC-KR", "KOI8-R", "EUC-KR", []),
    ("EUC-JP", "EUC-KR", "EUC-JP", "EUC-KR",
     [("JIS X 0212 variants", lambda s, m, t, f: s in (b"\x8f\xa2\xee", b"\x8f\xa2\xb7"),
       "JIS X 0212 0x226E (registered sign) is not in the UHC table, and 0x2237 is U+007E here (the peer: "
       "U+FF5E, which KS X 1001 holds)")]),
    ("SHIFT_JIS", "GB18030", "SHIFT_JIS", "GB18030",
     [("ascii 5C 7E", lambda s, m, t, f: s in (b"\x5c", b"\x7e"),
       "bytes 5C and 7E are ASCII here; the peer reads the yen sign and overline")]),
]


def pairs():
    # tesselconv and iconv on the same files: everything iconv writes in
    # FROM, one character a line.
    print("\nencoding pairs, tesselconv beside iconv:")
    for frm, to, ifrm, ito, classes in PAIRS:
        src = Iconv(ifrm).encode("\n".join(bmp()).encode("utf-8"))
        mine = ours(frm, to, src)
        theirs = run(["iconv", "-c", "-f", ifrm, "-t", ito], src)[1]
        sep = "\n".encode("utf-16le") if ito == "UTF-16LE" else b"\n"
        a, b, lines = mine.split(sep), theirs.split(sep), split(src)
        counts, other = {}, []
        if not (len(a) == len(b) == len(lines)):
            other.append(("line structure", len(a), len(b)))
        else:
            for s_, x, y in zip(lines, a, b):
                if x == y:
                    continue
                for name, test, _ in classes:
                    if test(s_, x, y, ifrm):
                        counts[name] = counts.get(name, 0) + 1
                        break
                else:
                    other.append((s_, x, y))
        print("    %-10s -> %-10s %6d lines: %s" % (frm, to, len(lines), "identical" if mine == theirs else
                                                    "%d lines differ" % (sum(counts.values()) + len(other))))
        for name, _, reason in classes:
            if counts.get(name):
                print("        %5d  %s: %s" % (counts[name], name, reason))
        if other:
            failures.append(frm + "->" + to)
            for item in other[:5]:
                print("        FAIL: %r" % (item,))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares the ISO 2022 family of tesselconv with converters written
elsewhere: glibc's iconv, Python's codecs and ICU's uconv.

For every encoding and peer: text the peer encodes must decode to the same
Unicode text with tesselconv, and text tesselconv encodes must decode to the
same text with the peer. For the EUC forms every two-byte code (and the
single-shift forms) is decoded by both and compared. Differences that our
design prescribes are listed below with the reason; any other difference
fails.

Running tesselconv and the peers is peer_common.py's.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_common import Iconv, Python, Tesselconv, Uconv  # noqa: E402

TESSEL = Tesselconv()
fail = TESSEL.fail
checks = 0


def ours_decode(enc, data):
    return TESSEL.convert(enc, "UTF-8", data).decode("utf-8", "replace")


def ours_encode(enc, text):
    return TESSEL.convert("UTF-8", enc, text.encode("utf-8"))


def peer_encode(peer, text):
    return peer.encode(text.encode("utf-8"), lenient=False)


def peer_decode(peer, data):
    return peer.decode(data, lenient=False).decode("utf-8")


JAPANESE = ("日本語のテキスト、ひらがな・カタカナ。漢字：亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭葦芦鯵梓圧斡扱宛\n"
            "記号○●◎★☆→←↑↓※〒「」『』【】ΑΒΓαβγАБВабв─│┌\n"
            "ASCII: The quick brown fox, 0123456789 {}[]|~\n")
# JIS X 0212 (by SS3 in EUC-JP, ESC $ ( D in ISO-2022-JP-2) and half-width kana.
JAPANESE_EXTRA = "丂丄丅丌丒丟乹 é¡ß ｱｲｳｴｵﾞ\n"
KOREAN = "한국어 텍스트입니다. 가나다라마바사 똘 漢字文化 ㄱㄴㄷ ASCII abc\n"
KOREAN_SYMBOLS = "①② ½\n"
SIMPLIFIED = "中文文本，简体字。我们的国家 ASCII abc\n"
TRADITIONAL = "中文文本，繁體字。我們的國家 ASCII abc\n"
CNS_PLANE2 = "乂 乜 亍 兀\n"
LATIN_GREEK = "Grüße, café; Ελληνικά\n"
COMPOUND = "café Ελληνικά Русский 日本語 かな 한국어 中文们 ŁĄ ÿ\n"
# The JIS X 0213 codes of a base letter and a combining mark, written for
# the two characters, and the edges of looking for the mark: a base at the
# end of a line and of the text, a base before another base, a mark alone
# where the set has it, a tone letter that is both a mark and a base.
JIS_PAIRS = ("か゚き゚く゚け゚こ゚カ゚キ゚ク゚ケ゚コ゚セ゚ツ゚ト゚ㇷ゚æ̀ɔ̀ɔ́ʌ̀ʌ́ə̀ə́ɚ̀ɚ́˩˥˥˩\n"
             "か\nかか゚ カA ト゚ ɔ́̀ ˩˥˩ æ\u0300a ɚ")

# (encoding for tesselconv, peer, text, both directions?).
TEXT_CASES = [
    ("EUC-JP", Iconv("EUC-JP"), JAPANESE + JAPANESE_EXTRA, True),
    ("EUC-JP", Python("euc_jp"), JAPANESE + JAPANESE_EXTRA, True),
    ("ISO-2022-JP", Iconv("ISO-2022-JP"), JAPANESE, True),
    ("ISO-2022-JP", Python("iso2022_jp"), JAPANESE, True),
    ("ISO-2022-JP-2", Iconv("ISO-2022-JP-2"), JAPANESE + KOREAN + SIMPLIFIED + "丂丄 é¡ß\n" + LATIN_GREEK, True),
    ("ISO-2022-JP-2", Python("iso2022_jp_2"), JAPANESE + KOREAN + SIMPLIFIED + "丂丄 é¡ß\n" + LATIN_GREEK, True),
    # Characters JIS X 0212 also holds are written in the JIS X 0213 planes.
    ("ISO-2022-JP-3", Python("iso2022_jp_3"), JAPANESE + "①②㋐ 丂 ¡¤\xa0\n", True),
    ("EUC-JISX0213", Python("euc_jisx0213"), JAPANESE + "丂 ①②㋐ ｱｲｳ ¡¤\xa0\n", True),
    ("EUC-JISX0213", Iconv("EUC-JISX0213"), JIS_PAIRS, True),
    ("EUC-JISX0213", Python("euc_jisx0213"), JIS_PAIRS, True),
    ("SHIFT_JISX0213", Iconv("SHIFT_JISX0213"), JIS_PAIRS, True),
    ("ISO-2022-JP-3", Iconv("ISO-2022-JP-3"), JIS_PAIRS, True),
    ("ISO-2022-JP-3", Python("iso2022_jp_3"), JIS_PAIRS, True),
    # Characters only JIS X 0213 holds go to the other sets ISO-2022-JP-2 writes.
    ("ISO-2022-JP-2", Python("iso2022_jp_2"), "①～\n", True),
    ("EUC-KR", Iconv("EUC-KR"), KOREAN + KOREAN_SYMBOLS, True),
    ("EUC-KR", Python("euc_kr"), KOREAN + KOREAN_SYMBOLS, True),
    ("ISO-2022-KR", Iconv("ISO-2022-KR"), KOREAN + KOREAN_SYMBOLS, True),
    ("ISO-2022-KR", Python("iso2022_kr"), KOREAN + KOREAN_SYMBOLS, True),
    ("EUC-CN", Iconv("EUC-CN"), SIMPLIFIED, True),
    ("EUC-CN", Python("gb2312"), SIMPLIFIED, True),
    # iconv leaves out the SO when a G1 character follows a single-shifted
    # one, so plane 2 characters stand between ASCII here.
    ("ISO-2022-CN", Iconv("ISO-2022-CN"), SIMPLIFIED + TRADITIONAL + CNS_PLANE2, True),
    ("EUC-TW", Iconv("EUC-TW"), TRADITIONAL + CNS_PLANE2, True),
    # uconv reads only its own compound-text forms (PRESCRIBED below): our
    # output is read back by uconv for Latin-1 and 96-set text only.
    ("COMPOUND_TEXT", Uconv("COMPOUND_TEXT"), COMPOUND, False),
    ("COMPOUND_TEXT", Uconv("COMPOUND_TEXT"), "Grüße, café; ÿ Ελληνικά", True),
]

# Characters that the peer writes or reads differently, and why. Each is
# checked: the text cases leave them out, and here our bytes must be exactly
# the ones given.
PRESCRIBED = [
    # ISO-2022-JP (form 1) also has JIS X 0201 kana and JIS X 0212, which
    # the peers' ISO-2022-JP leaves out.
    ("ISO-2022-JP", "ｱ\n", b"\x1b(I\x31\x1b(B\n", True),
    ("ISO-2022-JP", "丂\n", b"\x1b$(D\x30\x21\x1b(B\n", True),
    # Latin-1 from Unicode goes through the Japanese list first, so
    # ISO-2022-JP-2 writes e-acute as JIS X 0212, not in G2 (both peers read
    # it; checked here so the choice stays).
    ("ISO-2022-JP-2", "é\n", b"\x1b$(D\x2b\x31\x1b(B\n", True),
    # ISO-2022-JP-3 writes JIS X 0208 characters as JIS X 0213 plane 1.
    ("ISO-2022-JP-3", "あ\n", b"\x1b$(O\x24\x22\x1b(B\n", True),
    # A stream ends in the initial state (ef_conv_finish): back to ASCII.
    ("ISO-2022-JP", "あ", b"\x1b$B\x24\x22\x1b(B", True),
    # ISO-2022-CN: plane 2 characters are shifted with ESC N.
    ("ISO-2022-CN", "乂\n", b"\x1b$*H\x1bN\x21\x21\n", True),
    # Compound text keeps ASCII in G0 and writes 94^n sets into G0 (GL);
    # ICU's reader accepts only its own GR forms (ESC $ ) F) and wants ESC -
    # A again before ASCII, so those bytes are checked here, not with uconv.
    ("COMPOUND_TEXT", "日a", b"\x1b$(B\x46\x7c\x1b(Ba", True),
    ("COMPOUND_TEXT", "αa", b"\x1b-F\xe1a\x1b-A", True),
]

# EUC tables swept code by code: (encoding, peer, codes, codes left out and why).
TWO = [bytes([a, b]) for a in range(0xA1, 0xFF) for b in range(0xA1, 0xFF)]
SWEEPS = [
    ("EUC-JP", Python("euc_jp"), TWO + [bytes([0x8E, b]) for b in range(0xA1, 0xE0)] + [b"\x8f" + c for c in TWO], {}),
    # The pair codes (A4 F7 ...) read as two characters and written back.
    ("EUC-JISX0213", Iconv("EUC-JISX0213"), TWO, {
        b"\xa1\xb1": "U+FFE3 in the JIS X 0213 table (the peer: U+203E)",
        b"\xa1\xef": "U+FFE5 in the JIS X 0213 table (the peer: U+00A5)",
        **{c: "added by JIS X 0213:2004; the encoding carries the 2000 edition"
           for c in (b"\xae\xa1", b"\xaf\xfe", b"\xcf\xd4", b"\xcf\xfe", b"\xf4\xa7", b"\xfe\xfa",
                     b"\xfe\xfb", b"\xfe\xfc", b"\xfe\xfd", b"\xfe\xfe")}}),
    ("EUC-KR", Iconv("EUC-KR"), TWO, {
        # The UHC table is code page 949 without its later euro and
        # registered signs (and KS X 1001:2002's circled hangul ieung u).
        b"\xa2\xe6": "not in the UHC table", b"\xa2\xe7": "not in the UHC table",
        b"\xa2\xe8": "not in the UHC table"}),
    ("EUC-CN", Iconv("EUC-CN"), TWO, {
        # GB 2312 is mapped through the GBK table (code page 936).
        b"\xa1\xa4": "GBK maps it to U+00B7", b"\xa1\xaa": "GBK maps it to U+2014"}),
    # Plane 2 ends at 0x7244; iconv reads the codes after it as U+339E, U+33CE.
    ("EUC-TW", Iconv("EUC-TW"), TWO + [b"\x8e\xa2" + c for c in TWO if c <= b"\xf2\xc4"], {
        # The CNS 11643 plane 1 table leaves out three codes.
        b"\xa7\xa8": "not in the plane 1 table", b"\xa7\xaf": "not in the plane 1 table",
        b"\xa7\xb4": "not in the plane 1 table"}),
]


def check_text(enc, peer, text, both):
    global checks
    try:
        peer_bytes = peer_encode(peer, text)
    except Exception as e:
        fail(f"{enc} {peer.name}: peer cannot encode the sample: {e}")
        return
    checks += 1
    got = ours_decode(enc, peer_bytes)
    if got != text:
        fail(f"{enc}: decoding {peer.name}'s bytes gives {got!r}, not {text!r}")
    if not both:
        return
    ours = ours_encode(enc, text)
    checks += 1
    try:
        back = peer_decode(peer, ours)
    except Exception as e:
        fail(f"{enc}: {peer.name} cannot decode our bytes {ours[:80]!r}...: {e}")
        return
    if back != text:
        fail(f"{enc}: {peer.name} decodes our bytes to {back!r}, not {text!r}")


def check_prescribed(enc, text, expected, reads_back):
    global checks
    checks += 1
    ours = ours_encode(enc, text)
    if ours != expected:
        fail(f"{enc}: {text!r} is written {ours!r}, expected {expected!r}")
    back = ours_decode(enc, ours)
    if reads_back and back != text:
        fail(f"{enc}: {ours!r} reads back as {back!r}, not {text!r}")


def sweep(enc, peer, codes, left_out):
    global checks
    codes = [c for c in codes if c not in left_out]
    data = b"\n".join(codes) + b"\n"
    if not isinstance(peer, Python):
        # -c drops what it cannot read, so each code keeps its own line.
        ref = peer.decode(data).decode("utf-8").split("\n")
    else:
        ref = []
        for c in codes:
            try:
                ref.append(peer_decode(peer, c))
            except UnicodeDecodeError:
                ref.append("")
        ref.append("")
    got = ours_decode(enc, data).split("\n")
    if len(got) != len(ref):
        fail(f"{enc}: {len(got)} lines decoded against {len(ref)} from {peer.name}")
        return
    bad = [(c.hex(), r, g) for c, r, g in zip(codes, ref, got) if r and r != g]
    checks += 1
    for b in bad[:10]:
        fail(f"{enc}: code {b[0]} is {b[2]!r} here, {b[1]!r} for {peer.name}")
    if len(bad) > 10:
        fail(f"{enc}: {len(bad)} codes differ from {peer.name}")
    # And back: every character the peer read is written with its code
    # (ASCII read from a code stays ASCII).
    pairs = [(c, r) for c, r in zip(codes, ref) if r and ord(r[0]) >= 0x80]
    chars = "\n".join(r for c, r in pairs) + "\n"
    want = b"\n".join(c for c, r in pairs) + b"\n"
    checks += 1
    ours = ours_encode(enc, chars)
    if ours != want:
        ours_lines, want_lines = ours.split(b"\n"), want.split(b"\n")
        diff = [(w.hex(), o.hex()) for w, o in zip(want_lines, ours_lines) if w != o]
        fail(f"{enc}: writing the table back differs at {len(diff)} codes, first {diff[:5]}")


def main():
    have_uconv = shutil.which("uconv") is not None
    for enc, peer, text, both in TEXT_CASES:
        if isinstance(peer, Uconv) and not have_uconv:
            print(f"skip {enc}: uconv not installed")
            continue
        check_text(enc, peer, text, both)
    for enc, text, expected, reads_back in PRESCRIBED:
        check_prescribed(enc, text, expected, reads_back)
    for enc, peer, codes, left_out in SWEEPS:
        sweep(enc, peer, codes, left_out)
    print(f"{checks} checks, {len(TESSEL.failures)} failures")
    return 1 if TESSEL.failures else 0


if __name__ == "__main__":
    sys.exit(main())

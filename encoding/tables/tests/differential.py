#!/usr/bin/env python3
"""Compares every table of the built modules with a mapping that was not the
table's generator input (glibc's charmaps, Python's codecs, ICU, Perl's
Encode, glibc's iconv modules, Unihan), prints the number of differing codes
per table and fails when a table differs in more codes than its deviations
from that source account for.

Usage: differential.py <tables_dump program>
A source missing on this machine makes its tables report SKIP; the test
fails only on differences it could measure.
"""
import codecs
import ctypes
import gzip
import os
import subprocess
import sys

DUMP = sys.argv[1]
SRC = os.environ.get("QUILLON_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../../.."))
CHARMAPS = "/usr/share/i18n/charmaps"


class Missing(Exception):
    pass


# ---- reference sources: each gives bytes -> single code point or None ----

_glibc = {}


def glibc(name):
    if name not in _glibc:
        path = os.path.join(CHARMAPS, name + ".gz")
        if not os.path.exists(path):
            raise Missing(f"glibc charmap {name}")
        m = {}
        inmap = False
        with gzip.open(path, "rt", encoding="latin-1") as f:
            for line in f:
                if line.startswith("CHARMAP"):
                    inmap = True
                    continue
                if line.startswith("END CHARMAP"):
                    break
                if not inmap or line.startswith("%") and not line.startswith("%IRREVERSIBLE%"):
                    continue
                line = line.replace("%IRREVERSIBLE%", "")
                fields = line.split()
                if len(fields) < 2 or not fields[0].startswith("<U") or "><" in fields[0] \
                        or ".." in fields[0]:
                    continue
                raw = bytes(int(b, 16) for b in fields[1].split("/x")[1:])
                m[raw] = int(fields[0][2:-1], 16)
        _glibc[name] = m
    return _glibc[name].get


def python(name):
    dec = codecs.getdecoder(name)

    def get(b):
        try:
            s = dec(b)[0]
        except UnicodeDecodeError:
            return None
        return ord(s) if len(s) == 1 else None
    return get


_icu = None


def icu(name):
    global _icu
    if _icu is None:
        try:
            lib = ctypes.CDLL("libicuuc.so.72")
        except OSError:
            raise Missing("ICU 72 (libicuuc.so.72)")
        op = lib.ucnv_open_72
        op.restype = ctypes.c_void_p
        op.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
        tou = lib.ucnv_toUChars_72
        tou.restype = ctypes.c_int32
        tou.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p,
                        ctypes.c_int32, ctypes.POINTER(ctypes.c_int)]
        fromu = lib.ucnv_fromUChars_72
        fromu.restype = ctypes.c_int32
        fromu.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_void_p,
                          ctypes.c_int32, ctypes.POINTER(ctypes.c_int)]
        setsub = lib.ucnv_setFromUCallBack_72
        _icu = (op, tou, fromu, setsub, lib)
    op, tou, fromu, _, _ = _icu
    err = ctypes.c_int(0)
    cnv = op(name.encode(), ctypes.byref(err))
    if err.value > 0:
        raise Missing(f"ICU converter {name}")
    buf = (ctypes.c_uint16 * 8)()

    def get(b):
        e = ctypes.c_int(0)
        n = tou(cnv, buf, 8, b, len(b), ctypes.byref(e))
        if e.value > 0 or n != 1 or buf[0] in (0xFFFD, 0x1A) or 0xD800 <= buf[0] <= 0xDFFF:
            return None
        return buf[0]

    def encode(u):
        src = (ctypes.c_uint16 * 1)(u)
        out = ctypes.create_string_buffer(8)
        e = ctypes.c_int(0)
        n = fromu(cnv, out, 8, src, 1, ctypes.byref(e))
        if e.value > 0 or n == 0:
            return None
        return out.raw[:n]
    get.encode = encode
    return get


def perl(name):
    script = ("use Encode; for my $b (0..255) { my $s = eval { decode('%s', chr($b), "
              "Encode::FB_CROAK) }; printf(\"%%02X %%04X\\n\", $b, ord($s)) "
              "if defined $s && length($s) == 1 }" % name)
    try:
        out = subprocess.run(["perl", "-e", script], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        raise Missing(f"Perl Encode {name}")
    m = {bytes([int(a, 16)]): int(b, 16) for a, b in (l.split() for l in out.splitlines())}
    return m.get


def iconv(name):
    """Single bytes through glibc's iconv module (not its charmap file)."""
    data = b"".join(bytes([b]) + b"\n" for b in range(256) if b != 0x0A)
    try:
        out = subprocess.run(["iconv", "-c", "-f", name, "-t", "UTF-32BE"], input=data,
                             capture_output=True).stdout
    except OSError:
        raise Missing(f"iconv {name}")
    cps = [int.from_bytes(out[i:i + 4], "big") for i in range(0, len(out), 4)]
    segs, cur = [], []
    for c in cps:
        if c == 0x0A:
            segs.append(cur)
            cur = []
        else:
            cur.append(c)
    m = {}
    for b, seg in zip([b for b in range(256) if b != 0x0A], segs):
        if len(seg) == 1:
            m[bytes([b])] = seg[0]
    return m.get


def unihan(plane):
    m = {}
    path = os.path.join(SRC, "data/cns11643/Unihan_OtherMappings-8.0.0-kCNS1992.txt")
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            ucs, _, values = line.rstrip("\n").split("\t")
            for v in values.split():
                if v.startswith(f"{plane}-"):
                    m[bytes.fromhex(v[2:])] = int(ucs[2:], 16)
    return m.get


# ---- code spaces: our code -> the reference's bytes ----

def b1(code):
    return bytes([code])


def right_half(code):
    return bytes([code + 0x80])


def b2(code):
    return bytes([code >> 8, code & 0xFF])


def euc(prefix=b""):
    return lambda code: prefix + bytes([(code >> 8) | 0x80, (code & 0xFF) | 0x80])


def seven_bit(code):
    return bytes([code >> 8, code & 0xFF])


def jis_to_sjis(code):
    j1, j2 = code >> 8, code & 0xFF
    s1 = (j1 + 1) // 2 + (0x70 if j1 <= 0x5E else 0xB0)
    if j1 & 1:
        s2 = j2 + (0x1F if j2 <= 0x5F else 0x20)
    else:
        s2 = j2 + 0x7E
    return bytes([s1, s2])


def jis_space(first_row, last_row):
    return [(r << 8) | c for r in range(first_row, last_row + 1) for c in range(0x21, 0x7F)]


def dbcs_space(first, last, trail_lo=0x40):
    return [c for c in range(first, last + 1) if (c & 0xFF) >= trail_lo and (c & 0xFF) != 0x7F
            and (c & 0xFF) != 0xFF]


R96 = list(range(0x20, 0x80))
# The rows of JIS X 0213 plane 2.
X0213_PLANE2 = [c for r in (1, 3, 4, 5, 8, 12, 13, 14, 15, *range(78, 95))
                for c in jis_space(0x20 + r, 0x20 + r)]
B8 = list(range(0x00, 0x100))


def in_hkscs_1999_area(code):
    lead = code >> 8
    big5_proper = 0xA140 <= code <= 0xF9D5 and not 0xC6A1 <= code <= 0xC8FE
    return (0x88 <= lead <= 0xA0 or 0xC6 <= lead <= 0xC8 or 0xF9 <= lead <= 0xFE) \
        and lead != 0x8C and not big5_proper


def johab_reference():
    johab, uhc = glibc("JOHAB"), glibc("CP949")
    inv = {}
    for b, u in _glibc["CP949"].items():
        if len(b) == 2:
            inv.setdefault(u, int.from_bytes(b, "big"))
    del uhc

    def get(b):
        u = johab(b)
        if u is None or not 0xAC00 <= u <= 0xD7A3:
            return None
        k = inv.get(u)
        return k if k and 0xB0A1 <= k <= 0xC8FE and (k & 0xFF) >= 0xA1 else None
    return get


# (module, set or symbol, code space, code -> bytes, reference, allowed
#  differences, why). Only the 'to' direction is compared here; the unit
# tests prove the from-direction is its inverse where the pair must be one.
M8, JA, ZH, KO = "tessel_8bits", "tessel_jajp", "tessel_zh", "tessel_kokr"
TABLES = []
for n in (2, 3, 4, 10, 13, 14, 16):
    TABLES.append((M8, f"iso8859_{n}_r", R96, right_half, lambda n=n: glibc(f"ISO-8859-{n}"), (0, 0, 1),
                   "0x20 (U+00A0) is not part of the set"))
TABLES += [
    (M8, "iso8859_1_r", R96, right_half, lambda: glibc("ISO-8859-1"), (0, 0, 0), ""),
    (M8, "iso8859_5_r", R96, right_half, lambda: glibc("ISO-8859-5"), (1, 0, 0),
     "0x7D is U+00FD by the Latin-1 rule"),
    (M8, "iso8859_6_r", R96, right_half, lambda: glibc("ISO-8859-6"), (0, 45, 0),
     "the whole range 0x3B..0x72 and every other code by the Latin-1 rule"),
    (M8, "iso8859_7_r", R96, right_half, lambda: glibc("ISO-8859-7"), (3, 3, 0),
     "0x24, 0x25, 0x2A, 0x2E, 0x7F by the Latin-1 rule, 0x52 by the Greek range"),
    (M8, "iso8859_8_r", R96, right_half, lambda: glibc("ISO-8859-8"), (2, 36, 0),
     "0x2A, 0x3A and the empty codes by the Latin-1 rule"),
    (M8, "iso8859_9_r", R96, right_half, lambda: glibc("ISO-8859-9"), (0, 0, 0), ""),
    (M8, "iso8859_15_r", R96, right_half, lambda: glibc("ISO-8859-15"), (0, 0, 0), ""),
    (M8, "tis620_2533", R96, right_half, lambda: glibc("TIS-620"), (0, 9, 0),
     "0x20 is U+00A0 and the empty 0x5B..0x5E, 0x7C..0x7F map whole"),
]
for n in range(9):
    TABLES.append((M8, f"cp125{n}", list(range(0x80, 0x100)), b1, lambda n=n: glibc(f"CP125{n}"),
                   (0, 0, 0), ""))
TABLES += [
    (M8, "koi8_r", B8, b1, lambda: glibc("KOI8-R"), (0, 0, 0), ""),
    (M8, "koi8_u", B8, b1, lambda: glibc("KOI8-U"), (0, 0, 0), ""),
    (M8, "koi8_t", B8, b1, lambda: glibc("KOI8-T"), (0, 0, 0), ""),
    (M8, "georgian_ps", list(range(0x20, 0x100)), b1, lambda: glibc("GEORGIAN-PS"), (0, 0, 1),
     "0x7F (DEL) is left to the codec"),
    (M8, "viscii", list(range(0x20, 0x100)) + [0x02, 0x05, 0x06, 0x14, 0x19, 0x1E], b1,
     lambda: perl("viscii"), (0, 0, 1), "0x7F (DEL) is left to the codec"),
    (M8, "tcvn5712_1_1993", list(range(0x20, 0x100)) + [0x01, 0x02, 0x04, 0x05, 0x06] +
     list(range(0x11, 0x18)), b1, lambda: iconv("TCVN5712-1"), (0, 0, 1), "0xA0 has no mapping"),
    (M8, "tcvn5712_3_1993", R96, right_half, lambda: iconv("TCVN5712-1"), (0, 0, 1),
     "0x20 (VN1 0xA0) has no mapping"),
    # ISCII single bytes against ICU's ISCII converters (one version per script).
    *[(M8, f"iscii_{script}", list(range(0xA0, 0x100)), b1,
       lambda v=version: icu(f"ISCII,version={v}"), allowed,
       "0xA0 fails" + (", " + why if why else "")) for script, version, allowed, why in (
        ("hindi", 0, (0, 1, 1), "0xD9 is U+200D"),
        ("assamese", 1, (0, 0, 1), ""),
        ("bengali", 1, (0, 0, 1), ""),
        ("punjabi", 2, (0, 0, 3), "0xA1, 0xA3 are empty in the Gurmukhi column"),
        ("gujarati", 3, (0, 2, 1), "0xD9 is U+200D, 0xE9 the Gujarati nukta"),
        ("oriya", 4, (0, 0, 2), "0xD4 is empty in the Oriya column"),
        ("tamil", 5, (0, 0, 2), "0xF1 is empty in the Tamil column"),
        ("telugu", 6, (0, 1, 1), "0xA1 is U+0C01"),
        ("kannada", 7, (0, 1, 1), "0xD0 is U+0CB1"),
        ("malayalam", 8, (0, 0, 1), ""))],
    (JA, "jisx0208_1983", jis_space(0x21, 0x7E), euc(), lambda: glibc("EUC-JP"), (0, 0, 0), ""),
    (JA, "jisx0212_1990", jis_space(0x21, 0x7E), euc(b"\x8f"), lambda: glibc("EUC-JP"), (1, 0, 0),
     "0x2237 is U+007E (glibc: U+FF5E)"),
    (JA, "jisx0213_2000_1", jis_space(0x21, 0x7E), euc(), lambda: python("euc_jisx0213"),
     (5, 0, 0), "0x2131, 0x213D, 0x216F, 0x2256, 0x2257 as in the JIS X 0213 table (U+FF5F, U+FF60 for "
     "the white parentheses, where the peer has U+2985, U+2986)"),
    (JA, "jisx0213_2000_2", X0213_PLANE2, euc(b"\x8f"), lambda: python("euc_jisx0213"),
     (1, 0, 0), "0x7D3B is U+9B1C as in the JIS X 0213 table"),
    (JA, "jisx0208_nec_ext", jis_space(0x2D, 0x2D), jis_to_sjis, lambda: glibc("WINDOWS-31J"),
     (1, 0, 0), "0x2D69 is U+32AB"),
    (JA, "jisx0208_necibm_ext", jis_space(0x79, 0x7C), jis_to_sjis, lambda: glibc("WINDOWS-31J"),
     (0, 0, 0), ""),
    (JA, "sjis_ibm_ext", dbcs_space(0xFA40, 0xFCFC), b2, lambda: glibc("WINDOWS-31J"), (0, 0, 0), ""),
    (ZH, "gbk", dbcs_space(0x8140, 0xFEFE), b2, lambda: glibc("GBK"), (0, 0, 0), ""),
    (ZH, "big5", dbcs_space(0xA140, 0xF9FE), b2, lambda: icu("windows-950-2000"), (0, 0, 0), ""),
    (ZH, "hkscs", [c for c in dbcs_space(0x8840, 0xFEFE) if in_hkscs_1999_area(c)], b2,
     lambda: icu("ibm-5471_P100-2006"), (2, 0, 0), "0x8BF8 and 0xA0E8 take the 1999 table's values"),
    (ZH, "cns11643_1992_1", jis_space(0x21, 0x43), euc(), lambda: icu("ibm-964"), (9, 0, 221),
     "symbol rows: ICU follows another revision of the symbol area"),
    (ZH, "cns11643_1992_1", jis_space(0x44, 0x7E), seven_bit, lambda: unihan(1), (0, 0, 0), ""),
    (ZH, "cns11643_1992_2", jis_space(0x21, 0x7E), seven_bit, lambda: unihan(2), (0, 0, 0), ""),
    (ZH, "cns11643_1992_3", jis_space(0x21, 0x7E), euc(b"\x8e\xa3"), lambda: glibc("EUC-TW"),
     (0, 56, 2182), "glibc's plane 3 is a later edition: 2182 codes more, 56 of the 1992 "
     "codes missing, none different"),
    # Planes 4 to 7 from Unihan's TCA sources, which later Unicode versions
    # corrected; glibc keeps older choices for a few codes (compatibility
    # ideographs U+2F800.. where Unihan has unified ones, a few swaps) and
    # lacks two ideographs Unicode encoded later.
    *[(ZH, f"cns11643_1992_{plane}", jis_space(0x21, 0x7E), euc(bytes([0x8E, 0xA0 + plane])),
       lambda: glibc("EUC-TW"), allowed, why) for plane, allowed, why in (
        (4, (5, 1, 0), "5 codes map to other code points in glibc; 0x6E5D (U+9FEC) only here"),
        (5, (10, 1, 0), "10 codes map to other code points in glibc; 0x7C54 (U+9FEB) only here"),
        (6, (7, 0, 0), "7 codes map to other code points in glibc"),
        (7, (1, 0, 0), "0x564E: U+29984 here, U+29974 in glibc"))],
    (KO, "uhc", dbcs_space(0x8141, 0xFEFE), b2, lambda: glibc("CP949"), (0, 0, 2),
     "0xA2E6 and 0xA2E7 dropped"),
    (KO, "ef_map_johab_to_uhc", dbcs_space(0x8441, 0xD3FE, 0x41), b2, johab_reference, (0, 0, 0), ""),
]


def dump(module, symbol, first, last):
    out = subprocess.run([DUMP, module, symbol, hex(first), hex(last)], capture_output=True,
                         text=True, check=True).stdout
    return {int(a, 16): int(b, 16) for a, b in (l.split() for l in out.splitlines())}


def compare(ours, space, to_bytes, ref):
    """Counts per kind of difference: both map but differ, only ours maps,
    only the reference maps (a reference code point above U+FFFF, which no
    16-bit table holds, is counted apart)."""
    n = {"same": 0, "differ": 0, "ours_only": 0, "ref_only": 0, "non_bmp": 0}
    examples = []
    for code in space:
        a, b = ours.get(code), ref(to_bytes(code))
        if a == b:
            n["same"] += a is not None
            continue
        kind = ("non_bmp" if b > 0xFFFF else "ref_only") if a is None and b is not None \
            else "ours_only" if b is None else "differ"
        n[kind] += 1
        if kind != "non_bmp" and len(examples) < 6:
            fa = "none" if a is None else f"U+{a:04X}"
            fb = "none" if b is None else f"U+{b:04X}"
            examples.append(f"0x{code:X}: {fa} vs {fb}")
    return n, examples


def main():
    failed = 0
    print(f"{'module':13} {'table':18} {'same':>6} {'differ':>6} {'ours':>5} {'ref':>5} "
          f"{'nonBMP':>6} {'allowed':>11}")
    for module, name, space, to_bytes, ref_factory, allowed, why in TABLES:
        symbol = name if name.startswith("ef_map_") else f"ef_map_{name}_to_ucs4"
        label = name.replace("ef_map_", "")
        try:
            ref = ref_factory()
        except Missing as e:
            print(f"{module:13} {label:18} SKIP ({e} not available)")
            continue
        ours = dump(module, symbol, min(space), max(space))
        n, examples = compare(ours, space, to_bytes, ref)
        got = (n["differ"], n["ours_only"], n["ref_only"])
        ok = all(g <= a for g, a in zip(got, allowed))
        failed += not ok
        print(f"{module:13} {label:18} {n['same']:6} {got[0]:6} {got[1]:5} {got[2]:5} "
              f"{n['non_bmp']:6} {'/'.join(map(str, allowed)):>11}  {'ok' if ok else 'FAIL'}"
              f"{'  (' + why + ')' if why and any(got) else ''}")
        if not ok or (any(got) and os.environ.get("DIFF_VERBOSE")):
            print("    e.g. " + "; ".join(examples))
    # Big5 backwards: of two codes the later one, as in ICU's fromUnicode table.
    try:
        ref = icu("windows-950-2000")
        ours = {u: c for c, u in dump(ZH, "ef_map_ucs4_to_big5", 0x80, 0xFFFF).items()}

        def code_of(u):
            b = ref.encode(u)
            return int.from_bytes(b, "big") if b and len(b) == 2 else None
        # Only the codes of the table: ICU also encodes the rest of the
        # user-defined area, which this Big5 does not hold.
        differ = 0
        for u in range(0x80, 0x10000):
            c = code_of(u)
            if c is not None and not 0xA140 <= c <= 0xF9FE:
                c = None
            differ += ours.get(u) != c
        # ICU encodes U+256D..U+2570 with the earlier of their two codes.
        ok = differ <= 4
        failed += not ok
        print(f"{ZH:13} {'ucs4_to_big5':18} {len(ours):6} {differ:6} {'':5} {'':5} {'':6} "
              f"{'4':>11}  {'ok' if ok else 'FAIL'}"
              f"{'  (U+256D..U+2570 go to the later code)' if differ else ''}")
    except Missing as e:
        print(f"{ZH:13} {'ucs4_to_big5':18} SKIP ({e} not available)")
    print("FAILED" if failed else "all tables within their prescribed differences")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

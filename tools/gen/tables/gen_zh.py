"""Tables of tessel_zh: GBK, Big5, the HKSCS-1999 additions and CNS 11643
planes 1 to 3."""
import os

from tablegen import Writer, check, inverse, read_charmap, read_pydump

GEN = "tools/gen/tables/gen_zh.py"
OUT = "encoding/tables/zh"
HKSCS = "data/hkscs/hkscs-1999-additions-derived.txt"
UNIHAN = "data/cns11643/Unihan_OtherMappings-8.0.0-kCNS1992.txt"
UNIHAN_T = "data/cns11643/Unihan_IRGSources-15.0.0-kIRG_TSource-T4-T7.txt"

# Plane-1 codes of the charmap that are not CNS 11643-1992 plane 1 characters.
CNS1_DROP = (0x2728, 0x272F, 0x2734)


def gbk(src, out):
    m = read_pydump(src, "gbk")
    inv = inverse(m)
    check((len(m), min(m), max(m), min(inv), max(inv)) == (21791, 0x8140, 0xFE4F, 0xA4, 0xFFE5), "GBK")
    w = Writer("gbk", GEN, ["data/charmaps/python-3.11.7/gbk.txt"])
    w.comment("GBK two-byte codes -> code point, and back")
    w.rows("gbk_to", m)
    w.rows("gbk_from", inv)
    w.write(f"{out}/{OUT}/gbk_tables.h")


def big5(src, out):
    m = {c: u for c, n, u, _ in read_charmap(src, "BIG5") if n == 2}
    # Of the code points with two codes the later code is the one encoded.
    inv = inverse(m, prefer_later=True)
    check((len(m), min(m), max(m), min(inv), max(inv)) == (13911, 0xA140, 0xF9FE, 0xA7, 0xFFE5), "Big5")
    check(len(m) - len(inv) == 10, "Big5 has ten doubly coded code points")
    w = Writer("big5", GEN, ["data/charmaps/glibc-locales/BIG5.txt"])
    w.comment("Big5 (code page 950, user-defined area in code order) -> code point, and back")
    w.rows("big5_to", m)
    w.rows("big5_from", inv)
    w.write(f"{out}/{OUT}/big5_tables.h")


def hkscs(src, out):
    m = {}
    with open(os.path.join(src, HKSCS), encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, ucs = line.split()[:2]
            m[int(code, 16)] = int(ucs[2:], 16)
    inv = inverse(m)
    pua = sum(1 for u in m.values() if 0xE000 <= u <= 0xF8FF)
    check((len(m), pua, min(m), max(m), min(inv), max(inv)) ==
          (4702, 1648, 0x8840, 0xFEFE, 0xA8, 0xFFED), "HKSCS additions")
    w = Writer("hkscs", GEN, [HKSCS])
    w.comment("HKSCS-1999 additions to Big5 -> code point, and back")
    w.rows("hkscs_to", m)
    w.rows("hkscs_from", inv)
    w.write(f"{out}/{OUT}/hkscs_tables.h")


def cns(src, out):
    rows = read_charmap(src, "EUC-TW")
    p1 = {c & 0x7F7F: u for c, n, u, _ in rows if n == 2}
    for c in CNS1_DROP:
        del p1[c]
    p2 = {c & 0x7F7F: u for c, n, u, _ in rows if n == 4 and c >> 16 == 0x8EA2}
    p3 = {}
    with open(os.path.join(src, UNIHAN), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            ucs, field, values = line.rstrip("\n").split("\t")
            if field != "kCNS1992":
                continue
            for v in values.split():
                if v.startswith("3-"):
                    p3[int(v[2:], 16)] = int(ucs[2:], 16)
    w = Writer("cns11643", GEN, ["data/charmaps/glibc-locales/EUC-TW.txt", UNIHAN])
    for plane, m, want in ((1, p1, (5864, 0x2121, 0x7D4B, 0xA7, 0xFFE5)),
                           (2, p2, (7650, 0x2121, 0x7244, 0x4E07, 0x9FA4)),
                           (3, p3, (4197, 0x2121, 0x672A, 0x4E04, 0x9FA5))):
        inv = inverse(m)
        check((len(m), min(m), max(m), min(inv), max(inv)) == want, f"CNS 11643 plane {plane}")
        w.comment(f"CNS 11643-1992 plane {plane} -> code point, and back")
        w.rows(f"cns{plane}_to", m)
        w.rows(f"cns{plane}_from", inv)
    w.write(f"{out}/{OUT}/cns11643_tables.h")

    # Planes 4 to 7: most of their ideographs lie above the BMP, so the
    # code -> code point rows have 32-bit elements.
    planes = {p: {} for p in (4, 5, 6, 7)}
    with open(os.path.join(src, UNIHAN_T), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            ucs, field, value = line.rstrip("\n").split("\t")
            check(field == "kIRG_TSource" and value[0] == "T" and value[2] == "-", f"{ucs} {field} {value}")
            planes[int(value[1])][int(value[3:], 16)] = int(ucs[2:], 16)
    w = Writer("cns11643_ext", GEN, [UNIHAN_T])
    for plane, want in ((4, (7287, 0x2121, 0x6E5D)), (5, (8602, 0x2121, 0x7C54)),
                        (6, (6386, 0x2121, 0x647A)), (7, (6537, 0x2121, 0x6655))):
        m = planes[plane]
        inv = inverse(m)
        check((len(m), min(m), max(m)) == want, f"CNS 11643 plane {plane}: {len(m)} {min(m):X} {max(m):X}")
        w.comment(f"CNS 11643-1992 plane {plane} -> code point, and back")
        w.rows(f"cns{plane}_to", m, elem_bits=32)
        w.rows(f"cns{plane}_from", inv)
    w.write(f"{out}/{OUT}/cns11643_ext_tables.h")


def generate(src, out):
    gbk(src, out)
    big5(src, out)
    hkscs(src, out)
    cns(src, out)

"""Tables of tessel_jajp: JIS X 0208, JIS X 0212, JIS X 0213 planes 1 and 2,
the NEC and IBM extensions of code page 932."""
import os

from tablegen import Writer, check, inverse, read_pydump

GEN = "tools/gen/tables/gen_jajp.py"
OUT = "encoding/tables/jajp"
X0213 = "data/jisx0213/jisx0213-2004-std.txt"


def jisx0208_0212(src, out):
    euc = read_pydump(src, "euc_jp")
    w = Writer("jisx0208", GEN, ["data/charmaps/python-3.11.7/euc_jp.txt"])
    j8 = {c & 0x7F7F: u for c, u in euc.items() if c <= 0xFFFF}
    inv = inverse(j8)
    check((len(j8), min(j8), max(j8), min(inv), max(inv)) == (6879, 0x2121, 0x7426, 0xA2, 0xFFE5),
          "JIS X 0208 contents")
    w.comment("JIS X 0208 (EUC-JP code set 1) -> code point, and back")
    w.rows("jisx0208_to", j8)
    w.rows("jisx0208_from", inv)
    w.write(f"{out}/{OUT}/jisx0208_tables.h")

    w = Writer("jisx0212", GEN, ["data/charmaps/python-3.11.7/euc_jp.txt"])
    j12 = {c & 0x7F7F: u for c, u in euc.items() if c > 0xFFFF}
    inv = inverse(j12)
    check((len(j12), min(j12), max(j12), min(inv), max(inv)) == (6067, 0x222F, 0x6D63, 0x7E, 0x9FA5),
          "JIS X 0212 contents")
    w.comment("JIS X 0212 (EUC-JP code set 3) -> code point, and back")
    w.rows("jisx0212_to", j12)
    w.rows("jisx0212_from", inv)
    w.write(f"{out}/{OUT}/jisx0212_tables.h")


def read_x0213(src):
    """(plane -> {code: BMP code point}, plane -> {code: code point above the
    BMP}) after the selection rules: the characters of JIS X 0213:2000
    (lines tagged [2004] are the later edition's additions) that map to one
    code point, ASCII replaced by its fullwidth form. The 25 codes that map
    to a base and a combining mark have no single code point."""
    planes = {3: {}, 4: {}}
    supp = {3: {}, 4: {}}
    with open(os.path.join(src, X0213), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 2 or not fields[1]:
                continue
            tags = "\t".join(fields[2:])
            if "[2004]" in tags:
                continue
            ucs = fields[1]
            if "+" in ucs[2:]:
                continue
            u = int(ucs[2:], 16)
            plane, code = fields[0].split("-")
            if u > 0xFFFF:
                supp[int(plane)][int(code, 16)] = u
                continue
            if u < 0x80:
                note = [t for t in fields[2:] if t.startswith("Fullwidth: U+")]
                check(note, f"{fields[0]} ASCII without a fullwidth form")
                u = int(note[0].split("U+")[1], 16)
            planes[int(plane)][int(code, 16)] = u
    return planes, supp


def supp_pairs(w, name, mapping):
    """Codes with a code point above the BMP: (code, code point) sorted by
    code, for a binary search one way and a scan the other."""
    items = sorted(mapping.items())
    w.raw(f"static constexpr uint32_t {name}[{len(items)}][2] = {{")
    for i in range(0, len(items), 6):
        w.raw("  " + " ".join(f"{{0x{c:04X}, 0x{u:05X}}}," for c, u in items[i:i + 6]))
    w.raw("};")
    w.raw("")


def jisx0213(src, out):
    planes, supp = read_x0213(src)
    w = Writer("jisx0213", GEN, [X0213])
    p1, p2 = planes[3], planes[4]
    inv1, inv2 = inverse(p1), inverse(p2)
    check((len(p1), min(p1), max(p1), min(inv1), max(inv1)) == (8737, 0x2121, 0x7E79, 0xA0, 0xFF60),
          "JIS X 0213 plane 1")
    check((len(p2), min(p2), max(p2), min(inv2), max(inv2)) == (2159, 0x2122, 0x7E75, 0x3406, 0xFA66),
          "JIS X 0213 plane 2")
    s1, s2 = supp[3], supp[4]
    inverse(s1)
    inverse(s2)
    check((len(s1), len(s2), min(s2), s2[0x2121]) == (25, 277, 0x2121, 0x20089), "JIS X 0213 above the BMP")
    w.comment("JIS X 0213:2000 plane 1 -> code point, and back")
    w.rows("jisx0213_1_to", p1)
    w.rows("jisx0213_1_from", inv1)
    w.comment("JIS X 0213:2000 plane 2 -> code point, and back")
    w.rows("jisx0213_2_to", p2)
    w.rows("jisx0213_2_from", inv2)
    w.comment("JIS X 0213:2000 characters above the BMP, plane 1 and plane 2")
    supp_pairs(w, "jisx0213_1_supp", s1)
    supp_pairs(w, "jisx0213_2_supp", s2)
    w.write(f"{out}/{OUT}/jisx0213_tables.h")


def sjis_to_jis(code):
    s1, s2 = code >> 8, code & 0xFF
    j1 = (s1 - (0x70 if s1 <= 0x9F else 0xB0)) * 2
    if s2 < 0x9F:
        j1 -= 1
        j2 = s2 - 0x1F - (1 if s2 >= 0x80 else 0)
    else:
        j2 = s2 - 0x7E
    return (j1 << 8) | j2


def cp932_ext(src, out):
    cp = read_pydump(src, "cp932")
    w = Writer("cp932_ext", GEN, ["data/charmaps/python-3.11.7/cp932.txt"])
    nec = {sjis_to_jis(c): u for c, u in cp.items() if 0x8740 <= c <= 0x879C}
    check(nec.get(0x2D69) == 0x32A8, "cp932 0x8788 is U+32A8")
    nec[0x2D69] = 0x32AB
    inverse(nec)
    check((len(nec), nec[0x2D21]) == (83, 0x2460) and 0x2D3F not in nec
          and not any(c in nec for c in range(0x2D57, 0x2D5F)), "NEC row 13")
    w.comment("NEC row 13, JIS 0x2D21..0x2D7C (searched backwards for the from-direction)")
    w.direct("nec_ext_to", 0x2D21, 0x2D7C, nec)
    necibm = {sjis_to_jis(c): u for c, u in cp.items() if 0xED40 <= c <= 0xEEFC}
    inverse(necibm)
    check((len(necibm), necibm[0x7921]) == (374, 0x7E8A), "NEC-selected IBM")
    w.comment("NEC-selected IBM extensions, JIS 0x7921..0x7C7E")
    w.direct("necibm_ext_to", 0x7921, 0x7C7E, necibm)
    ibm = {c: u for c, u in cp.items() if 0xFA40 <= c <= 0xFC4B}
    inverse(ibm)
    check((len(ibm), ibm[0xFA40]) == (388, 0x2170), "IBM extensions")
    w.comment("IBM extensions in Shift_JIS form, 0xFA40..0xFC4B")
    w.direct("ibm_ext_to", 0xFA40, 0xFC4B, ibm)
    w.write(f"{out}/{OUT}/cp932_ext_tables.h")


def generate(src, out):
    jisx0208_0212(src, out)
    jisx0213(src, out)
    cp932_ext(src, out)

"""Tables of tessel_8bits: ISO 8859 right halves, Windows code pages 1250 to
1258, KOI8-R, KOI8-U and KOI8-T, Georgian-PS, VISCII, TCVN 5712 VN1 and ISCII."""
from tablegen import Writer, check, inverse, read_charmap, read_pydump

GEN = "tools/gen/tables/gen_8bits.py"
OUT = "encoding/tables/8bits"

# Code points each ISO 8859 from-table accepts (every part has the
# no-break space at 0xA0).
ISO8859 = {2: (0xA0, 0x2DD), 3: (0xA0, 0x2D9), 4: (0xA0, 0x2DB), 10: (0xA0, 0x2015),
           13: (0xA0, 0x201E), 14: (0xA0, 0x1EF3), 16: (0xA0, 0x20AC)}


def iso8859(src, out):
    w = Writer("iso8859", GEN, ["data/charmaps/python-3.11.7/iso8859_N.txt"])
    for n, (lo, hi) in ISO8859.items():
        m = {c: u for c, u in read_pydump(src, f"iso8859_{n}").items() if c >= 0xA0}
        w.comment(f"ISO 8859-{n}: 7-bit code 0x20..0x7F -> code point; code point -> byte")
        w.direct(f"iso8859_{n}_to", 0x20, 0x7F, {c - 0x80: u for c, u in m.items()})
        inv = inverse(m)
        check((min(inv), max(inv)) == (lo, hi), f"8859-{n} range")
        w.rows(f"iso8859_{n}_from", inv, 8)
    w.write(f"{out}/{OUT}/iso8859_tables.h")


def cp125x(src, out):
    w = Writer("cp125x", GEN, ["data/charmaps/python-3.11.7/cp125N.txt"])
    for n in range(9):
        m = {c: u for c, u in read_pydump(src, f"cp125{n}").items() if c >= 0x80}
        last = 0xFE if n in (3, 5) else 0xFF
        check(max(m) <= last, f"cp125{n} last byte")
        w.comment(f"Code page 125{n}: bytes 0x80..0x{last:X}; code point -> byte")
        w.direct(f"cp125{n}_to", 0x80, last, m)
        inv = inverse(m)
        check((min(inv), max(inv)) == (0xA0, 0x2122), f"cp125{n} range")
        w.rows(f"cp125{n}_from", inv, 8)
    w.write(f"{out}/{OUT}/cp125x_tables.h")


KOI8_U_LETTERS = {0xA4: 0x0454, 0xA6: 0x0456, 0xA7: 0x0457, 0xAD: 0x0491,
                  0xB4: 0x0404, 0xB6: 0x0406, 0xB7: 0x0407, 0xBD: 0x0490}


def koi8(src, out):
    w = Writer("koi8", GEN, ["data/charmaps/python-3.11.7/koi8_r.txt", "koi8_t.txt"])
    r = read_pydump(src, "koi8_r")
    check(len(r) == 128 and min(r) == 0x80, "koi8-r has 128 upper bytes")
    w.comment("KOI8-R bytes 0x80..0xFF; code point -> byte")
    w.direct("koi8_r_to", 0x80, 0xFF, r)
    inv = inverse(r)
    check((min(inv), max(inv), len(inv)) == (0xA0, 0x25A0, 128), "koi8-r range")
    w.rows("koi8_r_from", inv, 8)
    # KOI8-U (RFC 2319) is KOI8-R with Ukrainian letters on eight of its
    # box-drawing bytes.
    u = dict(r)
    u.update(KOI8_U_LETTERS)
    w.comment("KOI8-U bytes 0x80..0xFF; code point -> byte")
    w.direct("koi8_u_to", 0x80, 0xFF, u)
    inv = inverse(u)
    check((min(inv), max(inv), len(inv)) == (0xA0, 0x25A0, 128), "koi8-u range")
    w.rows("koi8_u_from", inv, 8)
    t = read_pydump(src, "koi8_t")
    w.comment("KOI8-T bytes 0x80..0xFF; code point -> byte")
    w.direct("koi8_t_to", 0x80, 0xFF, t)
    inv = inverse(t)
    check((min(inv), max(inv), len(inv)) == (0xA4, 0x2122, 109), "koi8-t range")
    w.rows("koi8_t_from", inv, 8)
    w.write(f"{out}/{OUT}/koi8_tables.h")


def georgian_ps(src, out):
    cp1252 = read_pydump(src, "cp1252")
    m = {}
    for b in range(0x80, 0xA0):
        if b in (0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E):
            m[b] = b
        elif b in cp1252:
            m[b] = cp1252[b]
    for b in list(range(0xA0, 0xC0)) + list(range(0xE6, 0x100)):
        m[b] = b
    letters = ([0x10D0 + i for i in range(7)] + [0x10F1] + [0x10D7 + i for i in range(6)] +
               [0x10F2] + [0x10DD + i for i in range(6)] + [0x10F3] +
               [0x10E3 + i for i in range(12)] + [0x10F4, 0x10EF, 0x10F0, 0x10F5])
    check(len(letters) == 0xE6 - 0xC0, "georgian letters fill 0xC0..0xE5")
    for i, u in enumerate(letters):
        m[0xC0 + i] = u
    check(len(m) == 128, "georgian-ps maps all 128 upper bytes")
    w = Writer("georgian_ps", GEN, ["data/charmaps/python-3.11.7/cp1252.txt", "the Georgian-PS layout"])
    w.comment("Georgian-PS bytes 0x80..0xFF; code point -> byte")
    w.direct("georgian_ps_to", 0x80, 0xFF, m)
    inv = inverse(m)
    check((min(inv), max(inv)) == (0x80, 0x2122), "georgian-ps range")
    w.rows("georgian_ps_from", inv, 8)
    w.write(f"{out}/{OUT}/georgian_ps_tables.h")


def viet(src, out):
    w = Writer("viet", GEN, ["data/charmaps/glibc-locales/VISCII.txt", "TCVN5712-1.txt"])
    # Only the bytes whose code point is not the byte itself are tabled; the
    # ASCII range is a rule and the unused C0 bytes have no mapping.
    v = {c: u for c, n, u, _ in read_charmap(src, "VISCII") if n == 1 and not (c < 0x80 and c == u)}
    inv = inverse(v)
    check((min(v), len(inv), min(inv), max(inv)) == (0x02, 134, 0xC0, 0x1EF9), "viscii")
    w.comment("VISCII bytes 0x02..0xFF (ASCII bytes by rule); code point -> byte")
    w.direct("viscii_to", 0x02, 0xFF, v)
    w.rows("viscii_from", inv, 8)
    t = {c: u for c, n, u, _ in read_charmap(src, "TCVN5712-1")
         if n == 1 and not (c < 0x80 and c == u) and c != 0xA0}
    inv = inverse(t)
    check((min(t), len(inv), min(inv), max(inv)) == (0x01, 139, 0xC0, 0x1EF9), "tcvn")
    w.comment("TCVN 5712:1993 VN1 bytes 0x01..0xFF (ASCII bytes by rule); code point -> byte")
    w.direct("tcvn5712_1_to", 0x01, 0xFF, t)
    w.rows("tcvn5712_1_from", inv, 8)
    w.write(f"{out}/{OUT}/viet_tables.h")


# ISCII: Devanagari assignments, then the other scripts by moving into their block.
COLUMNS = [("bengali", 0x980), ("gujarati", 0xA80), ("devanagari", 0x900), ("kannada", 0xC80),
           ("malayalam", 0xD00), ("oriya", 0xB00), ("gurmukhi", 0xA00), ("tamil", 0xB80),
           ("telugu", 0xC00)]
EMPTY = {
    "bengali": "AB AE-AF B2 C7 D0 D2-D4 D9 E0 E3-E4 E7",
    "gujarati": "AB AF C7 CE D0 D3 E0 E4",
    "kannada": "A1 AE B2 C7 CE D3 D9 E3 E7 E9",
    "malayalam": "A1 AE B2 C7 CE D9 E3 E7 E9",
    "oriya": "AB AE-AF B2 C7 D0 D3-D4 D9 E0 E3-E4 E7",
    "gurmukhi": "A1 A3 AA-AB AE-AF B2 C7 CE D0 D3 D6 D9 DF-E0 E3-E4 E7",
    "tamil": "A1 AA AE B2 B4-B6 B9 BB BE-C0 C3-C5 C9-CB CE D5 D9 DF E3 E7 E9 F1",
    "telugu": "AE B2 C7 CE D3 D9 E3 E7 E9",
    "devanagari": "",
}


def devanagari():
    d = {}

    def run(first, last, u):
        for i, c in enumerate(range(first, last + 1)):
            d[c] = u + i
    run(0xA1, 0xA3, 0x901)
    run(0xA4, 0xAA, 0x905)
    run(0xAB, 0xAD, 0x90E)
    d[0xAE] = 0x90D
    run(0xAF, 0xB1, 0x912)
    d[0xB2] = 0x911
    run(0xB3, 0xCD, 0x915)
    d[0xCE] = 0x95F
    run(0xCF, 0xD8, 0x930)
    d[0xD9] = 0x200D
    run(0xDA, 0xDF, 0x93E)
    run(0xE0, 0xE2, 0x946)
    d[0xE3] = 0x945
    run(0xE4, 0xE6, 0x94A)
    d[0xE7] = 0x949
    d[0xE8] = 0x94D
    d[0xE9] = 0x93C
    d[0xEA] = 0x964
    run(0xF1, 0xFA, 0x966)
    return d


def cells(text):
    out = set()
    for item in text.split():
        a, _, b = item.partition("-")
        out.update(range(int(a, 16), int(b or a, 16) + 1))
    return out


def iscii(out):
    dev = devanagari()
    table = []
    for code in range(0xA1, 0xFB):
        row = []
        for name, base in COLUMNS:
            u = dev.get(code, 0)
            if name != "devanagari" and u:
                if code == 0xD9:
                    u = 0x200D if name == "gujarati" else 0
                elif code == 0xEA:
                    u = 0
                else:
                    u = base + (u - 0x900)
            if code in cells(EMPTY[name]):
                u = 0
            row.append(u)
        table.append(row)
    w = Writer("iscii", GEN, ["the ISCII-91 Devanagari layout and its per-script rules"])
    w.comment("90 rows for codes 0xA1..0xFA; columns " + ", ".join(n for n, _ in COLUMNS))
    w.raw("static constexpr uint16_t iscii_table[90][9] = {")
    for code, row in zip(range(0xA1, 0xFB), table):
        w.raw("  {" + ", ".join(f"0x{u:04X}" for u in row) + f"}},  // 0x{code:02X}")
    w.raw("};")
    w.raw("")
    w.write(f"{out}/{OUT}/iscii_table.h")


def generate(src, out):
    iso8859(src, out)
    cp125x(src, out)
    koi8(src, out)
    georgian_ps(src, out)
    viet(src, out)
    iscii(out)

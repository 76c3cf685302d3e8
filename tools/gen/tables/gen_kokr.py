"""Tables of tessel_kokr: UHC (code page 949) and the Hangul syllable
correspondence between Johab and UHC."""
from tablegen import Writer, check, inverse, read_pydump

GEN = "tools/gen/tables/gen_kokr.py"
OUT = "encoding/tables/kokr"

# Two code page 949 codes that are not KS C 5601 characters.
UHC_DROP = (0xA2E6, 0xA2E7)


def generate(src, out):
    uhc = read_pydump(src, "cp949")
    for c in UHC_DROP:
        del uhc[c]
    inv = inverse(uhc)
    check((len(uhc), min(uhc), max(uhc), min(inv), max(inv)) == (17046, 0x8141, 0xFDFE, 0xA1, 0xFFE6),
          "UHC")
    w = Writer("uhc", GEN, ["data/charmaps/python-3.11.7/cp949.txt", "johab.txt"])
    w.comment("UHC (code page 949) -> code point, and back")
    w.rows("uhc_to", uhc)
    w.rows("uhc_from", inv)
    # Johab <-> UHC for the 2350 syllables of KS C 5601 (UHC 0xB0A1..0xC8FE).
    johab = read_pydump(src, "johab")
    j2u = {}
    for j, u in johab.items():
        k = inv.get(u)
        if 0xAC00 <= u <= 0xD7A3 and k and 0xB0A1 <= k <= 0xC8FE and (k & 0xFF) >= 0xA1:
            j2u[j] = k
    u2j = inverse(j2u)
    check((len(j2u), min(j2u), max(j2u), j2u[0x8861]) == (2350, 0x8861, 0xD3B7, 0xB0A1), "Johab")
    check(0x8863 not in j2u and (min(u2j), max(u2j)) == (0xB0A1, 0xC8FE), "Johab/UHC ranges")
    w.comment("Johab Hangul syllable -> UHC code, and back")
    w.rows("johab_to_uhc", j2u)
    w.rows("uhc_to_johab", u2j)
    w.write(f"{out}/{OUT}/uhc_tables.h")

// ISO-2022-JP converters: the 8-bit form (kana in GR), the 7-bit form,
// ISO-2022-JP-2 (with Chinese, Korean and the G2 Latin sets) and
// ISO-2022-JP-3 (JIS X 0213). G0 is tracked in g0, G2 in g2.
#include <stdlib.h>

#include <type_traits>

#include <tessel/ef_iso2022jp_conv.h>

#include "conv_finish_internal.h"
#include "iso2022_conv_internal.h"

namespace tessel {
namespace {

// The designation escape of cs in the given form (1, 2 or 3), or 0 bytes
// when the form has none.
size_t jp_designation(int32_t cs, int form, unsigned char *esc) {
  const char *seq = nullptr;
  switch (cs) {
    case US_ASCII: seq = "\x1B(B"; break;
    case JISX0201_KATA: if (form != 3) seq = "\x1B(I"; break;
    case JISX0201_ROMAN: if (form != 3) seq = "\x1B(J"; break;
    case JISC6226_1978: if (form != 3) seq = "\x1B$@"; break;
    case JISX0208_1983: seq = "\x1B$B"; break;
    case GB2312_80: if (form == 2) seq = "\x1B$A"; break;
    case KSC5601_1987: if (form == 2) seq = "\x1B$(C"; break;
    case JISX0212_1990: if (form != 3) seq = "\x1B$(D"; break;  // no JIS X 0213 reader takes it
    case JISX0213_2000_1: if (form == 3) seq = "\x1B$(O"; break;
    case JISX0213_2000_2: if (form == 3) seq = "\x1B$(P"; break;
    default: break;
  }
  if (!seq) return 0;
  size_t n = 0;
  for (; seq[n]; n++) esc[n] = static_cast<unsigned char>(seq[n]);
  return n;
}

// What a BMP code point read from UTF-8 becomes, per form: the set and
// bytes of a character written under a G0 designation, kept so that a run
// of characters in the designated set is copied without mapping each one.
// An entry is 0 while unknown, memo_other for a character that takes the
// general step every time, otherwise memo_set | cs << 24 | n << 16 | bytes.
// Pages are allocated on first use and published with compare-and-swap;
// only successful mappings are kept, so a table module found late is
// still used.
constexpr uint64_t memo_set = uint64_t{1} << 62;
constexpr uint64_t memo_other = 1;

template <int Form, bool EightBit>
struct jp_memo {
  static uint64_t *pages[256];

  static TESSEL_INLINE uint64_t get(uint32_t code) {
    uint64_t *page = __atomic_load_n(&pages[code >> 8], __ATOMIC_ACQUIRE);
    return page ? __atomic_load_n(&page[code & 0xFF], __ATOMIC_RELAXED) : 0;
  }

  // Records the mapped character `ch` of `code`.
  static void put(uint32_t code, const ef_char &ch) {
    uint64_t e = memo_other;
    unsigned char esc[8];
    unsigned n = ef_charset_char_len(ch.cs);
    if (n > 2) n = 2;
    if (ch.cs > 0 && ch.size >= n && n >= 1 && !(EightBit && ch.cs == JISX0201_KATA) &&
        jp_designation(ch.cs, Form, esc) != 0) {
      e = memo_set | uint64_t(uint16_t(ch.cs)) << 24 | uint64_t(n) << 16 | uint64_t(ch.ch[0]) |
          (n > 1 ? uint64_t(ch.ch[1]) << 8 : 0);
    }
    uint64_t *page = __atomic_load_n(&pages[code >> 8], __ATOMIC_ACQUIRE);
    if (!page) {
      uint64_t *fresh = static_cast<uint64_t *>(calloc(256, sizeof(uint64_t)));
      if (!fresh) return;
      uint64_t *expected = nullptr;
      if (__atomic_compare_exchange_n(&pages[code >> 8], &expected, fresh, false, __ATOMIC_ACQ_REL,
                                      __ATOMIC_ACQUIRE)) {
        page = fresh;
      } else {
        free(fresh);
        page = expected;
      }
    }
    __atomic_store_n(&page[code & 0xFF], e, __ATOMIC_RELAXED);
  }
};
template <int Form, bool EightBit>
uint64_t *jp_memo<Form, EightBit>::pages[256];

// Straight from the UTF-8 input, the characters the converter's state
// writes as they are: ASCII while G0 holds ASCII, and characters of the
// set in G0 known to the memo. Stops before anything else (malformed
// bytes, a character needing a designation, a full output) and leaves the
// parser where next_char would, having read the characters it wrote.
template <int Form, bool EightBit>
TESSEL_INLINE void jp_fast_run(const ef_iso2022_conv *c, out_buffer &out, ef_parser *p) {
  if (p->at_end) return;
  const unsigned char *s = p->cur;
  uint32_t rem = p->remaining;
  const uint32_t start = rem;
  unsigned char *o = out.dst + out.filled;
  unsigned char *const end = out.dst + out.size;
  const int32_t g0 = c->g0;
  const bool ascii = g0 == US_ASCII;
  uint32_t last = 0;
  while (rem != 0) {
    unsigned b0 = s[0];
    if (b0 < 0x80) {
      if (!ascii || o == end) break;
      *o++ = static_cast<unsigned char>(b0);
      s++;
      rem--;
      last = 1;
      continue;
    }
    uint32_t code, n;
    if ((b0 & 0xE0) == 0xC0) {
      if (rem < 2 || (s[1] & 0xC0) != 0x80) break;
      code = ((b0 & 0x1Fu) << 6) | (s[1] & 0x3Fu);
      if (code <= 0x7F) break;
      n = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      if (rem < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80) break;
      code = ((b0 & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
      if (code <= 0x7FF || (code & 0xF800) == 0xD800) break;
      n = 3;
    } else {
      break;
    }
    const uint64_t e = jp_memo<Form, EightBit>::get(code);
    if (!(e & memo_set) || static_cast<int32_t>((e >> 24) & 0xFFFF) != g0) break;
    const unsigned len = (e >> 16) & 0xFF;
    if (static_cast<size_t>(end - o) < len) break;
    o[0] = static_cast<unsigned char>(e);
    if (len > 1) o[1] = static_cast<unsigned char>(e >> 8);
    o += len;
    s += n;
    rem -= n;
    last = n;
  }
  if (rem != start) {
    out.filled = static_cast<size_t>(o - out.dst);
    p->cur = s;
    p->remaining = rem;
    p->mark_remaining = rem + last;
    if (rem == 0) p->at_end = 1;
  }
}

template <int Form, bool EightBit, typename Next>
size_t jp_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser, Next next) {
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  out_buffer out{dst, dst_size};
  ef_char ch;
  constexpr bool from_utf8 = std::is_same_v<Next, next_from_utf8>;
  for (;;) {
    if constexpr (from_utf8) jp_fast_run<Form, EightBit>(c, out, parser);
    if (!next(parser, &ch)) break;
    // The code point of a BMP character from UTF-8, for the memo.
    uint32_t memo_code = 0;
    if constexpr (from_utf8) {
      if (ch.cs == ISO10646_UCS4) memo_code = ucs4_of(ch);
      if (memo_code >= 0x10000) memo_code = 0;
    }
    ascii_from_ucs4(&ch);
    if (EightBit) {
      single_shifts_as_ucs4(&ch);
    } else {
      c1_as_ucs4(&ch);
    }
    map_ucs4_by_list(&ch, Form == 3 ? pref_list::japanese_jisx0213 : pref_list::japanese_jisx0208);
    remap_to_iso2022(&ch);

    if (ch.cs == SJIS_IBM_EXT) {
      if (!map_via(&ch, JISX0208_1983)) map_via(&ch, JISX0212_1990);
    } else if (ch.cs == JISX0208_NEC_EXT || ch.cs == JISX0208_NECIBM_EXT) {
      if (Form == 3) {
        if (!map_via(&ch, JISX0213_2000_1)) map_via(&ch, JISX0213_2000_2);
      } else {
        ch.cs = JISC6226_1978;  // written under ESC $ @ with the same bytes
      }
    }
    if (Form == 3) {
      if (ch.cs == JISX0208_1983) ch.cs = JISX0213_2000_1;
      if (ch.cs == JISX0212_1990) jisx0212_as_jisx0213(&ch);
    } else if (ch.cs == JISX0213_2000_1 && !jisx0213_1_as_jisx0208(&ch, true) && Form == 2) {
      // The other sets ISO-2022-JP-2 writes.
      if (!map_via(&ch, KSC5601_1987) && !map_via(&ch, GB2312_80) && !map_via(&ch, ISO8859_1_R))
        map_via(&ch, ISO8859_7_R);
    } else if (ch.cs == JISX0213_2000_2) {
      map_via(&ch, JISX0212_1990);
    }

    if (from_utf8 && memo_code && jp_memo<Form, EightBit>::get(memo_code) == 0)
      jp_memo<Form, EightBit>::put(memo_code, ch);

    if (EightBit && ch.cs == JISX0201_KATA) {
      if (!out.fits(1)) return stop(out, parser);
      out.put(ch.ch[0] | 0x80);
      continue;
    }

    unsigned n = ef_charset_char_len(ch.cs);
    if (n > 2) n = 2;
    if (ch.cs == c->g0) {
      if (!out.fits(n)) return stop(out, parser);
      out.put7(ch, n);
      continue;
    }

    unsigned char esc[8];
    size_t esc_len = jp_designation(ch.cs, Form, esc);
    if (esc_len) {
      if (!out.fits(esc_len + n)) return stop(out, parser);
      out.put(esc, esc_len);
      out.put7(ch, n);
      c->g0 = ch.cs;
      continue;
    }

    if (Form >= 2 && (ch.cs == ISO8859_1_R || ch.cs == ISO8859_7_R)) {
      bool designate = c->g2 != ch.cs;
      if (!out.fits((designate ? 3 : 0) + 3)) return stop(out, parser);
      if (designate) {
        out.put(0x1B);
        out.put('.');
        out.put(ch.cs == ISO8859_1_R ? 'A' : 'F');
        c->g2 = ch.cs;
      }
      out.put(0x1B);
      out.put('N');
      out.put(ch.ch[0] & 0x7F);
      continue;
    }

    if (!pass_illegal(conv, out, ch, parser)) return out.filled;
  }
  return out.filled;
}

template <int Form, bool EightBit>
size_t jp_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return with_reader(parser, [&](auto next) { return jp_convert_with<Form, EightBit>(conv, dst, dst_size, parser, next); });
}

}  // namespace

bool iso2022jp_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  if (conv->convert != jp_convert<1, true> && conv->convert != jp_convert<1, false> &&
      conv->convert != jp_convert<2, false> && conv->convert != jp_convert<3, false>) {
    return false;
  }
  // G0 back to ASCII; a G2 designation needs no undoing (ESC N calls it
  // for one character only).
  *len = reinterpret_cast<ef_iso2022_conv *>(conv)->g0 == US_ASCII ? 0 : jp_designation(US_ASCII, 1, seq);
  return true;
}

}  // namespace tessel

using tessel::iso2022_conv_initial;

EF_EXPORT ef_conv *ef_iso2022jp_8_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      iso2022_conv_initial{US_ASCII, JISX0201_KATA, CS_UNKNOWN, CS_UNKNOWN, 0, 1},
      tessel::jp_convert<1, true>>();
}

EF_EXPORT ef_conv *ef_iso2022jp_7_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN, 0, -1},
      tessel::jp_convert<1, false>>();
}

EF_EXPORT ef_conv *ef_iso2022jp2_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN, 0, -1},
      tessel::jp_convert<2, false>>();
}

EF_EXPORT ef_conv *ef_iso2022jp3_conv_new(void) {
  return tessel::iso2022_conv_new_as<
      iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN, CS_UNKNOWN, 0, -1},
      tessel::jp_convert<3, false>>();
}

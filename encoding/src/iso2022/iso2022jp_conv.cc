// ISO-2022-JP converters: the 8-bit form (kana in GR), the 7-bit form,
// ISO-2022-JP-2 (with Chinese, Korean and the G2 Latin sets) and
// ISO-2022-JP-3 (JIS X 0213). G0 is tracked in g0, G2 in g2.
#include <tessel/ef_iso2022jp_conv.h>

#include "core/conv_finish_internal.h"
#include "core/stateful_conv.h"
#include "iso2022/iso2022_conv_internal.h"
#include "map/jisx0213_pair_codes.h"

namespace tessel {
namespace {

// The designation escapes and the forms (bit 1 << form) that write each.
struct jp_escape {
  int32_t cs;
  unsigned forms;
  const char *seq;
};
constexpr unsigned kAllForms = 2 | 4 | 8, kForms1And2 = 2 | 4;
constexpr jp_escape kJpEscapes[] = {
    {US_ASCII, kAllForms, "\x1B(B"},
    {JISX0201_KATA, kForms1And2, "\x1B(I"},
    {JISX0201_ROMAN, kForms1And2, "\x1B(J"},
    {JISC6226_1978, kForms1And2, "\x1B$@"},
    {JISX0208_1983, kAllForms, "\x1B$B"},
    {GB2312_80, 4, "\x1B$A"},
    {KSC5601_1987, 4, "\x1B$(C"},
    {JISX0212_1990, kForms1And2, "\x1B$(D"},  // no JIS X 0213 reader takes it
    {JISX0213_2000_1, 8, "\x1B$(O"},
    {JISX0213_2000_2, 8, "\x1B$(P"},
};

// The designation escape of cs in the given form (1, 2 or 3), or 0 bytes
// when the form has none.
size_t jp_designation(int32_t cs, int form, unsigned char *esc) {
  for (const jp_escape &e : kJpEscapes) {
    if (e.cs != cs) continue;
    if (!(e.forms & (1u << form))) return 0;
    size_t n = 0;
    for (; e.seq[n]; n++) esc[n] = static_cast<unsigned char>(e.seq[n]);
    return n;
  }
  return 0;
}

// The ISO-2022-JP forms: Form 1 (with EightBit, JIS X 0201 katakana in
// GR), 2 or 3.
template <int Form, bool EightBit>
struct jp_codec : stateful_codec<ef_iso2022_conv, true> {
  using stateful_codec::stateful_codec;

  TESSEL_INLINE bool map(ef_char &ch) {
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
    return true;
  }

  static unsigned width(const ef_char &ch) {
    unsigned n = ef_charset_char_len(ch.cs);
    return n > 2 ? 2 : n;
  }

  // Designates cs into G0 (esc_len bytes of its escape in esc).
  void designate(out_buffer &out, int32_t cs, const unsigned char *esc, size_t esc_len) {
    out.put(esc, esc_len);
    c->g0 = cs;
  }

  template <typename Next>
  TESSEL_INLINE encoded put(ef_char &ch, out_buffer &out, ef_parser *parser, Next next) {
    if (EightBit && ch.cs == JISX0201_KATA) return put_byte(out, ch.ch[0] | 0x80);
    unsigned n = width(ch);
    unsigned char esc[8];
    size_t esc_len = 0;
    if (ch.cs != c->g0) {
      esc_len = jp_designation(ch.cs, Form, esc);
      if (!esc_len) {
        if (Form >= 2 && (ch.cs == ISO8859_1_R || ch.cs == ISO8859_7_R)) {
          const unsigned char g2[] = {0x1B, '.',
                                      static_cast<unsigned char>(ch.cs == ISO8859_1_R ? 'A' : 'F')};
          return put_single_shift2(c, ch, out, g2, 3, 1);
        }
        return encoded::not_held;
      }
    }
    if (!out.fits(esc_len + n)) return encoded::no_room;
    if (esc_len) designate(out, ch.cs, esc, esc_len);
    if (Form == 3 && ch.cs == JISX0213_2000_1) jisx0213_take_mark(&ch, parser, next);
    out.put7(ch, n);
    return encoded::done;
  }

  // G0 back to ASCII; a G2 designation needs no undoing (ESC N calls it
  // for one character only).
  void close(out_buffer &out) {
    unsigned char esc[8];
    if (c->g0 != US_ASCII) designate(out, US_ASCII, esc, jp_designation(US_ASCII, Form, esc));
  }

  run_state run() const { return {c->g0, c->g0 == US_ASCII, 0x80, 0x80}; }

  // Written as its bytes while its set is in G0: a set with a designation
  // (JIS X 0201 katakana of the 8-bit form goes to GR). A base letter of a
  // JIS X 0213 pair takes the general step, which looks at the character
  // after it.
  static run_entry entry(const ef_char &ch) {
    unsigned char esc[8];
    unsigned n = width(ch);
    bool plain = ch.size >= n && !(EightBit && ch.cs == JISX0201_KATA) &&
                 jp_designation(ch.cs, Form, esc) != 0 &&
                 !(Form == 3 && ch.cs == JISX0213_2000_1 &&
                   jisx0213_pair_base((unsigned(ch.ch[0]) << 8) | ch.ch[1]));
    return {plain ? ch.cs : run_none, n, ch.ch[0], ch.ch[1]};
  }
};

}  // namespace

bool iso2022jp_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  return stateful_closing<jp_codec<1, true>>(conv, seq, len) ||
         stateful_closing<jp_codec<1, false>>(conv, seq, len) ||
         stateful_closing<jp_codec<2, false>>(conv, seq, len) ||
         stateful_closing<jp_codec<3, false>>(conv, seq, len);
}

}  // namespace tessel

namespace tessel {
namespace {

template <int Form, bool EightBit, int32_t G1 = CS_UNKNOWN, int GR = -1>
ef_conv *jp_conv_new(ombu::mem_site site = ombu::mem_site::here()) {
  return stateful_conv_new<
      jp_codec<Form, EightBit>,
      iso2022_conv_init_as<iso2022_conv_initial{US_ASCII, G1, CS_UNKNOWN, CS_UNKNOWN, 0, GR}>>(
      site);
}

}  // namespace
}  // namespace tessel

EF_EXPORT ef_conv *ef_iso2022jp_8_conv_new(void) {
  return tessel::jp_conv_new<1, true, JISX0201_KATA, 1>();
}

EF_EXPORT ef_conv *ef_iso2022jp_7_conv_new(void) { return tessel::jp_conv_new<1, false>(); }

EF_EXPORT ef_conv *ef_iso2022jp2_conv_new(void) { return tessel::jp_conv_new<2, false>(); }

EF_EXPORT ef_conv *ef_iso2022jp3_conv_new(void) { return tessel::jp_conv_new<3, false>(); }

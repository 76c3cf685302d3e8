// ISO-2022-JP converters: the 8-bit form (kana in GR), the 7-bit form,
// ISO-2022-JP-2 (with Chinese, Korean and the G2 Latin sets) and
// ISO-2022-JP-3 (JIS X 0213). G0 is tracked in g0, G2 in g2.
#include <type_traits>

#include <tessel/ef_iso2022jp_conv.h>

#include "core/conv_finish_internal.h"
#include "iso2022/iso2022_conv_internal.h"
#include "bulk/utf8_to_stateful.h"
#include "map/jisx0213_pair_codes.h"

namespace tessel {
namespace {

// The designation escape of cs in the given form (1, 2 or 3), or 0 bytes
// when the form has none.
size_t jp_designation(int32_t cs, int form, unsigned char *esc) {
  const char *seq = nullptr;
  switch (cs) {
    case US_ASCII:
      seq = "\x1B(B";
      break;
    case JISX0201_KATA:
      if (form != 3) seq = "\x1B(I";
      break;
    case JISX0201_ROMAN:
      if (form != 3) seq = "\x1B(J";
      break;
    case JISC6226_1978:
      if (form != 3) seq = "\x1B$@";
      break;
    case JISX0208_1983:
      seq = "\x1B$B";
      break;
    case GB2312_80:
      if (form == 2) seq = "\x1B$A";
      break;
    case KSC5601_1987:
      if (form == 2) seq = "\x1B$(C";
      break;
    case JISX0212_1990:
      if (form != 3) seq = "\x1B$(D";
      break;  // no JIS X 0213 reader takes it
    case JISX0213_2000_1:
      if (form == 3) seq = "\x1B$(O";
      break;
    case JISX0213_2000_2:
      if (form == 3) seq = "\x1B$(P";
      break;
    default:
      break;
  }
  if (!seq) return 0;
  size_t n = 0;
  for (; seq[n]; n++) esc[n] = static_cast<unsigned char>(seq[n]);
  return n;
}

// The memo of one form's runs (see utf8_to_stateful.h).
template <int Form, bool EightBit>
struct jp_runs {};

template <int Form, bool EightBit, typename Next>
size_t jp_convert_with(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser,
                       Next next) {
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  out_buffer out{dst, dst_size};
  ef_char ch;
  using memo = run_memo<jp_runs<Form, EightBit>>;
  constexpr bool from_utf8 = std::is_same_v<Next, next_from_utf8>;
  for (;;) {
    if constexpr (from_utf8)
      stateful_run<memo>({c->g0, c->g0 == US_ASCII, 0x80, 0x80}, out, parser);
    if (!next(parser, &ch)) break;
    const uint32_t memo_code = from_utf8 ? run_code(ch) : 0;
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

    if (memo_code && memo::get(memo_code) == 0) {
      // Written as its bytes while its set is in G0: a set with a
      // designation (JIS X 0201 katakana of the 8-bit form goes to GR).
      unsigned char esc[8];
      unsigned n = ef_charset_char_len(ch.cs);
      if (n > 2) n = 2;
      // A base letter of a JIS X 0213 pair takes the general step, which
      // looks at the character after it.
      bool plain = ch.size >= n && !(EightBit && ch.cs == JISX0201_KATA) &&
                   jp_designation(ch.cs, Form, esc) != 0 &&
                   !(Form == 3 && ch.cs == JISX0213_2000_1 &&
                     jisx0213_pair_base((unsigned(ch.ch[0]) << 8) | ch.ch[1]));
      memo::put(memo_code, plain ? ch.cs : run_none, n, ch.ch[0], ch.ch[1]);
    }

    if (EightBit && ch.cs == JISX0201_KATA) {
      if (!out.fits(1)) return stop(out, parser);
      out.put(ch.ch[0] | 0x80);
      continue;
    }

    unsigned n = ef_charset_char_len(ch.cs);
    if (n > 2) n = 2;
    if (ch.cs == c->g0) {
      if (!out.fits(n)) return stop(out, parser);
      if (Form == 3 && ch.cs == JISX0213_2000_1) jisx0213_take_mark(&ch, parser, next);
      out.put7(ch, n);
      continue;
    }

    unsigned char esc[8];
    size_t esc_len = jp_designation(ch.cs, Form, esc);
    if (esc_len) {
      if (!out.fits(esc_len + n)) return stop(out, parser);
      if (Form == 3 && ch.cs == JISX0213_2000_1) jisx0213_take_mark(&ch, parser, next);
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
  return with_reader(parser, [&](auto next) {
    return jp_convert_with<Form, EightBit>(conv, dst, dst_size, parser, next);
  });
}

}  // namespace

bool iso2022jp_closing(ef_conv *conv, unsigned char *seq, size_t *len) {
  if (conv->convert != jp_convert<1, true> && conv->convert != jp_convert<1, false> &&
      conv->convert != jp_convert<2, false> && conv->convert != jp_convert<3, false>) {
    return false;
  }
  // G0 back to ASCII; a G2 designation needs no undoing (ESC N calls it
  // for one character only).
  *len = reinterpret_cast<ef_iso2022_conv *>(conv)->g0 == US_ASCII
             ? 0
             : jp_designation(US_ASCII, 1, seq);
  return true;
}

}  // namespace tessel

using tessel::iso2022_conv_initial;

EF_EXPORT ef_conv *ef_iso2022jp_8_conv_new(void) {
  return tessel::iso2022_conv_new_as<iso2022_conv_initial{US_ASCII, JISX0201_KATA, CS_UNKNOWN,
                                                          CS_UNKNOWN, 0, 1},
                                     tessel::jp_convert<1, true>>();
}

EF_EXPORT ef_conv *ef_iso2022jp_7_conv_new(void) {
  return tessel::iso2022_conv_new_as<iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN,
                                                          CS_UNKNOWN, 0, -1},
                                     tessel::jp_convert<1, false>>();
}

EF_EXPORT ef_conv *ef_iso2022jp2_conv_new(void) {
  return tessel::iso2022_conv_new_as<iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN,
                                                          CS_UNKNOWN, 0, -1},
                                     tessel::jp_convert<2, false>>();
}

EF_EXPORT ef_conv *ef_iso2022jp3_conv_new(void) {
  return tessel::iso2022_conv_new_as<iso2022_conv_initial{US_ASCII, CS_UNKNOWN, CS_UNKNOWN,
                                                          CS_UNKNOWN, 0, -1},
                                     tessel::jp_convert<3, false>>();
}

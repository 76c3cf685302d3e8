// Shift_JIS (JIS X 0208 with the NEC and IBM extension rows) and
// Shift_JISX0213: parsers and converters.
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>

#include "bulk/utf_to_legacy.h"
#include "bulk/recognised_parsers.h"
#include "map/jisx0213_pair_codes.h"
#include "mbcs/mbcs_internal.h"
#include "mbcs/sjis_step.h"

namespace tessel {
namespace {

template <bool X0213>
int sjis_next_char(ef_parser *p, ef_char *ch) {
  return step_next_char(p, ch, sjis_step<X0213, step_char>);
}

// Shift_JISX0213 reads a pair code as its base letter and its mark.
struct sjisx0213_parser {
  ef_parser base;
  jisx0213_pending pair;
};

int sjisx0213_next_char(ef_parser *p, ef_char *ch) {
  auto *q = reinterpret_cast<sjisx0213_parser *>(p);
  if (jisx0213_mark_due(q->pair, p)) {
    parser_mark(p);
    return jisx0213_deliver_mark(q->pair, p, ch);
  }
  if (!sjis_next_char<true>(p, ch)) return 0;
  if (ch->cs == JISX0213_2000_1) jisx0213_split_pair(q->pair, p, ch);
  return 1;
}

void sjisx0213_init(ef_parser *p) {
  ef_parser_init(p);
  reinterpret_cast<sjisx0213_parser *>(p)->pair.at = nullptr;
}

void sjisx0213_set_input(ef_parser *p, const unsigned char *bytes, size_t len) {
  jisx0213_new_input(reinterpret_cast<sjisx0213_parser *>(p)->pair, bytes, len);
  parser_set_input(p, bytes, len);
}

// The trail byte of both annexes for a row's parity.
unsigned jis_trail(unsigned row, unsigned cell, bool x0213) {
  if (row & 1) {
    if (x0213) return cell <= 0x5F ? cell + 0x1F : cell + 0x20;
    unsigned t = cell + 0x1F;
    return t >= 0x7F ? t + 1 : t;
  }
  return cell + 0x7E;
}

void put_jisx0208(out_buffer &out, const ef_char &ch) {
  unsigned row = ch.ch[0], cell = ch.ch[1];
  unsigned lead = (row - 0x21) / 2 + 0x81;
  if (lead >= 0xA0) lead += 0x40;
  out.put(static_cast<unsigned char>(lead));
  out.put(static_cast<unsigned char>(jis_trail(row, cell, false)));
}

// The single bytes both forms write: ASCII and JIS X 0201 Roman as
// themselves, JIS X 0201 Katakana at 0xA1..0xDF; not_held for other sets.
TESSEL_INLINE encoded sjis_put_single(const ef_char &ch, out_buffer &out) {
  if (ch.cs == US_ASCII || ch.cs == JISX0201_ROMAN) return put_byte(out, ch.ch[0]);
  if (ch.cs == JISX0201_KATA) return put_byte(out, ch.ch[0] | 0x80);
  return encoded::not_held;
}

// One character of Shift_JIS (JIS X 0208 with the NEC and IBM rows).
TESSEL_INLINE encoded sjis_encode_one(ef_char &ch, out_buffer &out) {
  if (ch.size == 0) return encoded::done;  // the empty character of Shift_JISX0213 leads 0xFD..0xFF
  ascii_from_ucs4(&ch);
  c1_as_ucs4(&ch);
  map_ucs4_by_list(&ch, pref_list::japanese_jisx0208);
  if (ch.cs == JISC6226_1978) ch.cs = JISX0208_1983;
  if (ch.cs == JISX0213_2000_1) jisx0213_1_as_jisx0208(&ch, false);
  // What JIS X 0208 does not hold may be in the NEC and IBM rows.
  if (ch.cs == JISX0212_1990 || ch.cs == JISX0213_2000_1 || ch.cs == JISX0213_2000_2 ||
      ch.cs == ISO10646_UCS4) {
    if (!map_via(&ch, JISX0208_NEC_EXT) && !map_via(&ch, JISX0208_NECIBM_EXT))
      map_via(&ch, SJIS_IBM_EXT);
  }
  if (ch.cs == JISX0208_1983 || ch.cs == JISX0208_NEC_EXT || ch.cs == JISX0208_NECIBM_EXT) {
    if (!out.fits(2)) return encoded::no_room;
    put_jisx0208(out, ch);
    return encoded::done;
  }
  if (ch.cs == SJIS_IBM_EXT) return put_bytes(out, ch.ch, 2);
  return sjis_put_single(ch, out);
}

// JIS X 0213 annex 1, plane 2: the lead of a row, or 0 for rows that
// have no Shift_JIS form.
unsigned plane2_lead(unsigned row) {
  unsigned r = row - 0x20;
  if (r == 1 || r == 3 || r == 4 || r == 5 || r == 8 || (r >= 12 && r <= 15))
    return (row + 0x1BF) / 2 - 3 * ((row - 0x20) / 8);
  if (r >= 78 && r <= 94) return (row + 0x17B) / 2;
  return 0;
}

// One character of Shift_JISX0213; the parser is read on for the mark of
// a pair.
TESSEL_INLINE encoded sjisx0213_encode_one(ef_char &ch, out_buffer &out, ef_parser *parser) {
  if (ch.size == 0) return encoded::done;  // the empty character of Shift_JISX0213 leads 0xFD..0xFF
  ascii_from_ucs4(&ch);
  c1_as_ucs4(&ch);
  map_ucs4_by_list(&ch, pref_list::japanese_jisx0213);
  if (ch.cs == JISC6226_1978 || ch.cs == JISX0208_1983) ch.cs = JISX0213_2000_1;
  if (ch.cs == JISX0208_NEC_EXT || ch.cs == JISX0208_NECIBM_EXT || ch.cs == SJIS_IBM_EXT) {
    if (!map_via(&ch, JISX0213_2000_2)) map_via(&ch, JISX0213_2000_1);
  } else if (ch.cs == JISX0212_1990) {
    jisx0212_as_jisx0213(&ch);
  }
  if (ch.cs == JISX0213_2000_1) {
    if (!out.fits(2)) return encoded::no_room;
    jisx0213_take_mark(&ch, parser, ef_parser_next_char);
    unsigned row = ch.ch[0], cell = ch.ch[1];
    out.put(static_cast<unsigned char>(row <= 0x5E ? (row + 0xE1) / 2 : (row + 0x161) / 2));
    out.put(static_cast<unsigned char>(jis_trail(row, cell, true)));
    return encoded::done;
  }
  if (ch.cs == JISX0213_2000_2) {
    unsigned row = ch.ch[0], cell = ch.ch[1];
    unsigned lead = plane2_lead(row);
    if (lead == 0) return encoded::not_held;  // a row without a Shift_JIS form
    if (!out.fits(2)) return encoded::no_room;
    out.put(static_cast<unsigned char>(lead));
    out.put(static_cast<unsigned char>(jis_trail(row, cell, true)));
    return encoded::done;
  }
  return sjis_put_single(ch, out);
}

size_t sjisx0213_convert(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return convert_chars(
      conv, dst, dst_size, parser, next_any{},
      [parser](ef_char &ch, out_buffer &out) { return sjisx0213_encode_one(ch, out, parser); });
}

}  // namespace

bool sjisx0213_mark_due(const ef_parser *p) {
  return jisx0213_mark_due(reinterpret_cast<const sjisx0213_parser *>(p)->pair, p);
}

}  // namespace tessel

using namespace tessel;

EF_EXPORT ef_parser *ef_sjis_parser_new(void) {
  return mbcs_parser_new<ef_parser, parser_kind::sjis, sjis_next_char<false>>();
}
EF_EXPORT ef_parser *ef_sjisx0213_parser_new(void) {
  ef_parser *p = mbcs_parser_new<sjisx0213_parser, parser_kind::sjisx0213, sjisx0213_next_char,
                                 sjisx0213_init>();
  if (p) p->set_input = sjisx0213_set_input;
  return p;
}
EF_EXPORT ef_conv *ef_sjis_conv_new(void) {
  return conv_new<ef_conv,
                  encode_fused<convert_by<sjis_encode_one>, ef_sjis_conv_new, same_state_none>>();
}
EF_EXPORT ef_conv *ef_sjisx0213_conv_new(void) {
  return conv_new<ef_conv,
                  encode_fused<sjisx0213_convert, ef_sjisx0213_conv_new, same_state_none, true>>();
}

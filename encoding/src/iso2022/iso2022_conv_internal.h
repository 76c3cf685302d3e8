// Pieces the ISO 2022 family's converters share inside libtessel: the
// initial slot configuration, an output cursor that never writes past its
// capacity, the illegal-character step and the common preparation.
#ifndef TESSEL_ISO2022_CONV_INTERNAL_H
#define TESSEL_ISO2022_CONV_INTERNAL_H

#include <stdint.h>
#include <stdlib.h>

#include <tessel/ef_iso2022_conv.h>

#include "core/parser_base.h"
#include "map/ucs4_map_internal.h"
#include "unicode/utf_decode.h"

namespace tessel {

// Initial designations; gl/gr name a slot 0..3, or -1 for nothing invoked.
struct iso2022_conv_initial {
  int32_t g0, g1, g2, g3;
  int gl, gr;
};

void iso2022_conv_reset(ef_iso2022_conv *c, const iso2022_conv_initial &init);

inline int32_t *conv_slot(ef_iso2022_conv *c, int index) {
  switch (index) {
    case 0:
      return &c->g0;
    case 1:
      return &c->g1;
    case 2:
      return &c->g2;
    default:
      return &c->g3;
  }
}

template <iso2022_conv_initial Init>
void iso2022_conv_init_as(ef_conv *conv) {
  iso2022_conv_reset(reinterpret_cast<ef_iso2022_conv *>(conv), Init);
}

void iso2022_conv_destroy(ef_conv *conv);

using convert_fn = size_t (*)(ef_conv *, unsigned char *, size_t, ef_parser *);

// A heap converter of type T (ef_iso2022_conv or a record starting with
// it) in the given configuration; null when memory runs out.
template <iso2022_conv_initial Init, convert_fn Convert, typename T = ef_iso2022_conv,
          void (*InitFn)(ef_conv *) = iso2022_conv_init_as<Init>>
ef_conv *iso2022_conv_new_as(ombu::mem_site site = ombu::mem_site::here()) {
  T *obj = alloc_object<T>(site);
  if (!obj) return nullptr;
  ef_conv *conv = reinterpret_cast<ef_conv *>(obj);
  conv->init = InitFn;
  conv->destroy = iso2022_conv_destroy;
  conv->convert = Convert;
  conv->illegal_char = nullptr;
  InitFn(conv);
  return conv;
}

// Readers of the next character, with ef_parser_next_char's skipping: the
// general one through the parser's next_char, and one for this library's
// UTF-8 parser that decodes inline (same characters, property included).
struct next_general {
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return parser_next_char_skipping(p, ch,
                                     [](ef_parser *q, ef_char *c) { return q->next_char(q, c); });
  }
};
struct next_from_utf8 {
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return parser_next_char_skipping(
        p, ch, [](ef_parser *q, ef_char *c) { return utf8_decode<true>(q, c); });
  }
};

// Runs body(next) with the reader that suits the parser.
template <typename Body>
TESSEL_INLINE size_t with_reader(ef_parser *parser, Body body) {
  if (parser->next_char == utf8_next_char) return body(next_from_utf8{});
  return body(next_general{});
}

// The caller's output buffer.
struct out_buffer {
  unsigned char *dst;
  size_t size;
  size_t filled = 0;

  size_t room() const { return size - filled; }
  bool fits(size_t n) const { return n <= size - filled; }
  void put(unsigned char b) { dst[filled++] = b; }
  void put(const unsigned char *bytes, size_t n) {
    for (size_t i = 0; i < n; i++) dst[filled++] = bytes[i];
  }
  // The first n code bytes of a character as stored, or with bit 7 set.
  void put7(const ef_char &ch, unsigned n) { put(ch.ch, n); }
  void put_gr(const ef_char &ch, unsigned n) {
    for (unsigned i = 0; i < n; i++) dst[filled++] = ch.ch[i] | 0x80;
  }
};

// What converting one character again, as UCS-4, came to.
enum class retry_result { written, no_room, unwritable };

// Runs conv's convert on the single character u, into the free part of out;
// the illegal_char hook is not called meanwhile.
retry_result convert_one_as(ef_conv *conv, out_buffer &out, const ef_char &u);

// The hook set while convert_one_as runs: writes nothing.
size_t swallow_illegal(ef_conv *conv, unsigned char *dst, size_t size, int *is_full,
                       const ef_char *ch);

// A character the encoding cannot hold under its set. It may still hold the
// character under another one (Greek from JIS X 0208 for EUC-KR, e-acute
// from ISO 8859-2 for ISO 8859-1, any kanji for GB 18030): it is taken
// through UCS-4 and converted once more. Only when that writes nothing
// either is it handed, as it came, to the illegal_char hook, or dropped
// when there is none. Returns false when the output needs more room; the
// parser has then been rewound to the character.
inline bool pass_illegal(ef_conv *conv, out_buffer &out, const ef_char &ch, ef_parser *parser) {
  ef_char u;
  if (ch.cs != ISO10646_UCS4 && conv->illegal_char != swallow_illegal && ef_map_to_ucs4(&u, &ch) &&
      u.cs == ISO10646_UCS4) {
    switch (convert_one_as(conv, out, u)) {
      case retry_result::written:
        return true;
      case retry_result::no_room:
        parser_full_reset(parser);
        return false;
      case retry_result::unwritable:
        break;
    }
  }
  if (!conv->illegal_char) return true;
  int full = 0;
  size_t n = conv->illegal_char(conv, out.dst + out.filled, out.room(), &full, &ch);
  if (full) {
    parser_full_reset(parser);
    return false;
  }
  out.filled += n < out.room() ? n : out.room();
  return true;
}

// The output does not fit: give the character back and stop.
inline size_t stop(out_buffer &out, ef_parser *parser) {
  parser_full_reset(parser);
  return out.filled;
}

inline uint32_t ucs4_of(const ef_char &ch) { return ef_bytes_to_int(ch.ch, ch.size); }

// A UCS-4 character below U+0080 is ASCII: written as its byte rather than
// looked up (no preference list holds the control characters, so a newline
// would otherwise reach illegal_char and be lost).
inline void ascii_from_ucs4(ef_char *ch) {
  if (ch->cs != ISO10646_UCS4) return;
  uint32_t code = ucs4_of(*ch);
  if (code >= 0x80) return;
  ch->ch[0] = static_cast<unsigned char>(code);
  ch->size = 1;
  ch->property = 0;
  ch->cs = US_ASCII;
}

// C1 controls come from the ISO 2022 parsers as US-ASCII characters with
// the bytes 0x80..0x9F (and the GBK and UHC parsers' single byte 0x80 so
// too). An encoding whose bytes there are lead bytes or letters, or which
// is 7-bit, would make the byte into another character or swallow the next
// one with it: there the control is taken as its code point, which the
// converter writes in its own form or hands to illegal_char. Bytes from
// `first` up are taken so.
inline void c1_as_ucs4(ef_char *ch, unsigned first = 0x80) {
  if (ch->cs != US_ASCII || ch->ch[0] < first || ch->ch[0] < 0x80) return;
  uint32_t code = ch->ch[0];
  ef_int_to_bytes(ch->ch, 4, code);
  ch->size = 4;
  ch->property = 0;
  ch->cs = ISO10646_UCS4;
}

// The EUC forms read the C1 bytes other than SS2 and SS3 as controls
// (U+0080..U+009F): a UCS-4 C1 control becomes that byte again (US-ASCII,
// as their parsers deliver it). U+008E and U+008F are left alone.
inline void c1_from_ucs4(ef_char *ch) {
  if (ch->cs != ISO10646_UCS4) return;
  uint32_t code = ucs4_of(*ch);
  if (code < 0x80 || code > 0x9F || code == 0x8E || code == 0x8F) return;
  ch->ch[0] = static_cast<unsigned char>(code);
  ch->size = 1;
  ch->property = 0;
  ch->cs = US_ASCII;
}

// The same for SS2 and SS3 only, in encodings read with the ISO 2022
// engine, whose other C1 bytes are controls but whose 0x8E and 0x8F shift
// the next character into G2 or G3.
inline void single_shifts_as_ucs4(ef_char *ch) {
  if (ch->cs == US_ASCII && (ch->ch[0] == 0x8E || ch->ch[0] == 0x8F)) c1_as_ucs4(ch);
}

// A UCS-4 character to the first set of the list that holds it; unchanged
// when none does.
inline void map_ucs4_by_list(ef_char *ch, pref_list list) {
  if (ch->cs != ISO10646_UCS4) return;
  ef_char mapped;
  if (map_ucs4_to_list(&mapped, ucs4_of(*ch), list)) *ch = mapped;
}

// The same, telling whether the list held the character.
inline bool map_ucs4_by_list_ok(ef_char *ch, pref_list list) {
  ef_char mapped;
  if (ch->cs != ISO10646_UCS4 || !map_ucs4_to_list(&mapped, ucs4_of(*ch), list)) return false;
  *ch = mapped;
  return true;
}

// Maps ch through UCS-4 to cs; unchanged when that fails.
inline bool map_via(ef_char *ch, ef_charset cs) {
  ef_char mapped;
  if (!ef_map_via_ucs(&mapped, ch, cs)) return false;
  *ch = mapped;
  return true;
}

inline bool is_iso2022_cs(int cs) { return (cs & 0xFF) <= 0x9F; }

// A JIS X 0213 plane-1 character for an encoding that writes JIS X 0208:
// taken as the JIS X 0208 character of the same code where JIS X 0208
// assigns that code (plane 1 holds JIS X 0208 at its codes); otherwise
// mapped through UCS-4 to JIS X 0208 or, with_0212, JIS X 0212. False
// (character unchanged) when neither holds it.
inline bool jisx0213_1_as_jisx0208(ef_char *ch, bool with_0212) {
  ef_char same = *ch, u;
  same.cs = JISX0208_1983;
  if (ef_map_to_ucs4(&u, &same)) {
    *ch = same;
    return true;
  }
  return map_via(ch, JISX0208_1983) || (with_0212 && map_via(ch, JISX0212_1990));
}

// A JIS X 0212 character for an encoding that writes JIS X 0213: plane 1
// first, then plane 2; false (unchanged) when neither holds it.
inline bool jisx0212_as_jisx0213(ef_char *ch) {
  return map_via(ch, JISX0213_2000_1) || map_via(ch, JISX0213_2000_2);
}

// The ISO 2022 remapping, skipped for characters already in an ISO 2022 set
// (which it leaves as they are).
TESSEL_INLINE void remap_to_iso2022(ef_char *ch) {
  if (!is_iso2022_cs(ch->cs)) map_to_iso2022(ch);
}

// Bytes of the escape sequence designating cs into G0 (94-type) or G1
// (96-set), or 0 when cs cannot be designated.
size_t designation_escape(int32_t cs, int slot, unsigned char *esc);

}  // namespace tessel

#endif

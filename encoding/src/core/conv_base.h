// What every converter inside libtessel builds on: the output cursor that
// never writes past its capacity, the one step for a character the
// encoding cannot hold (which clamps what the illegal_char hook writes),
// the readers of the next character, the loop that runs a family's
// one-character encoding step, and the character steps shared by the
// families (ASCII and C1 from UCS-4, mapping by a preference list).
#ifndef TESSEL_CONV_BASE_H
#define TESSEL_CONV_BASE_H

#include <stdint.h>
#include <stdlib.h>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#include "core/parser_base.h"
#include "core/parser_kind.h"
#include "map/ucs4_map_internal.h"
#include "unicode/utf_decode.h"

namespace tessel {

using convert_fn = size_t (*)(ef_conv *, unsigned char *, size_t, ef_parser *);

// The destroy of every converter made by conv_new, and the init of those
// without state.
void conv_destroy(ef_conv *conv);
inline void conv_init_none(ef_conv *) {}

// A heap converter of type T (a record starting with ef_conv) with the
// given convert and init, initialised; null when memory runs out.
// Constructors of exported functions pass their site on (see mem_site.h).
template <typename T, convert_fn Convert, void (*Init)(ef_conv *) = conv_init_none>
ef_conv *conv_new(ombu::mem_site site = ombu::mem_site::here()) {
  T *obj = alloc_object<T>(site);
  if (!obj) return nullptr;
  ef_conv *conv = reinterpret_cast<ef_conv *>(obj);
  conv->init = Init;
  conv->destroy = conv_destroy;
  conv->convert = Convert;
  conv->illegal_char = nullptr;
  Init(conv);
  return conv;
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

// Readers of the next character, with ef_parser_next_char's skipping: any
// parser through ef_parser_next_char, any parser through its own next_char
// inline, and this library's UTF-8 parser decoded inline (same characters,
// property included).
struct next_any {
  TESSEL_INLINE int operator()(ef_parser *p, ef_char *ch) const {
    return ef_parser_next_char(p, ch);
  }
};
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
  if (parser_kind_of(parser) == parser_kind::utf8) return body(next_from_utf8{});
  return body(next_general{});
}

// What a family's step made of one character.
enum class encoded {
  done,      // written (or nothing to write)
  no_room,   // the output cannot take it: given back, conversion stops
  not_held,  // the encoding cannot hold it as it now is: pass_illegal
};

// What runs before each character is read: nothing, or the copying of a
// run the converter knows the bytes of (bulk/utf8_to_stateful.h).
struct no_run {
  TESSEL_INLINE void operator()(out_buffer &, ef_parser *) const {}
};

// The loop every converter runs: each character read with next goes to
// step(ch, out), which may change ch (the character pass_illegal is then
// given) and writes its bytes, and may change the converter's state; run
// goes before each read. Writes after what out holds already.
template <typename Next, typename Step, typename Run = no_run>
TESSEL_INLINE size_t convert_chars(ef_conv *conv, out_buffer &out, ef_parser *parser, Next next,
                                   Step step, Run run = {}) {
  ef_char ch;
  for (;;) {
    run(out, parser);
    if (!next(parser, &ch)) break;
    switch (step(ch, out)) {
      case encoded::done:
        break;
      case encoded::no_room:
        return stop(out, parser);
      case encoded::not_held:
        if (!pass_illegal(conv, out, ch, parser)) return out.filled;
        break;
    }
  }
  return out.filled;
}

// The same into the whole of dst.
template <typename Next, typename Step>
TESSEL_INLINE size_t convert_chars(ef_conv *conv, unsigned char *dst, size_t dst_size,
                                   ef_parser *parser, Next next, Step step) {
  out_buffer out{dst, dst_size};
  return convert_chars(conv, out, parser, next, step);
}

// convert_chars over ef_parser_next_char with a step that needs nothing
// but the character, as a convert function.
template <encoded (*Step)(ef_char &, out_buffer &)>
size_t convert_by(ef_conv *conv, unsigned char *dst, size_t dst_size, ef_parser *parser) {
  return convert_chars(conv, dst, dst_size, parser, next_any{}, Step);
}

// Writes the n bytes of a character as stored (gr: with bit 7 set), or says
// there is no room.
TESSEL_INLINE encoded put_bytes(out_buffer &out, const unsigned char *bytes, unsigned n) {
  if (!out.fits(n)) return encoded::no_room;
  out.put(bytes, n);
  return encoded::done;
}
TESSEL_INLINE encoded put_byte(out_buffer &out, unsigned b) {
  if (!out.fits(1)) return encoded::no_room;
  out.put(static_cast<unsigned char>(b));
  return encoded::done;
}
TESSEL_INLINE encoded put_gr(out_buffer &out, const ef_char &ch, unsigned n) {
  if (!out.fits(n)) return encoded::no_room;
  out.put_gr(ch, n);
  return encoded::done;
}

inline uint32_t ucs4_of(const ef_char &ch) { return ef_bytes_to_int(ch.ch, ch.size); }

// Which C1 controls (U+0080..U+009F) ascii_from_ucs4 takes to their bytes
// as well: none; all (the converters that write C1 as bytes, as the ISO
// 2022 parsers deliver them); all but SS2 and SS3 (the EUC forms, whose
// parsers read the other C1 bytes as controls).
enum class c1_bytes { none, all, but_single_shifts };

// A UCS-4 character below U+0080 is ASCII: written as its byte rather than
// looked up (no preference list holds the control characters, so a newline
// would otherwise reach illegal_char and be lost). The C1 controls chosen
// by C1 become those bytes (US-ASCII, as the parsers deliver them).
template <c1_bytes C1 = c1_bytes::none>
inline void ascii_from_ucs4(ef_char *ch) {
  if (ch->cs != ISO10646_UCS4) return;
  uint32_t code = ucs4_of(*ch);
  if (code < 0x80 || (C1 == c1_bytes::all && code <= 0x9F) ||
      (C1 == c1_bytes::but_single_shifts && code <= 0x9F && code != 0x8E && code != 0x8F)) {
    ch->ch[0] = static_cast<unsigned char>(code);
    ch->size = 1;
    ch->property = 0;
    ch->cs = US_ASCII;
  }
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

}  // namespace tessel

#endif

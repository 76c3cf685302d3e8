// Inline decoders of the UTF parsers, shared with the converters' fused
// paths: a converter that recognises its parser decodes through these
// directly, with exactly the results of the parser's next_char.
#ifndef TESSEL_UTF_DECODE_H
#define TESSEL_UTF_DECODE_H

#include <stdint.h>

#include <ombu_internal/utf.h>

#include <tessel/ef_char.h>
#include <tessel/ef_parser.h>

#include "core/parser_base.h"
#include "unicode/ucs_property.h"

#define TESSEL_INLINE inline __attribute__((always_inline))

namespace tessel {

struct utf_parser {
  ef_parser base;
  int big_endian;
};

// The code-point parser: every character of the buffer has cp_size bytes
// and charset cp_cs.
struct codepoint_parser {
  ef_parser base;
  int32_t cp_cs;
  uint32_t cp_size;
};

int codepoint_next_char(ef_parser *parser, ef_char *ch);
int utf8_next_char(ef_parser *parser, ef_char *ch);
int utf16_next_char(ef_parser *parser, ef_char *ch);
int utf32_next_char(ef_parser *parser, ef_char *ch);

// Prop false leaves the property out, for converters that do not read it
// (they fill it in before a character leaves them, see call_illegal).
template <bool Prop = true>
TESSEL_INLINE void set_ucs4(ef_char *ch, uint32_t code) {
  ch->ch[0] = (code >> 24) & 0xFF;
  ch->ch[1] = (code >> 16) & 0xFF;
  ch->ch[2] = (code >> 8) & 0xFF;
  ch->ch[3] = code & 0xFF;
  ch->size = 4;
  ch->cs = ISO10646_UCS4;
  ch->property = Prop ? ucs_property(code) : 0;
}

TESSEL_INLINE void set_ascii(ef_char *ch, unsigned char b) {
  ch->ch[0] = b;
  ch->size = 1;
  ch->cs = US_ASCII;
  ch->property = 0;
}

using ombu::read16;

template <bool Prop = true>
TESSEL_INLINE int utf8_decode(ef_parser *p, ef_char *ch) {
  if (p->at_end || p->remaining == 0) return 0;
  p->mark_remaining = p->remaining;
  const unsigned char *s = p->cur;
  unsigned b0 = s[0];
  if (b0 < 0x80) {
    set_ascii(ch, static_cast<unsigned char>(b0));
    parser_increment(p);
    return 1;
  }
  // Only the forms of Unicode scalar values are read: the five- and
  // six-byte forms, values above U+10FFFF and encoded surrogates are
  // malformed, as for every other UTF-8 reader.
  uint32_t code;
  int n = ombu::utf8_step(s, p->remaining, &code);
  if (n == ombu::utf_short) {
    p->at_end = 1;  // incomplete tail stays at cur
    return 0;
  }
  if (n == 0) return 0;
  set_ucs4<Prop>(ch, code);
  parser_n_increment(p, static_cast<size_t>(n));
  return 1;
}

// The code of a decoded character (ef_bytes_to_int without the call).
TESSEL_INLINE uint32_t char_code(const ef_char &c) {
  switch (c.size) {
    case 1:
      return c.ch[0];
    case 2:
      return (uint32_t(c.ch[0]) << 8) | c.ch[1];
    case 4:
      return (uint32_t(c.ch[0]) << 24) | (uint32_t(c.ch[1]) << 16) | (uint32_t(c.ch[2]) << 8) |
             c.ch[3];
    default:
      return 0;
  }
}

// With Drop false, a unit the parser would drop (a lone surrogate, for
// UTF-32 a value that is no scalar value) is not touched: 0 is returned
// with the position on it, for callers that leave it to the general path.
template <bool Prop = true, bool Drop = true>
TESSEL_INLINE int utf16_decode(ef_parser *p, ef_char *ch) {
  utf_parser *u = reinterpret_cast<utf_parser *>(p);
  if (p->at_end) return 0;
  for (;;) {
    p->mark_remaining = p->remaining;
    if (p->remaining < 2) {
      p->at_end = 1;
      return 0;
    }
    const unsigned char *s = p->cur;
    if (s[0] == 0xFE && s[1] == 0xFF) {
      u->big_endian = 1;
    } else if (s[0] == 0xFF && s[1] == 0xFE) {
      u->big_endian = 0;
    } else {
      uint32_t code;
      int n = ombu::utf16_step(s, p->remaining, u->big_endian, &code);
      if (__builtin_expect(n == 2, 1)) {
        if (code <= 0x7F) {
          set_ascii(ch, static_cast<unsigned char>(code));
        } else {
          set_ucs4<Prop>(ch, code);
        }
        parser_n_increment(p, 2);
        return 1;
      }
      if (n == 4) {
        set_ucs4<Prop>(ch, code);
        parser_n_increment(p, 4);
        return 1;
      }
      if (n == ombu::utf_short) {  // a high surrogate at the end
        p->at_end = 1;
        return 0;
      }
      // A lone surrogate: its unit alone is dropped, so the units after it
      // are read in step.
      if (!Drop) return 0;
      report_skip(p, s, 2);
    }
    if (parser_n_increment(p, 2) == 0) return 0;
  }
}

template <bool Prop = true, bool Drop = true>
TESSEL_INLINE int utf32_decode(ef_parser *p, ef_char *ch) {
  utf_parser *u = reinterpret_cast<utf_parser *>(p);
  if (p->at_end) return 0;
  uint32_t v;
  for (;;) {
    p->mark_remaining = p->remaining;
    if (p->remaining < 4) {
      p->at_end = 1;
      return 0;
    }
    const unsigned char *s = p->cur;
    if (s[0] == 0 && s[1] == 0 && s[2] == 0xFE && s[3] == 0xFF) {
      u->big_endian = 1;
    } else if (s[0] == 0xFF && s[1] == 0xFE && s[2] == 0 && s[3] == 0) {
      u->big_endian = 0;
    } else {
      v = ombu::read32(s, u->big_endian);
      if (ombu::is_scalar_value(v)) break;
      if (!Drop) return 0;
      report_skip(p, s, 4);  // not a scalar value: the unit is dropped
    }
    if (parser_n_increment(p, 4) == 0) return 0;
  }
  if (v <= 0x7F) {
    set_ascii(ch, static_cast<unsigned char>(v));
  } else {
    set_ucs4<Prop>(ch, v);
  }
  parser_n_increment(p, 4);
  return 1;
}

}  // namespace tessel

#endif

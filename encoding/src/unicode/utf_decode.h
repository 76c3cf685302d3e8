// Inline decoders of the UTF parsers, shared with the converters' fused
// paths: a converter that recognises its parser decodes through these
// directly, with exactly the results of the parser's next_char.
#ifndef TESSEL_UTF_DECODE_H
#define TESSEL_UTF_DECODE_H

#include <stdint.h>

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
  if ((b0 & 0xC0) == 0x80) return 0;  // continuation byte as lead
  // Only the forms of Unicode scalar values are read: the five- and
  // six-byte forms, values above U+10FFFF and encoded surrogates are
  // malformed, as for every other UTF-8 reader.
  unsigned n;
  uint32_t code;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2, code = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, code = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, code = b0 & 0x07;
  } else {
    return 0;  // 0xF8..0xFF
  }
  if (p->remaining < n) {
    p->at_end = 1;  // incomplete tail stays at cur
    return 0;
  }
  for (unsigned i = 1; i < n; i++) {
    if ((s[i] & 0xC0) != 0x80) return 0;  // a trail is 10xxxxxx
    code = (code << 6) | (s[i] & 0x3F);
  }
  static constexpr uint32_t min_above[5] = {0, 0, 0x7F, 0x7FF, 0xFFFF};
  if (code <= min_above[n]) return 0;                              // overlong
  if (code > 0x10FFFF || (code & 0xFFFFF800) == 0xD800) return 0;  // not a scalar value
  set_ucs4<Prop>(ch, code);
  parser_n_increment(p, n);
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

TESSEL_INLINE unsigned read16(const unsigned char *s, int big_endian) {
  return big_endian ? (unsigned(s[0]) << 8) | s[1] : (unsigned(s[1]) << 8) | s[0];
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
      unsigned unit = read16(s, u->big_endian);
      if (unit < 0xD800 || unit > 0xDFFF) {
        if (unit <= 0x7F) {
          set_ascii(ch, static_cast<unsigned char>(unit));
        } else {
          set_ucs4<Prop>(ch, unit);
        }
        parser_n_increment(p, 2);
        return 1;
      }
      if (unit <= 0xDBFF) {
        if (p->remaining < 4) {
          p->at_end = 1;
          return 0;
        }
        unsigned low = read16(s + 2, u->big_endian);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          set_ucs4<Prop>(ch, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          parser_n_increment(p, 4);
          return 1;
        }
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
      v = u->big_endian
              ? (uint32_t(s[0]) << 24) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3]
              : (uint32_t(s[3]) << 24) | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
      if (v <= 0x10FFFF && (v & 0xFFFFF800) != 0xD800) break;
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

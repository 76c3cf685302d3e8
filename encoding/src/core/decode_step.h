// The form of a family's decoding rule: a step that reads one character at
// a position of a byte buffer. A family writes its rule once, as such a
// step; its parser's next_char (through step_next_char) and the bulk loops
// of the UTF converters (bulk/legacy_to_utf.h) both call it.
#ifndef TESSEL_DECODE_STEP_H
#define TESSEL_DECODE_STEP_H

#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_parser.h>

#include "core/parser_base.h"

#define TESSEL_STEP_INLINE inline __attribute__((always_inline))

namespace tessel {

// One decoded character: the code as ef_bytes_to_int reads the record's
// `size` bytes (a UCS-4 character has cs ISO10646_UCS4 and size 4; steps
// leave its property out, for the bulk loops have no use for it).
struct step_char {
  uint32_t code;
  int16_t cs;
  unsigned char size;
  unsigned char property;
};

// A set of byte values made from a test at compile time, so that a step
// tests a trail byte with one load.
struct byte_set {
  bool has[256];
  template <typename Test>
  constexpr explicit byte_set(Test test) : has() {
    for (unsigned b = 0; b < 256; b++) has[b] = test(b);
  }
  constexpr bool operator[](unsigned b) const { return has[b & 0xFF]; }
};

// A step returns the bytes of the character (>0, with *c set), or one of:
constexpr int step_malformed = 0;  // no character at the first byte
constexpr int step_short = -1;     // the character goes on past the buffer
constexpr int step_drop2 = -2;     // two bytes that form no character, dropped

TESSEL_STEP_INLINE void set_step_char(step_char *c, int cs, unsigned size, uint32_t code,
                                      unsigned char property = 0) {
  c->code = code;
  c->cs = static_cast<int16_t>(cs);
  c->size = static_cast<unsigned char>(size);
  c->property = property;
}

// The step of the double-byte encodings whose bytes up to 0x80 stand alone
// (read as US_ASCII) and whose other bytes lead a two-byte code of Cs with
// a trail byte of Trails. After a lead, any other byte is no part of it:
// the lead alone is malformed and the byte is read anew.
template <const byte_set &Trails, int Cs, typename C>
TESSEL_STEP_INLINE int lead_trail_step(const unsigned char *s, uint32_t rem, C *c) {
  unsigned b = s[0];
  if (b <= 0x80) {
    set_step_char(c, US_ASCII, 1, b);
    return 1;
  }
  if (rem < 2) return step_short;
  if (!Trails[s[1]]) return step_malformed;
  set_step_char(c, Cs, 2, (b << 8) | s[1]);
  return 2;
}

TESSEL_STEP_INLINE void put_step_char(ef_char *ch, const step_char &c) {
  switch (c.size) {
    case 1:
      ch->ch[0] = static_cast<unsigned char>(c.code);
      break;
    case 2:
      ch->ch[0] = static_cast<unsigned char>(c.code >> 8);
      ch->ch[1] = static_cast<unsigned char>(c.code);
      break;
    default:
      ch->ch[0] = static_cast<unsigned char>(c.code >> 24);
      ch->ch[1] = static_cast<unsigned char>(c.code >> 16);
      ch->ch[2] = static_cast<unsigned char>(c.code >> 8);
      ch->ch[3] = static_cast<unsigned char>(c.code);
      break;
  }
  ch->size = c.size;
  ch->property = c.property;
  ch->cs = c.cs;
}

// A next_char over step(s, remaining, &c): the character is delivered and
// consumed; a malformed position returns 0 with the position on it (the
// skipping reader drops one byte); a cut character waits for more input
// (at_end set, the position on its first byte); dropped bytes are reported
// and reading goes on after them.
// Ucs4 true: the step gives UCS-4 characters, whose property is filled in
// here.
template <bool Ucs4 = false, typename Step>
TESSEL_STEP_INLINE int step_next_char(ef_parser *p, ef_char *ch, Step step) {
  for (;;) {
    if (p->at_end) return 0;
    if (p->remaining == 0) {
      p->at_end = 1;
      return 0;
    }
    parser_mark(p);
    step_char c;
    int n = step(p->cur, p->remaining, &c);
    if (n > 0) {
      if (Ucs4 && c.cs == ISO10646_UCS4) c.property = ef_get_ucs_property(c.code);
      put_step_char(ch, c);
      if (n == 1) {
        parser_increment(p);  // laid out for the common case, as the byte parsers had it
      } else {
        parser_n_increment(p, static_cast<size_t>(n));
      }
      return 1;
    }
    if (n == step_short) {
      p->at_end = 1;
      return 0;
    }
    if (n != step_drop2) return 0;
    report_skip(p, p->cur, 2);
    if (!parser_n_increment(p, 2)) return 0;
  }
}

}  // namespace tessel

#endif

// The JIS X 0213 plane-1 codes that stand for a base letter followed by a
// combining mark (0x2477 is U+304B U+309A). A parser delivers such a code
// as two UCS-4 characters, the base and then the mark; the converters that
// write JIS X 0213 write a base followed by its mark as the one code.
//
// The parser gives the base with the code's last byte left unread and
// remembers that position: read there, that byte is the mark. So a parser
// set back to the start of the code reads the base again, and one set
// back to the mark reads the mark again, and nothing else is kept.
#ifndef TESSEL_JISX0213_PAIR_CODES_H
#define TESSEL_JISX0213_PAIR_CODES_H

#include <stdint.h>

#include <tessel/ef_char.h>
#include <tessel/ef_parser.h>
#include <tessel/ef_ucs4_map.h>

#include "../tables/jajp/jisx0213_pairs.h"
#include "core/parser_base.h"
#include "unicode/utf_decode.h"

namespace tessel {

using tables::jisx0213::jisx0213_1_pairs;
using tables::jisx0213::pair_code;

// The pair a plane-1 code stands for, or null.
inline const pair_code *jisx0213_pair_of(unsigned code) {
  unsigned row = code >> 8;
  if (!((row == 0x24 || row == 0x25) && (code & 0xFF) >= 0x77) && code != 0x2678 &&
      !(code >= 0x2B44 && code <= 0x2B66))
    return nullptr;
  for (const pair_code &p : jisx0213_1_pairs) {
    if (p.code == code) return &p;
  }
  return nullptr;
}

// True when a plane-1 code is the base letter of some pair.
inline bool jisx0213_pair_base(unsigned base_code) {
  unsigned row = base_code >> 8;
  if (row != 0x24 && row != 0x25 && row != 0x26 && row != 0x29 && row != 0x2B) return false;
  for (const pair_code &p : jisx0213_1_pairs) {
    if (p.base_code == base_code) return true;
  }
  return false;
}

// The same by the code point of the base.
inline bool jisx0213_pair_base_ucs(uint32_t base) {
  if (base < 0xE6 || (base > 0x2E9 && base < 0x304B) || base > 0x31F7) return false;
  for (const pair_code &p : jisx0213_1_pairs) {
    if (p.base == base) return true;
  }
  return false;
}

// True when a base letter and a mark (code points) form a pair.
inline bool jisx0213_pair_ucs(uint32_t base, uint32_t mark) {
  for (const pair_code &p : jisx0213_1_pairs) {
    if (p.base == base && p.mark == mark) return true;
  }
  return false;
}

// The pair code of a base letter (plane-1 code) and a mark (code point),
// or 0 when the two form none.
inline unsigned jisx0213_pair_code(unsigned base_code, uint32_t mark) {
  for (const pair_code &p : jisx0213_1_pairs) {
    if (p.base_code == base_code && p.mark == mark) return p.code;
  }
  return 0;
}

// The mark a parser owes: due when the parser stands on `at` with
// `remaining` bytes left (the last byte of the pair code).
struct jisx0213_pending {
  const unsigned char *at;  // null for none
  uint32_t remaining;
  uint16_t mark;
};

inline bool jisx0213_mark_due(const jisx0213_pending &q, const ef_parser *p) {
  return q.at != nullptr && q.at == p->cur && q.remaining == p->remaining;
}

// Delivers the mark due at the position (the caller has marked it) and
// steps over the code's last byte.
inline int jisx0213_deliver_mark(const jisx0213_pending &q, ef_parser *p, ef_char *ch) {
  set_ucs4(ch, q.mark);
  parser_increment(p);
  return 1;
}

// ch is a plane-1 character just read, its last byte the one before the
// position. When it is a pair code, ch becomes the base letter, the last
// byte is given back and the mark is due there.
inline void jisx0213_split_pair(jisx0213_pending &q, ef_parser *p, ef_char *ch) {
  const pair_code *pc = jisx0213_pair_of((unsigned(ch->ch[0]) << 8) | ch->ch[1]);
  if (!pc) return;
  set_ucs4(ch, pc->base);
  p->cur--;
  p->remaining++;
  p->at_end = 0;
  q.at = p->cur;
  q.remaining = p->remaining;
  q.mark = pc->mark;
}

// A new buffer: a mark owed in the old one is forgotten, unless the new
// buffer begins where it is due (the caller presents the rest again).
inline void jisx0213_new_input(jisx0213_pending &q, const unsigned char *bytes, size_t len) {
  if (q.at != bytes || q.remaining != len) q.at = nullptr;
}

// For the converters that write JIS X 0213, with ch mapped to plane 1 and
// room for two bytes made sure of: when ch is the base letter of a pair and
// the next character `next` reads is its mark (in any set), ch becomes the
// pair code and the mark is consumed. Any other next character is given
// back to the parser; with none in the buffer ch stays the base letter.
template <typename Next>
inline void jisx0213_take_mark(ef_char *ch, ef_parser *parser, Next next) {
  unsigned base = (unsigned(ch->ch[0]) << 8) | ch->ch[1];
  if (!jisx0213_pair_base(base) || parser->at_end) return;
  ef_char m;
  if (!next(parser, &m)) return;
  uint32_t mark = 0;
  if (m.cs == ISO10646_UCS4) {
    mark = char_code(m);
  } else if (m.cs != US_ASCII) {
    ef_char u;
    if (ef_map_to_ucs4(&u, &m) && u.cs == ISO10646_UCS4) mark = char_code(u);
  }
  if (unsigned code = jisx0213_pair_code(base, mark)) {
    ch->ch[0] = static_cast<unsigned char>(code >> 8);
    ch->ch[1] = static_cast<unsigned char>(code & 0xFF);
    return;
  }
  parser_full_reset(parser);
}

}  // namespace tessel

#endif

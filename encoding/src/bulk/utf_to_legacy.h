// Fused paths from this library's UTF-8 parser, and from its code-point
// parser reading UCS-4, into the converters whose
// output for a character does not depend on what came before (the code
// pages, ISO 8859, EUC-CN/TW, Shift_JIS, GBK, GB 18030, Big5, UHC, Johab).
//
// ASCII runs are copied in blocks; any other BMP character is looked up in
// a per-converter-kind table of the bytes the general path writes for it,
// filled on first sight by running the general path on that one character
// (so mapping searches happen once per code point and process). For a
// character the encoding cannot hold the table keeps the character the
// general path hands to the illegal_char hook, and the room it needs
// before doing so. Anything unusual goes through the general path: a
// character the table marks as not memorisable (dropped, written as more
// than four bytes, outside the BMP) is handed to it alone; malformed input
// and an incomplete tail hand it the rest of the buffer. The parser is
// moved exactly as its next_char would move it.
#ifndef TESSEL_UTF_TO_LEGACY_H
#define TESSEL_UTF_TO_LEGACY_H

#include <stdint.h>
#include <string.h>

#include <tessel/ef_conv.h>
#include <tessel/ef_iso2022_conv.h>
#include <tessel/ef_parser.h>

#include "core/conv_base.h"
#include "core/lazy_pages.h"
#include "map/jisx0213_pair_codes.h"
#include "unicode/utf_decode.h"

namespace tessel {

// Table entry: 0 not yet known, memo_general for "use the general path",
// memo_illegal (with bits 8.. the room the general path wants before it
// calls the hook) for a character given to the illegal_char hook,
// otherwise the byte count (1..4) in bits 0..7 and the bytes above it.
using memo_entry = uint64_t;
constexpr memo_entry memo_general = 0xFF;
constexpr memo_entry memo_illegal = 0xFE;

// What the converter is fed: the tables are kept apart because the two
// parsers deliver different characters for the same code point (ASCII,
// for one, comes as US-ASCII from UTF-8 and as UCS-4 from the other).
enum class memo_source { utf8, ucs4 };

// The tables of one converter kind and source, kept by the lazy-table
// rule (core/lazy_pages.h) and freed by its teardown. The pristine
// converter, made once by the kind's constructor, is only compared with;
// each fill runs the general path on a converter of its own. All zeros
// until first use (a static memo sits in .bss).
struct encode_memo {
  page_table<memo_entry> entries;  // per code point; 0 not known yet
  page_table<ef_char> illegal;     // the hook's character of memo_illegal entries
  std::atomic<ef_conv *> pristine{nullptr};
  // The kind's constructor, stored before the pristine converter is
  // published (every thread stores the same).
  std::atomic<ef_conv *(*)(void)> ctor{nullptr};
  // Last, so that the entries' page slots start the record.
  lazy_cache link;

  static void release(lazy_cache *c);
};

ef_conv *encode_memo_make_pristine(encode_memo &m, ef_conv *(*ctor)(void));

// The pristine converter, made on first use by ctor; null when it could
// not be made.
inline ef_conv *encode_memo_ready(encode_memo &m, ef_conv *(*ctor)(void)) {
  ef_conv *c = m.pristine.load(std::memory_order_acquire);
  return c ? c : encode_memo_make_pristine(m, ctor);
}

// Runs `general` for the one character `code` (given to a parser of the
// source's kind) on a converter fresh from the kind's constructor, and
// stores the result.
memo_entry encode_memo_fill(encode_memo &m, uint32_t code, convert_fn general, memo_source source);

inline memo_entry encode_memo_get(encode_memo &m, uint32_t code, convert_fn general,
                                  memo_source source) {
  memo_entry e = m.entries.get(code);
  return e ? e : encode_memo_fill(m, code, general, source);
}

TESSEL_INLINE void put_entry(unsigned char *o, memo_entry e, unsigned len) {
  o[0] = static_cast<unsigned char>(e >> 8);
  if (len > 1) o[1] = static_cast<unsigned char>(e >> 16);
  if (len > 2) o[2] = static_cast<unsigned char>(e >> 24);
  if (len > 3) o[3] = static_cast<unsigned char>(e >> 32);
}

// The entry of a code point if its page exists (0 otherwise).
TESSEL_INLINE memo_entry memo_peek(const encode_memo &m, uint32_t code) {
  return m.entries.get(code);
}

// Writes the len (1..4) bytes of an entry; with four bytes of room one store.
TESSEL_INLINE void put_entry_fast(unsigned char *o, size_t room, memo_entry e, unsigned len) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (room >= 4) {
    uint32_t v = static_cast<uint32_t>(e >> 8);
    memcpy(o, &v, 4);
    return;
  }
#endif
  (void)room;
  put_entry(o, e, len);
}

// A memo_illegal entry: what pass_illegal does with the recorded character.
// False when the output is full (the character stays unread).
TESSEL_INLINE bool illegal_one(const encode_memo &m, memo_entry e, uint32_t code, ef_conv *conv,
                               unsigned char *dst, size_t room, size_t &filled) {
  if (room < (e >> 8)) return false;
  if (conv->illegal_char) {
    int full = 0;
    const ef_char ch = m.illegal.get(code);
    size_t k = conv->illegal_char(conv, dst, room, &full, &ch);
    if (full) return false;
    filled += k < room ? k : room;
  }
  return true;
}

// The character of n bytes at the parser's position alone through the
// general path; false when it was given back (no room).
template <convert_fn General>
TESSEL_INLINE bool general_one(ef_conv *conv, unsigned char *dst, size_t room, size_t &filled,
                               ef_parser *p, uint32_t n) {
  const uint32_t rem = p->remaining;
  const uint32_t rest = rem - n;
  p->remaining = n;
  filled += General(conv, dst, room, p);
  p->mark_remaining = rem;
  if (p->remaining != 0) {
    p->remaining += rest;
    p->at_end = 0;
    return false;
  }
  p->remaining = rest;
  if (rest) p->at_end = 0;
  return true;
}

// As general_one for the w bytes at the parser's position (whole
// characters): the general path may take all of them or some; false when it
// took none (no room).
template <convert_fn General>
TESSEL_INLINE bool general_window(ef_conv *conv, unsigned char *dst, size_t room, size_t &filled,
                                  ef_parser *p, uint32_t w) {
  const uint32_t rest = p->remaining - w;
  p->remaining = w;
  filled += General(conv, dst, room, p);
  const uint32_t left = p->remaining;
  p->remaining = left + rest;
  p->mark_remaining += rest;
  p->at_end = p->remaining == 0;
  return left < w;
}

// Converters that write a JIS X 0213 base letter followed by its mark as one
// code (Pairs) never take a base letter from the memo: the general path gets
// it alone, or with the character after it when that is its mark (then it
// writes the two as the pair code).
template <bool Pairs>
TESSEL_INLINE bool pair_base(uint32_t code) {
  return Pairs && jisx0213_pair_base_ucs(code);
}

// The base of n bytes, and after it `next` bytes that hold code point
// `mark` (0 for none).
template <convert_fn General>
TESSEL_INLINE bool general_pair(ef_conv *conv, unsigned char *dst, size_t room, size_t &filled,
                                ef_parser *p, uint32_t base, uint32_t n, uint32_t mark,
                                uint32_t next) {
  bool pair = mark != 0 && next <= p->remaining - n && jisx0213_pair_ucs(base, mark);
  return general_window<General>(conv, dst, room, filled, p, pair ? n + next : n);
}

// The code point of the well-formed UTF-8 character at s (rem bytes
// there), read as the UTF-8 parser reads it, with its length; 0 for none.
TESSEL_INLINE uint32_t utf8_code_at(const unsigned char *s, uint32_t rem, uint32_t *len) {
  uint32_t code;
  const int n = rem ? ombu::utf8_step(s, rem, &code) : 0;
  if (n <= 0) return 0;
  *len = static_cast<uint32_t>(n);
  return code;
}

// The character of n bytes at the parser's position, code point `code`,
// through its memo entry (or the general path), stepping the parser over it;
// false when it stays unread (no room).
template <convert_fn General, bool Pairs = false>
TESSEL_INLINE bool memo_one(encode_memo &memo, uint32_t code, unsigned n, memo_source source,
                            ef_conv *conv, unsigned char *dst, size_t room, size_t &filled,
                            ef_parser *p) {
  if (pair_base<Pairs>(code)) {
    const unsigned char *s = p->cur + n;
    const uint32_t left = p->remaining - n;
    uint32_t next = 4, mark = 0;
    if (source == memo_source::ucs4) {
      if (left >= 4) mark = ombu::read32(s, true);
    } else {
      mark = utf8_code_at(s, left, &next);
    }
    return general_pair<General>(conv, dst, room, filled, p, code, n, mark, next);
  }
  memo_entry e = code < 0x10000 ? encode_memo_get(memo, code, General, source) : memo_general;
  if (e == memo_general) return general_one<General>(conv, dst, room, filled, p, n);
  const uint32_t rem = p->remaining;
  unsigned len = e & 0xFF;
  if (len == memo_illegal) {
    p->mark_remaining = rem;  // the hook may ask where the character is
    if (!illegal_one(memo, e, code, conv, dst, room, filled)) {
      p->mark_remaining = rem;
      return false;
    }
  } else {
    if (room < len) {
      p->mark_remaining = rem;
      return false;
    }
    put_entry(dst, e, len);
    filled += len;
  }
  p->cur += n;
  p->remaining = rem - n;
  p->mark_remaining = rem;
  if (p->remaining == 0) p->at_end = 1;
  return true;
}

// Whether two converters of a kind are in the same state (the table
// applies only to a converter in the pristine one's state, so a caller that
// changed, say, the G1 slot of an ISO 8859 converter gets the general path).
using same_state_fn = bool (*)(const ef_conv *, const ef_conv *);

inline bool same_state_none(const ef_conv *, const ef_conv *) { return true; }

// The ISO 2022 layout: the same slots, the same slots invoked.
inline bool same_state_iso2022(const ef_conv *a, const ef_conv *b) {
  auto *x = reinterpret_cast<const ef_iso2022_conv *>(a);
  auto *y = reinterpret_cast<const ef_iso2022_conv *>(b);
  auto slot = [](const ef_iso2022_conv *c, const int32_t *g) -> long {
    return g ? g - &c->g0 : -1;
  };
  return x->g0 == y->g0 && x->g1 == y->g1 && x->g2 == y->g2 && x->g3 == y->g3 &&
         slot(x, x->gl) == slot(y, y->gl) && slot(x, x->gr) == slot(y, y->gr);
}

// A record of type T with plain fields after the ef_conv record.
template <typename T>
bool same_state_bytes(const ef_conv *a, const ef_conv *b) {
  return memcmp(reinterpret_cast<const unsigned char *>(a) + sizeof(ef_conv),
                reinterpret_cast<const unsigned char *>(b) + sizeof(ef_conv),
                sizeof(T) - sizeof(ef_conv)) == 0;
}

// ---- The table-hit runs: one loop over a source ----
//
// A source reads, at s with rem (at least `unit`) bytes there, a character
// a table entry may stand for: its length with *code set, or 0 for what the
// step after the run takes (a byte-order mark, a surrogate, a character
// outside the BMP, malformed or cut input). With `ascii`, bytes below 0x80
// are written as they are, a run of eight or more being left to the step.
// step() takes one character (or the rest of the input) outside the run:
// false when the conversion stops there.

// Table hits from the parser's position, with the position in locals; the
// parser is moved over what was written. True when the input is used up.
template <typename Src>
TESSEL_INLINE bool memo_run(const encode_memo &memo, const Src src, ef_parser *p,
                            unsigned char *dst, size_t dst_size, size_t &filled) {
  const unsigned char *s = p->cur;
  uint32_t rem = p->remaining;
  unsigned char *o = dst + filled;
  unsigned char *const end = dst + dst_size;
  uint32_t last = 0;
  while (Src::unit == 1 ? rem != 0 : rem >= Src::unit) {
    const unsigned b0 = s[0];
    // (Marked unlikely: so laid out, GCC keeps the table-hit path's
    // pointers where they are; without the hint it moved them between
    // registers on every character.)
    if (Src::ascii && __builtin_expect(b0 < 0x80, 0)) {
      if (o == end) break;
      *o++ = static_cast<unsigned char>(b0);
      s++;
      rem--;
      last = 1;
      if (rem >= 8 && s[0] < 0x80) break;  // a longer run: the block copy of the step
      continue;
    }
    uint32_t code;
    const uint32_t n = src.read(s, rem, &code);
    if (n == 0) break;
    const memo_entry e = memo_peek(memo, code);
    const unsigned len = e & 0xFF;
    if (len - 1 > 3 || static_cast<size_t>(end - o) < len) break;
    put_entry_fast(o, static_cast<size_t>(end - o), e, len);
    o += len;
    s += n;
    rem -= n;
    last = n;
  }
  if (s == p->cur) return false;
  filled = static_cast<size_t>(o - dst);
  parser_after_run(p, s, rem, rem + last);
  return rem == 0;
}

// The code-point parser reading UCS-4 (four big-endian bytes a character).
struct ucs4_source {
  static constexpr uint32_t unit = 4;
  static constexpr bool ascii = false;

  static ucs4_source at(const ef_parser *) { return {}; }

  TESSEL_INLINE uint32_t read(const unsigned char *s, uint32_t, uint32_t *code) const {
    *code = ombu::read32(s, true);
    return *code < 0x10000 ? 4 : 0;
  }

  template <convert_fn General, bool Pairs>
  static TESSEL_INLINE bool step(encode_memo &memo, ef_conv *conv, unsigned char *dst,
                                 size_t dst_size, size_t &filled, ef_parser *p) {
    const size_t room = dst_size - filled;
    if (p->remaining < 4) {
      filled += General(conv, dst + filled, room, p);
      return false;
    }
    return memo_one<General, Pairs>(memo, ombu::read32(p->cur, true), 4, memo_source::ucs4, conv,
                                    dst + filled, room, filled, p);
  }
};

// The UTF-8 parser.
struct utf8_source {
  static constexpr uint32_t unit = 1;
  static constexpr bool ascii = true;

  static utf8_source at(const ef_parser *) { return {}; }

  // Two- and three-byte characters (ASCII is written by the run itself).
  TESSEL_INLINE uint32_t read(const unsigned char *s, uint32_t rem, uint32_t *code) const {
    // (The hint keeps both forms on the straight path of the run: without
    // it GCC put the three-byte form out of line, a jump out and back for
    // each such character.)
    const int n = ombu::utf8_step(s, rem, code);
    return __builtin_expect(n == 2 || n == 3, 1) ? static_cast<uint32_t>(n) : 0;
  }

  template <convert_fn General, bool Pairs>
  static TESSEL_INLINE bool step(encode_memo &memo, ef_conv *conv, unsigned char *dst,
                                 size_t dst_size, size_t &filled, ef_parser *p) {
    const uint32_t rem = p->remaining;
    if (rem == 0) {
      p->at_end = 1;
      return false;
    }
    const unsigned char *s = p->cur;
    const size_t room = dst_size - filled;
    if (s[0] < 0x80) {
      if (room == 0) {
        p->mark_remaining = rem;
        return false;
      }
      // An ASCII run, eight bytes at a time.
      const size_t lim = room < rem ? room : rem;
      unsigned char *o = dst + filled;
      size_t k = 0;
      while (k + 8 <= lim) {
        uint64_t w;
        memcpy(&w, s + k, 8);
        if (w & 0x8080808080808080ull) break;
        memcpy(o + k, &w, 8);
        k += 8;
      }
      while (k < lim && s[k] < 0x80) {
        o[k] = s[k];
        k++;
      }
      filled += k;
      p->cur += k;
      p->remaining = rem - static_cast<uint32_t>(k);
      p->mark_remaining = p->remaining + 1;
      if (p->remaining == 0) p->at_end = 1;
      return true;
    }
    // A well-formed sequence as utf8_decode reads it; the rest (malformed,
    // cut short) as the general path takes it.
    uint32_t code;
    const int n = ombu::utf8_step(s, rem, &code);
    if (n <= 0) {
      filled += General(conv, dst + filled, room, p);
      return false;
    }
    return memo_one<General, Pairs>(memo, code, static_cast<unsigned>(n), memo_source::utf8, conv,
                                    dst + filled, room, filled, p);
  }
};

// The UTF-16 and UTF-32 parsers (Unit 2 or 4 bytes), in the byte order the
// parser is in. Outside the runs they decode through their inline decoders
// (which keep the parser, byte-order marks included, as next_char does;
// the property is not needed, the table holding the hook's character).
// They deliver the characters the UTF-8 parser delivers for the same code
// points, so they share its table.
template <unsigned Unit>
struct utf_unit_source {
  static constexpr uint32_t unit = Unit;
  static constexpr bool ascii = false;
  int big_endian;

  static utf_unit_source at(const ef_parser *p) {
    return {reinterpret_cast<const utf_parser *>(p)->big_endian};
  }

  TESSEL_INLINE uint32_t read(const unsigned char *s, uint32_t, uint32_t *code) const {
    if (Unit == 2) {
      if ((s[0] == 0xFE && s[1] == 0xFF) || (s[0] == 0xFF && s[1] == 0xFE)) return 0;
      *code = read16(s, big_endian);
      return ombu::is_surrogate(*code) ? 0 : 2;
    }
    if ((s[0] == 0 && s[1] == 0 && s[2] == 0xFE && s[3] == 0xFF) ||
        (s[0] == 0xFF && s[1] == 0xFE && s[2] == 0 && s[3] == 0))
      return 0;
    *code = ombu::read32(s, big_endian);
    return *code < 0x10000 ? 4 : 0;
  }

  template <convert_fn General, bool Pairs>
  static TESSEL_INLINE bool step(encode_memo &memo, ef_conv *conv, unsigned char *dst,
                                 size_t dst_size, size_t &filled, ef_parser *p) {
    utf_parser *u = reinterpret_cast<utf_parser *>(p);
    const size_t room = dst_size - filled;
    const unsigned char *const cur0 = p->cur;
    const uint32_t rem0 = p->remaining, mark0 = p->mark_remaining;
    const int big_endian0 = u->big_endian;
    auto restore = [&] {
      p->cur = cur0;
      p->remaining = rem0;
      p->mark_remaining = mark0;
      p->at_end = 0;
      u->big_endian = big_endian0;
    };
    ef_char ch;
    if (!(Unit == 2 ? utf16_decode<false, false>(p, &ch) : utf32_decode<false, false>(p, &ch))) {
      // Nothing decodable here (malformed, incomplete, end): the rest as
      // the general path takes it, from where this character began.
      restore();
      filled += General(conv, dst + filled, room, p);
      return false;
    }
    const uint32_t code = ch.cs == US_ASCII ? ch.ch[0] : char_code(ch);
    if (pair_base<Pairs>(code)) {
      const uint32_t n = rem0 - p->remaining;
      const uint32_t mark = p->remaining >= Unit ? at(p).mark_at(p->cur) : 0;
      restore();
      return general_pair<General>(conv, dst + filled, room, filled, p, code, n, mark, Unit);
    }
    memo_entry e =
        code < 0x10000 ? encode_memo_get(memo, code, General, memo_source::utf8) : memo_general;
    unsigned len = e & 0xFF;
    if (e == memo_general) {
      const uint32_t n = rem0 - p->remaining;
      restore();
      return general_one<General>(conv, dst + filled, room, filled, p, n);
    }
    if (len == memo_illegal) {
      if (!illegal_one(memo, e, code, conv, dst + filled, room, filled)) {
        parser_full_reset(p);
        return false;
      }
      return true;
    }
    if (room < len) {
      parser_full_reset(p);
      return false;
    }
    put_entry_fast(dst + filled, room, e, len);
    filled += len;
    return true;
  }

  // The unit at s as a code point (the mark after a pair's base letter).
  TESSEL_INLINE uint32_t mark_at(const unsigned char *s) const {
    return Unit == 2 ? read16(s, big_endian) : ombu::read32(s, big_endian);
  }
};

// Runs of table hits, and between them the source's step.
template <convert_fn General, bool Pairs, typename Src>
TESSEL_INLINE size_t encode_fused_from(encode_memo &memo, ef_conv *conv, unsigned char *dst,
                                       size_t dst_size, ef_parser *p) {
  size_t filled = 0;
  for (;;) {
    if (p->at_end) return filled;
    if (memo_run(memo, Src::at(p), p, dst, dst_size, filled)) return filled;
    if (!Src::template step<General, Pairs>(memo, conv, dst, dst_size, filled, p)) return filled;
  }
}

// The converter `conv` is of the kind `Ctor` makes and `General` is its
// general conversion.
// Pairs: it writes a JIS X 0213 base letter and its mark as one code.
// It starts on a cache line, so that the speed of the runs inlined into it
// does not move with the size of the code placed before it.
template <convert_fn General, ef_conv *(*Ctor)(void), same_state_fn Same, bool Pairs = false>
__attribute__((aligned(64))) size_t encode_fused(ef_conv *conv, unsigned char *dst, size_t dst_size,
                                                 ef_parser *p) {
  static encode_memo memo;
  static encode_memo memo_ucs4;
  const ef_conv *pristine;
  const parser_kind kind = parser_kind_of(p);
  if (kind == parser_kind::codepoint) {
    const codepoint_parser *cp = reinterpret_cast<codepoint_parser *>(p);
    if (cp->cp_cs == ISO10646_UCS4 && cp->cp_size == 4 &&
        (pristine = encode_memo_ready(memo_ucs4, Ctor)) && Same(conv, pristine))
      return encode_fused_from<General, Pairs, ucs4_source>(memo_ucs4, conv, dst, dst_size, p);
    return General(conv, dst, dst_size, p);
  }
  if (kind != parser_kind::utf8 && kind != parser_kind::utf16 && kind != parser_kind::utf32)
    return General(conv, dst, dst_size, p);
  pristine = encode_memo_ready(memo, Ctor);
  if (!pristine || !Same(conv, pristine)) return General(conv, dst, dst_size, p);
  if (kind == parser_kind::utf8)
    return encode_fused_from<General, Pairs, utf8_source>(memo, conv, dst, dst_size, p);
  if (kind == parser_kind::utf16)
    return encode_fused_from<General, Pairs, utf_unit_source<2>>(memo, conv, dst, dst_size, p);
  return encode_fused_from<General, Pairs, utf_unit_source<4>>(memo, conv, dst, dst_size, p);
}

}  // namespace tessel

#endif

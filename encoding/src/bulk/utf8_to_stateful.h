// Runs from UTF-8 into the converters that carry shift or designation
// state (the ISO-2022-JP family, ISO-2022-KR, ISO-2022-CN, HZ): while the
// state stays as it is, the characters of the invoked set and plain ASCII
// are written as bytes without a designation or shift, so a run of them can
// be copied from a per-code-point memo of what the mapping gave.
//
// The converter's general loop records each BMP character it maps (through
// run_memo::put) and calls stateful_run before reading each character; the
// run stops before anything it does not know (a character of another set, a
// stop byte, malformed or cut input, a full output) and leaves the parser
// where next_char would, so the general step takes over from there.
#ifndef TESSEL_UTF8_TO_STATEFUL_H
#define TESSEL_UTF8_TO_STATEFUL_H

#include <stdint.h>

#include <ombu_internal/utf.h>

#include "core/conv_base.h"
#include "core/lazy_pages.h"

namespace tessel {

// Per Tag (one per converter kind and form): code point -> 0 while
// unknown, run_other for a character that always takes the general step,
// otherwise run_set | cs << 24 | n << 16 | the n (1 or 2) bytes, kept by
// the rule of core/lazy_pages.h.
constexpr uint64_t run_set = uint64_t{1} << 62;
constexpr uint64_t run_other = 1;
constexpr int32_t run_none = -1;  // no set (as a run_state set or for put)

template <typename Tag>
struct run_memo {
  static lazy_pages<uint64_t> table;

  static TESSEL_INLINE uint64_t get(uint32_t code) { return table.get(code); }

  // Records that `code` is written as the n bytes b0, b1 while `cs` is
  // invoked; a negative cs records a character for the general step.
  static void put(uint32_t code, int32_t cs, unsigned n, unsigned b0, unsigned b1) {
    if (code >= 0x10000) return;
    uint64_t e = run_other;
    if (cs >= 0 && (n == 1 || n == 2)) {
      e = run_set | uint64_t(uint16_t(cs)) << 24 | uint64_t(n) << 16 | uint64_t(b0 & 0xFF) |
          (n > 1 ? uint64_t(b1 & 0xFF) << 8 : 0);
    }
    table.put(code, e);
  }
};
template <typename Tag>
lazy_pages<uint64_t> run_memo<Tag>::table;

// What the converter's current state writes as it is.
struct run_state {
  int32_t set;           // memo entries of this set; run_none for none
  bool ascii;            // ASCII bytes (but the stop bytes)
  unsigned char stop_a;  // ASCII bytes that change the state or are escaped;
  unsigned char stop_b;  // 0x80 for none
};

// The code point of a character the UTF-8 reader gave, when the memo can
// hold it (a BMP character read as UCS-4), else 0.
TESSEL_INLINE uint32_t run_code(const ef_char &ch) {
  if (ch.cs != ISO10646_UCS4 || ch.size != 4 || ch.ch[0] || ch.ch[1]) return 0;
  return (uint32_t(ch.ch[2]) << 8) | ch.ch[3];
}

template <typename Memo>
TESSEL_INLINE void stateful_run(const run_state &st, out_buffer &out, ef_parser *p) {
  if (p->at_end) return;
  const unsigned char *s = p->cur;
  uint32_t rem = p->remaining;
  const uint32_t start = rem;
  unsigned char *o = out.dst + out.filled;
  unsigned char *const end = out.dst + out.size;
  uint32_t last = 0;
  while (rem != 0) {
    unsigned b0 = s[0];
    if (b0 < 0x80) {
      if (!st.ascii || b0 == st.stop_a || b0 == st.stop_b || o == end) break;
      *o++ = static_cast<unsigned char>(b0);
      s++;
      rem--;
      last = 1;
      continue;
    }
    // The well-formed two- and three-byte forms, as utf8_decode reads them.
    uint32_t code;
    const int r = ombu::utf8_step(s, rem, &code);
    if (__builtin_expect(r != 2 && r != 3, 0)) break;  // (as in memo_run's UTF-8 source)
    const uint32_t n = static_cast<uint32_t>(r);
    const uint64_t e = Memo::get(code);
    if (!(e & run_set) || static_cast<int32_t>((e >> 24) & 0xFFFF) != st.set) break;
    const unsigned len = (e >> 16) & 0xFF;
    if (static_cast<size_t>(end - o) < len) break;
    o[0] = static_cast<unsigned char>(e);
    if (len > 1) o[1] = static_cast<unsigned char>(e >> 8);
    o += len;
    s += n;
    rem -= n;
    last = n;
  }
  if (rem != start) {
    out.filled = static_cast<size_t>(o - out.dst);
    parser_after_run(p, s, rem, rem + last);
  }
}

}  // namespace tessel

#endif

// Checks the streaming property every codec must keep: a stream fed in
// arbitrary chunks (keeping the incomplete tail) decodes to exactly the
// characters of one buffer, and a converter given any output capacity
// writes, over its calls, the bytes it writes into one large buffer.
//
//   tessel_test::expect_split_invariant(make_parser, input);
//   tessel_test::expect_capacity_invariant(make_parser, make_conv, input, max_unit);
//
// where make_* are callables returning a fresh object and max_unit is the
// largest number of bytes the converter writes for one character
// (including any escape sequence it emits with it).
#ifndef TESSEL_TESTS_STREAMING_CHECK_H
#define TESSEL_TESTS_STREAMING_CHECK_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#include "test_chars.h"

namespace tessel_test {

using parser_maker = std::function<ef_parser *()>;
using conv_maker = std::function<ef_conv *()>;

struct decoded {
  std::vector<std::string> chars;
  bytes tail;  // incomplete character left at the end
};

// Decodes `in` cut before each position in `cuts` (ascending), carrying the
// unconsumed tail of each chunk into the next as a caller must.
inline decoded decode_chunks(ef_parser *p, const bytes &in, const std::vector<size_t> &cuts) {
  decoded out;
  bytes carry;
  size_t start = 0;
  for (size_t i = 0; i <= cuts.size(); i++) {
    size_t end = i < cuts.size() ? cuts[i] : in.size();
    bytes buf = carry;
    buf.insert(buf.end(), in.begin() + start, in.begin() + end);
    start = end;
    p->set_input(p, buf.data(), buf.size());
    ef_char c;
    while (ef_parser_next_char(p, &c)) out.chars.push_back(describe(c));
    if (p->at_end && p->remaining > 0) {
      carry.assign(p->cur, p->cur + p->remaining);
    } else {
      EXPECT_EQ(p->remaining, 0u) << "parser stopped with bytes left but without at_end";
      carry.clear();
    }
  }
  out.tail = carry;
  return out;
}

inline decoded decode_whole(const parser_maker &make, const bytes &in) {
  ef_parser *p = make();
  decoded d = decode_chunks(p, in, {});
  p->destroy(p);
  return d;
}

// Every single split position, and every chunk length from 1 to 4.
inline void expect_split_invariant(const parser_maker &make, const bytes &in) {
  decoded ref = decode_whole(make, in);
  for (size_t cut = 0; cut <= in.size(); cut++) {
    ef_parser *p = make();
    decoded d = decode_chunks(p, in, {cut});
    p->destroy(p);
    EXPECT_EQ(d.chars, ref.chars) << "split at " << cut << " of " << hex(in);
    EXPECT_EQ(d.tail, ref.tail) << "split at " << cut << " of " << hex(in);
  }
  for (size_t step = 1; step <= 4; step++) {
    std::vector<size_t> cuts;
    for (size_t pos = step; pos < in.size(); pos += step) cuts.push_back(pos);
    ef_parser *p = make();
    decoded d = decode_chunks(p, in, cuts);
    p->destroy(p);
    EXPECT_EQ(d.chars, ref.chars) << "chunks of " << step << " of " << hex(in);
    EXPECT_EQ(d.tail, ref.tail) << "chunks of " << step << " of " << hex(in);
  }
}

// Converts all of `in` with output buffers of `cap` bytes, checking that no
// call writes past its capacity. Stops when a call writes nothing.
inline bytes convert_all(const parser_maker &make_parser, const conv_maker &make_conv,
                         const bytes &in, size_t cap) {
  ef_parser *p = make_parser();
  ef_conv *c = make_conv();
  p->set_input(p, in.data(), in.size());
  bytes out;
  const size_t guard = 16;
  bytes buf(cap + guard);
  for (;;) {
    memset(buf.data(), 0xA5, buf.size());
    size_t n = c->convert(c, buf.data(), cap, p);
    EXPECT_LE(n, cap);
    for (size_t i = cap; i < buf.size(); i++) {
      if (buf[i] != 0xA5) {
        ADD_FAILURE() << "converter wrote beyond capacity " << cap;
        break;
      }
    }
    if (n == 0 || n > cap) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  p->destroy(p);
  c->destroy(c);
  return out;
}

inline void expect_capacity_invariant(const parser_maker &make_parser, const conv_maker &make_conv,
                                      const bytes &in, size_t max_unit) {
  bytes ref = convert_all(make_parser, make_conv, in, in.size() * 8 + 64);
  for (size_t cap = 1; cap <= ref.size() + 1; cap++) {
    bytes out = convert_all(make_parser, make_conv, in, cap);
    if (cap >= max_unit) {
      EXPECT_EQ(hex(out), hex(ref)) << "capacity " << cap;
    } else {
      // Too small for some character: what was written is a prefix.
      EXPECT_TRUE(out.size() <= ref.size() && std::equal(out.begin(), out.end(), ref.begin()))
          << "capacity " << cap << ": " << hex(out) << " is not a prefix of " << hex(ref);
    }
  }
}

}  // namespace tessel_test

#endif

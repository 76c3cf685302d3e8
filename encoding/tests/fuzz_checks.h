// The checks libtessel's fuzz targets share. A broken property aborts, which
// is what the fuzzer reports: a skip listener that records what a parser
// reports dropped and aborts when a report lies outside the buffer, comes
// out of order or twice; a conversion into buffers of a given size that
// aborts when a call writes past it; and the report of the input that broke
// a property.
#ifndef TESSEL_TESTS_FUZZ_CHECKS_H
#define TESSEL_TESTS_FUZZ_CHECKS_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

namespace tessel_fuzz {

inline void check(bool ok) {
  if (!ok) abort();
}

// Prints the input that broke a property, so that it can be replayed.
[[noreturn]] inline void fail(const char *what, const uint8_t *data, size_t size) {
  fprintf(stderr, "%s; input:", what);
  for (size_t i = 0; i < size; i++) fprintf(stderr, " %02X", data[i]);
  fprintf(stderr, "\n");
  abort();
}

// (stream offset, count) of the bytes reported skipped, adjacent reports
// joined.
using skip_runs = std::vector<std::pair<size_t, size_t>>;

// The buffer being decoded, as the skip listener's context.
struct skip_reading {
  const unsigned char *buf;
  size_t len, base;  // base: stream offset of buf[0]
  skip_runs *runs;
};

inline void record_skip(void *ctx, ef_parser *, const unsigned char *bytes, size_t count) {
  auto *rd = static_cast<skip_reading *>(ctx);
  if (bytes < rd->buf || count == 0 || count > rd->len || bytes + count > rd->buf + rd->len)
    abort();
  size_t at = rd->base + static_cast<size_t>(bytes - rd->buf);
  skip_runs &s = *rd->runs;
  if (!s.empty() && at < s.back().first + s.back().second) abort();  // out of order, or twice
  if (!s.empty() && at == s.back().first + s.back().second) {
    s.back().second += count;
  } else {
    s.emplace_back(at, count);
  }
}

// Converts what is left of p's input with calls of `cap` bytes each until a
// call writes nothing; aborts when a call reports or writes more than cap
// (eight guard bytes follow the buffer).
inline std::vector<uint8_t> convert_in(ef_parser *p, ef_conv *c, size_t cap) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf(cap + 8);
  for (;;) {
    memset(buf.data(), 0x5A, buf.size());
    size_t n = c->convert(c, buf.data(), cap, p);
    check(n <= cap);
    for (size_t i = cap; i < buf.size(); i++) check(buf[i] == 0x5A);
    if (n == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

}  // namespace tessel_fuzz

#endif

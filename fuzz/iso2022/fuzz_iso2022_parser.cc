// Fuzz target: arbitrary bytes through the ISO 2022 engine in each of its
// initial configurations (chosen by the first byte). The input is decoded
// whole and again in chunks cut where the second byte says, with the
// incomplete tail of each chunk carried into the next as callers do; both
// must give the same characters and report the same skipped bytes (each
// inside its buffer, in order, once). Chunks are exact-size heap copies,
// so a read past a buffer is caught by AddressSanitizer.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <stdio.h>

#include <utility>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_iso2022_cases.h"

namespace {

struct result {
  std::vector<uint64_t> chars;
  size_t tail = 0;
  tessel_fuzz::skip_runs skipped;
};

uint64_t pack(const ef_char &c) {
  uint64_t v = 0;
  memcpy(&v, &c, sizeof(c));
  return v;
}

result decode(ef_parser *p, const uint8_t *data, size_t size, size_t step) {
  result r;
  std::vector<uint8_t> carry;
  size_t pos = 0;
  do {
    size_t n = step ? (size - pos < step ? size - pos : step) : size - pos;
    std::vector<uint8_t> joined = carry;
    joined.insert(joined.end(), data + pos, data + pos + n);
    size_t base = pos - carry.size();
    pos += n;
    uint8_t *buf = static_cast<uint8_t *>(malloc(joined.empty() ? 1 : joined.size()));
    if (!joined.empty()) memcpy(buf, joined.data(), joined.size());
    p->set_input(p, buf, joined.size());
    tessel_fuzz::skip_reading rd{buf, joined.size(), base, &r.skipped};
    ef_set_skip_listener(tessel_fuzz::record_skip, &rd);
    ef_char c;
    while (ef_parser_next_char(p, &c)) {
      if (c.size > 4) abort();
      r.chars.push_back(pack(c));
    }
    ef_set_skip_listener(nullptr, nullptr);
    if (p->remaining > joined.size()) abort();
    carry.assign(p->cur, p->cur + p->remaining);
    free(buf);
  } while (pos < size);
  r.tail = carry.size();
  return r;
}

}  // namespace

using tessel_fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint8_t *input = data;
  size_t input_size = size;
  if (size < 2) return 0;
  constexpr size_t count = fuzz_iso2022::kParsers.size();
  auto make = fuzz_iso2022::kParsers[data[0] % count];
  size_t step = 1 + data[1] % 16;
  data += 2;
  size -= 2;

  ef_parser *whole = make();
  ef_parser *chunked = make();
  if (!whole || !chunked) abort();
  result a = decode(whole, data, size, 0);
  result b = decode(chunked, data, size, step);
  if (a.chars != b.chars || a.tail != b.tail) fail("chunked decoding differs", input, input_size);
  if (a.skipped != b.skipped) fail("chunked decoding skips other bytes", input, input_size);

  // init gives back the constructor's state: the same input decodes alike.
  whole->init(whole);
  result c = decode(whole, data, size, 0);
  if (c.chars != a.chars) fail("decoding after init differs", input, input_size);
  whole->destroy(whole);
  chunked->destroy(chunked);
  return 0;
}

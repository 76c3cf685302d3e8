// Fuzz target: the CJK multi-byte and single-byte parsers (chosen by the
// first byte) on arbitrary bytes. The rest of the input is decoded whole
// and again cut at a position given by the second byte, carrying the
// incomplete tail as a caller must; both must give the same characters and
// report the same skipped bytes (each inside its buffer, in order, once),
// every character must have a sane size, and the parser must stop.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_cjk_codecs.h"

namespace {

struct result {
  std::vector<ef_char> chars;
  std::vector<unsigned char> tail;
  tessel_fuzz::skip_runs skipped;
};

void decode_piece(ef_parser *p, const std::vector<unsigned char> &buf, size_t base, result &r) {
  // An exact-size heap copy, so reading past it is caught.
  unsigned char *copy = static_cast<unsigned char *>(malloc(buf.size() ? buf.size() : 1));
  if (!buf.empty()) memcpy(copy, buf.data(), buf.size());
  p->set_input(p, copy, buf.size());
  tessel_fuzz::skip_reading rd{copy, buf.size(), base, &r.skipped};
  ef_set_skip_listener(tessel_fuzz::record_skip, &rd);
  ef_char ch;
  size_t guard = 0;
  while (ef_parser_next_char(p, &ch)) {
    if (ch.size > 4) abort();
    if (++guard > buf.size() + 1) abort();  // more characters than bytes: no progress
    for (unsigned i = ch.size; i < 4; i++) ch.ch[i] = 0;
    r.chars.push_back(ch);
  }
  ef_set_skip_listener(nullptr, nullptr);
  if (p->remaining > buf.size()) abort();
  r.tail.assign(p->cur, p->cur + p->remaining);
  free(copy);
}

result decode(ef_parser *(*make)(void), const uint8_t *data, size_t size, size_t cut) {
  ef_parser *p = make();
  result r;
  std::vector<unsigned char> first(data, data + cut), second;
  decode_piece(p, first, 0, r);
  second = r.tail;
  second.insert(second.end(), data + cut, data + size);
  size_t base = cut - r.tail.size();
  r.tail.clear();
  decode_piece(p, second, base, r);
  p->destroy(p);
  return r;
}

bool same(const result &a, const result &b) {
  if (a.chars.size() != b.chars.size() || a.tail != b.tail || a.skipped != b.skipped) return false;
  for (size_t i = 0; i < a.chars.size(); i++)
    if (memcmp(&a.chars[i], &b.chars[i], sizeof(ef_char)) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  auto make = fuzz_cjk::parsers[data[0] % fuzz_cjk::parser_count];
  size_t cut = data[1];
  data += 2;
  size -= 2;
  if (cut > size) cut = size;
  result whole = decode(make, data, size, 0);
  result split = decode(make, data, size, cut);
  if (!same(whole, split)) abort();
  return 0;
}

// Fuzzes the UTF parsers and converters: arbitrary bytes decoded whole and
// in chunks (with the incomplete-tail protocol) must give the same
// characters, and converting into a tiny output buffer must never write
// past it and must give the bytes of a large buffer.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>

#include "fuzz_checks.h"
#include "test_parsers.h"

namespace {

using tessel_fuzz::check;

ef_parser *(*const parsers[])(void) = {
    ef_utf8_parser_new,  ef_utf16_parser_new,   ef_utf16le_parser_new,
    ef_utf32_parser_new, ef_utf32le_parser_new, tessel_test::ucs4_codepoint_parser_new};
ef_conv *(*const convs[])(void) = {ef_utf8_conv_new, ef_utf16_conv_new, ef_utf16le_conv_new,
                                   ef_utf32_conv_new};

std::vector<uint64_t> decode(ef_parser *(*make)(void), const uint8_t *data, size_t size,
                             size_t chunk) {
  ef_parser *p = make();
  std::vector<uint64_t> out;
  std::vector<uint8_t> buf;
  size_t pos = 0;
  do {
    size_t n = size - pos < chunk ? size - pos : chunk;
    buf.insert(buf.end(), data + pos, data + pos + n);
    pos += n;
    p->set_input(p, buf.data(), buf.size());
    ef_char c;
    while (ef_parser_next_char(p, &c)) {
      uint64_t v = (uint64_t(uint16_t(c.cs)) << 48) | (uint64_t(c.property) << 40) |
                   (uint64_t(c.size) << 32);
      for (unsigned i = 0; i < c.size && i < 4; i++) v |= uint64_t(c.ch[i]) << (24 - 8 * i);
      out.push_back(v);
    }
    check(p->remaining == 0 || p->at_end);
    std::vector<uint8_t> tail(p->cur, p->cur + p->remaining);
    buf.swap(tail);
  } while (pos < size);
  out.push_back(buf.size());
  p->destroy(p);
  return out;
}

std::vector<uint8_t> convert(ef_parser *(*mp)(void), ef_conv *(*mc)(void), const uint8_t *data,
                             size_t size, size_t cap) {
  ef_parser *p = mp();
  ef_conv *c = mc();
  p->set_input(p, data, size);
  std::vector<uint8_t> out = tessel_fuzz::convert_in(p, c, cap);
  p->destroy(p);
  c->destroy(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  unsigned pick = data[0], cap = 1 + data[1] % 16;
  data += 2, size -= 2;
  auto mp = parsers[pick % 6];
  auto mc = convs[(pick / 6) % 4];
  size_t chunk = 1 + (pick >> 5) % 7;
  check(decode(mp, data, size, chunk) == decode(mp, data, size, size + 1));
  std::vector<uint8_t> big = convert(mp, mc, data, size, size * 8 + 16);
  std::vector<uint8_t> small = convert(mp, mc, data, size, cap);
  if (cap >= 6) {  // the longest character any of these writes (a six-byte UTF-8 form)
    check(small == big);
  } else {
    check(small.size() <= big.size() && std::equal(small.begin(), small.end(), big.begin()));
  }
  return 0;
}

// Shared pieces of the ISO 2022 family's tests: characters written as
// strings, byte helpers, a parser that replays given characters, and a
// sample stream of every encoding.
#ifndef ISO2022_TEST_UTIL_H
#define ISO2022_TEST_UTIL_H

#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <tessel/ef_char.h>
#include <tessel/ef_parser.h>

#include "list_parser.h"
#include "streaming_check.h"

namespace iso2022_test {

using tessel_test::bytes;

// A character as tessel_test::describe writes it, from the charset, the
// code bytes in hex ("24 22") and the property.
inline std::string C(int cs, const char *code, unsigned prop = 0) {
  unsigned b[4] = {0, 0, 0, 0};
  int n = sscanf(code, "%x %x %x %x", &b[0], &b[1], &b[2], &b[3]);
  ef_char c{};
  for (int i = 0; i < n; i++) c.ch[i] = static_cast<unsigned char>(b[i]);
  c.size = static_cast<unsigned char>(n);
  c.property = static_cast<unsigned char>(prop);
  c.cs = static_cast<int16_t>(cs);
  return tessel_test::describe(c);
}

inline ef_char make_char(int cs, std::initializer_list<unsigned> code) {
  ef_char c{};
  for (unsigned b : code) c.ch[c.size++] = static_cast<unsigned char>(b);
  c.cs = static_cast<int16_t>(cs);
  return c;
}

inline ef_char ucs4(uint32_t cp) {
  ef_char c{};
  ef_int_to_bytes(c.ch, 4, cp);
  c.size = 4;
  c.cs = ISO10646_UCS4;
  return c;
}

inline bytes to_bytes(const char *s) { return bytes(s, s + strlen(s)); }

inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

using tessel_test::list_parser_new;

struct parser_sample {
  const char *name;
  tessel_test::parser_maker make;
  bytes input;
  size_t min_chars;
};

std::vector<parser_sample> parser_samples();

}  // namespace iso2022_test

#endif

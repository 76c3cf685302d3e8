// Characters and bytes for libtessel's tests, the stand-in table modules,
// the table tests and the fuzz targets: byte vectors and their hex form,
// characters built from a charset and code bytes, characters as text, and
// code points written as UCS-4 or UTF-16. Header-only, without gtest and
// without calls into the library, so that anything can include it. UTF-8
// comes from ombu_internal/utf.h, the one UTF helper.
#ifndef TESSEL_TESTS_TEST_CHARS_H
#define TESSEL_TESTS_TEST_CHARS_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <ombu_internal/utf.h>
#include <tessel/ef_char.h>

namespace tessel_test {

using bytes = std::vector<unsigned char>;

inline bytes to_bytes(const std::string &s) { return bytes(s.begin(), s.end()); }

// The parts one after the other.
inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// "82 A0 41" for those three bytes.
inline std::string hex(const unsigned char *p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof(b), i ? " %02X" : "%02X", p[i]);
    s += b;
  }
  return s;
}
inline std::string hex(const bytes &b) { return hex(b.data(), b.size()); }

// Bytes from "82 A0 41".
inline bytes from_hex(const char *text) {
  bytes out;
  unsigned v;
  int n;
  while (sscanf(text, "%x%n", &v, &n) == 1) {
    out.push_back(static_cast<unsigned char>(v));
    text += n;
  }
  return out;
}

// A character as text: "cs:size:prop:bytes", only significant bytes.
inline std::string describe(const ef_char &c) {
  char head[32];
  snprintf(head, sizeof(head), "%d:%u:%u:", c.cs, c.size, c.property);
  return head + hex(c.ch, c.size <= 4 ? c.size : 4);
}

// Fills *dst with `size` code bytes holding `code` (most significant
// first), in charset cs, no property; returns 1, as a table lookup that
// found the character does.
inline int set_char(ef_char *dst, uint32_t code, unsigned size, int cs) {
  for (unsigned i = 0; i < size; i++) dst->ch[i] = (code >> (8 * (size - 1 - i))) & 0xFF;
  dst->size = static_cast<unsigned char>(size);
  dst->property = 0;
  dst->cs = static_cast<int16_t>(cs);
  return 1;
}

inline ef_char char_of(int cs, uint32_t code, unsigned size) {
  ef_char c{};
  set_char(&c, code, size, cs);
  return c;
}

inline ef_char make_char(int cs, std::initializer_list<unsigned> code, unsigned prop = 0) {
  ef_char c{};
  for (unsigned b : code) c.ch[c.size++] = static_cast<unsigned char>(b);
  c.property = static_cast<unsigned char>(prop);
  c.cs = static_cast<int16_t>(cs);
  return c;
}

// From the code bytes in hex ("24 22"), at most four.
inline ef_char make_char(int cs, const char *code, unsigned prop = 0) {
  bytes b = from_hex(code);
  ef_char c{};
  for (size_t i = 0; i < b.size() && i < 4; i++) c.ch[i] = b[i];
  c.size = static_cast<unsigned char>(b.size());
  c.property = static_cast<unsigned char>(prop);
  c.cs = static_cast<int16_t>(cs);
  return c;
}

// A character as describe() writes it.
inline std::string C(int cs, const char *code, unsigned prop = 0) {
  return describe(make_char(cs, code, prop));
}

inline ef_char ucs4(uint32_t cp) { return char_of(ISO10646_UCS4, cp, 4); }

// The code bytes of c as one number, most significant first.
inline uint32_t char_value(const ef_char &c) {
  uint32_t v = 0;
  for (unsigned i = 0; i < c.size && i < 4; i++) v = (v << 8) | c.ch[i];
  return v;
}

// Appends v as one code unit of `unit` bytes in the given byte order.
template <typename Bytes>
inline void append_unit(Bytes &to, uint32_t v, unsigned unit, bool big_endian) {
  for (unsigned i = 0; i < unit; i++) {
    unsigned shift = 8 * (big_endian ? unit - 1 - i : i);
    to.push_back(static_cast<typename Bytes::value_type>((v >> shift) & 0xFF));
  }
}

// Appends code as UTF-16 in the given byte order, a surrogate pair above
// the BMP (a lone surrogate as it is).
template <typename Bytes>
inline void append_utf16(Bytes &to, uint32_t code, bool big_endian) {
  if (code < 0x10000) {
    append_unit(to, code, 2, big_endian);
  } else {
    append_unit(to, ombu::utf16_high_of(code), 2, big_endian);
    append_unit(to, ombu::utf16_low_of(code), 2, big_endian);
  }
}

template <typename Bytes>
inline void append_utf32(Bytes &to, uint32_t code, bool big_endian) {
  append_unit(to, code, 4, big_endian);
}

// UCS-4: big-endian, four bytes a code point.
template <typename Bytes>
inline void append_ucs4(Bytes &to, uint32_t code) {
  append_unit(to, code, 4, true);
}

}  // namespace tessel_test

#endif

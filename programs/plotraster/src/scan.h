// Small text scanners shared by the command handlers.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace plotraster {

inline int64_t clamp_int(int64_t v) { return std::clamp<int64_t>(v, INT_MIN, INT_MAX); }

inline int64_t clamp_int_add(int64_t a, int64_t b) { return clamp_int(a + b); }

inline bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char *skip_blanks(const char *b, const char *e) {
  while (b < e && is_space(static_cast<unsigned char>(*b))) b++;
  return b;
}

// An integer the way the C library's conversion reads one (leading blanks,
// optional sign, digits), saturating instead of overflowing; a fraction
// after the digits is read and dropped. `digits` tells whether any digit
// was read, `end` where the number stops.
inline int64_t read_number(const char *b, const char *e, bool *digits = nullptr,
                           const char **end = nullptr) {
  b = skip_blanks(b, e);
  bool neg = false;
  const char *start = b;
  if (b < e && (*b == '+' || *b == '-')) neg = *b++ == '-';
  int64_t v = 0;
  bool any = false;
  for (; b < e && *b >= '0' && *b <= '9'; b++) {
    any = true;
    if (v < (int64_t(1) << 40)) v = v * 10 + (*b - '0');
  }
  if (any && b < e && *b == '.')
    for (b++; b < e && *b >= '0' && *b <= '9'; b++) {
    }
  if (digits) *digits = any;
  if (end) *end = any ? b : start;
  return clamp_int(neg ? -v : v);
}

// Integer square root, exact for every argument.
inline int64_t isqrt(unsigned __int128 n) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<long double>(n)));
  while (r > 0 && static_cast<unsigned __int128>(r) * r > n) r--;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= n) r++;
  return r;
}

// The ")" that closes the "(" at `p` (nested lists and quoted strings stay
// together), or `e` when there is none.
inline const char *match_paren(const char *p, const char *e) {
  int nest = 0;
  for (const char *q = p; q < e; q++) {
    char c = *q;
    if (c == '\'' || c == '"') {
      const char *r = q + 1;
      while (r < e && *r != c) r++;
      if (r == e) return e;
      q = r;
    } else if (c == '(') {
      nest++;
    } else if (c == ')') {
      if (--nest == 0) return q;
    }
  }
  return e;
}

}  // namespace plotraster

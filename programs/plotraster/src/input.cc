// Line splitting of ReGIS input. Lines are read whole, whatever their
// length: captured terminal output is often one very long line, and a
// coordinate or string cut in two would be misread.
#include <cstdlib>
#include <cstring>

#include "plotter.h"

namespace plotraster {

void LineFeeder::line(const char *s, size_t n) {
  if (first_) {
    first_ = false;
    // Data sent to a terminal starts with an escape sequence ending in the
    // device-control introducer "...p"; without a "p" the line is all escape.
    if (n > 0 && s[0] == 0x1B) {
      const char *p = static_cast<const char *>(memchr(s, 'p', n));
      size_t skip = p ? static_cast<size_t>(p - s) + 1 : n;
      s += skip;
      n -= skip;
    }
  }
  plotter_.feed_line(s, n);
}

void LineFeeder::buffer(const char *s, size_t n) {
  const char *e = s + n;
  while (s < e) {
    const char *nl = static_cast<const char *>(memchr(s, '\n', static_cast<size_t>(e - s)));
    const char *end = nl ? nl + 1 : e;
    line(s, static_cast<size_t>(end - s));
    s = end;
  }
}

bool LineFeeder::stream(FILE *f) {
  char *buf = nullptr;
  size_t cap = 0;
  ssize_t got;
  while ((got = getline(&buf, &cap, f)) >= 0) line(buf, static_cast<size_t>(got));
  free(buf);
  return !ferror(f);
}

}  // namespace plotraster

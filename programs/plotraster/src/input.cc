// Line splitting of ReGIS input. Lines are read whole, whatever their
// length: captured terminal output is often one very long line, and a
// coordinate or string cut in two would be misread. A construct that runs
// over several lines (an option list, a comment string, a macrograph
// definition) is held back and fed again once more lines have arrived.
#include <cerrno>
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
  if (carry_.empty()) {
    size_t done = plotter_.feed(s, n, true);
    if (done < n) {
      carry_.assign(s + done, n - done);
      tried_ = carry_.size();
    }
    return;
  }
  carry_.append(s, n);
  if (carry_.size() >= kMaxCarry) {
    // Long enough: the open construct runs to the end of what is held.
    finish();
    return;
  }
  // Trying again only once the held text has doubled keeps the work linear
  // however many lines an open construct spans.
  if (carry_.size() < 2 * tried_) return;
  size_t done = plotter_.feed(carry_.data(), carry_.size(), true);
  carry_.erase(0, done);
  tried_ = carry_.size();
}

void LineFeeder::finish() {
  if (carry_.empty()) return;
  plotter_.feed(carry_.data(), carry_.size(), false);
  carry_.clear();
  tried_ = 0;
}

void LineFeeder::buffer(const char *s, size_t n) {
  const char *e = s + n;
  while (s < e) {
    const char *nl = static_cast<const char *>(memchr(s, '\n', static_cast<size_t>(e - s)));
    const char *end = nl ? nl + 1 : e;
    line(s, static_cast<size_t>(end - s));
    s = end;
  }
  finish();
}

bool LineFeeder::stream(FILE *f) {
  char *buf = nullptr;
  size_t cap = 0;
  ssize_t got;
  while ((got = getline(&buf, &cap, f)) >= 0) line(buf, static_cast<size_t>(got));
  free(buf);
  bool ok = !ferror(f);
  int err = errno;
  finish();
  errno = err;
  return ok;
}

}  // namespace plotraster

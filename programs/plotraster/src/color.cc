// Colour specifiers: map indexes, the eight colour letters, HLS with the
// hue origin at blue, and the RGB form of the screen background.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "plotter.h"
#include "scan.h"

namespace plotraster {

namespace {

uint32_t letter_color(char c) {
  switch (toupper(static_cast<unsigned char>(c))) {
    case 'D':
      return 0xFF000000;
    case 'R':
      return 0xFFFF0000;
    case 'G':
      return 0xFF00FF00;
    case 'B':
      return 0xFF0000FF;
    case 'C':
      return 0xFF00FFFF;
    case 'Y':
      return 0xFFFFFF00;
    case 'M':
      return 0xFFFF00FF;
    case 'W':
      return 0xFFFFFFFF;
    default:
      return 0;
  }
}

double hue_part(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

// H 0-360 with 0 at blue (120 red, 240 green), L and S 0-100.
uint32_t hls_to_argb(int64_t hue, int64_t light, int64_t sat) {
  double h = static_cast<double>(((hue + 240) % 360 + 360) % 360) / 360;
  double l = static_cast<double>(std::clamp<int64_t>(light, 0, 100)) / 100;
  double s = static_cast<double>(std::clamp<int64_t>(sat, 0, 100)) / 100;
  double r = l, g = l, b = l;
  if (s > 0) {
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    r = hue_part(p, q, h + 1.0 / 3);
    g = hue_part(p, q, h);
    b = hue_part(p, q, h - 1.0 / 3);
  }
  auto ch = [](double v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
}

// The text inside "I(...)" or "M n(...)": a letter, HLS components in any
// order (missing ones are 0), or R..G..B.. with decimal components; each may
// follow "A". `exact` tells the RGB form, which is used as it stands.
bool Plotter::color_spec(const char *b, const char *e, uint32_t *argb, bool *exact) const {
  *exact = false;
  b = skip_blanks(b, e);
  if (b < e && (*b == 'A' || *b == 'a')) b = skip_blanks(b + 1, e);
  if (b >= e) return false;
  char c = static_cast<char>(toupper(static_cast<unsigned char>(*b)));
  const char *after = skip_blanks(b + 1, e);
  if (c == 'R' && after < e &&
      (isdigit(static_cast<unsigned char>(*after)) || *after == '-' || *after == '+')) {
    std::string s(b, e);
    int r, g, bl;
    if (sscanf(s.c_str(), "%*1[Rr]%dG%dB%d", &r, &g, &bl) != 3) return false;
    auto ch = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    *argb = 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(bl);
    *exact = true;
    return true;
  }
  if (letter_color(c) && after == e) {
    *argb = letter_color(c);
    return true;
  }
  int64_t hls[3] = {0, 0, 0};
  bool any = false;
  const char *q = b;
  while (q < e) {
    q = skip_blanks(q, e);
    if (q >= e) break;
    int k;
    switch (toupper(static_cast<unsigned char>(*q))) {
      case 'H':
        k = 0;
        break;
      case 'L':
        k = 1;
        break;
      case 'S':
        k = 2;
        break;
      default:
        return false;
    }
    bool digits;
    const char *end;
    hls[k] = read_number(q + 1, e, &digits, &end);
    if (!digits) return false;
    any = true;
    q = end;
  }
  if (!any) return false;
  *argb = hls_to_argb(hls[0], hls[1], hls[2]);
  return true;
}

// The entry of the colour map nearest to `argb` (squared RGB distance; the
// lowest index wins a tie).
int Plotter::nearest_index(uint32_t argb) const {
  int best = 0;
  int64_t best_d = INT64_MAX;
  for (int i = 0; i < 16; i++) {
    int64_t d = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
      int64_t v = int64_t(argb >> sh & 0xFF) - int64_t(map_[i] >> sh & 0xFF);
      d += v * v;
    }
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// "M n (spec) n (spec) ..." after the M of a screen option.
void Plotter::set_map(const char *b, const char *e) {
  const char *q = b;
  while (q < e) {
    q = skip_blanks(q, e);
    if (q < e && *q == ',') {
      q++;
      continue;
    }
    bool digits;
    const char *end;
    int64_t n = read_number(q, e, &digits, &end);
    if (!digits) return;
    q = skip_blanks(end, e);
    if (q >= e || *q != '(') return;
    const char *close = match_paren(q, e);
    uint32_t c;
    bool exact;
    if (n >= 0 && n < 16 && color_spec(q + 1, close, &c, &exact)) map_[n] = c;
    q = close < e ? close + 1 : e;
  }
}

}  // namespace plotraster

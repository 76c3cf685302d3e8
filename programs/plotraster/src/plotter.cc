// The ReGIS dispatcher and the drawing primitives. A pixel write either goes
// through put(), which clips to the canvas, or belongs to a figure already
// shown to lie wholly on it, so no coordinate can reach memory outside.
#include "plotter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace plotraster {

namespace {

constexpr uint32_t kColorMap[16] = {
    0xFF000000, 0xFF3333CC, 0xFFCC2121, 0xFF33CC33, 0xFFCC33CC, 0xFF33CCCC,
    0xFFCCCC33, 0xFF878787, 0xFF424242, 0xFF545499, 0xFF994242, 0xFF549954,
    0xFF995499, 0xFF549999, 0xFF999954, 0xFFCCCCCC};

struct CellSize {
  int height, width;
};
constexpr CellSize kCells[17] = {
    {10, 9},    {20, 9},    {30, 18},   {45, 27},   {60, 36},   {75, 45},
    {90, 54},   {105, 63},  {120, 72},  {135, 81},  {150, 90},  {165, 99},
    {180, 108}, {195, 117}, {210, 126}, {225, 135}, {240, 144}};

// Font sizes outside this range make no sense on the canvas and can make
// the font library fail or allocate huge glyphs.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = kHeight;

constexpr int kMaxLinePixels = 1000;

int64_t clamp_int(int64_t v) { return std::clamp<int64_t>(v, INT_MIN, INT_MAX); }

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads an integer the way the C library's conversion does (leading blanks,
// optional sign, digits, anything after is ignored), saturating instead of
// overflowing. `digits` tells whether any digit was read.
int64_t read_int(const char *b, const char *e, bool *digits = nullptr) {
  while (b < e && is_space(static_cast<unsigned char>(*b))) b++;
  bool neg = false;
  if (b < e && (*b == '+' || *b == '-')) neg = *b++ == '-';
  int64_t v = 0;
  bool any = false;
  for (; b < e && *b >= '0' && *b <= '9'; b++) {
    any = true;
    if (v < (int64_t(1) << 40)) v = v * 10 + (*b - '0');
  }
  if (digits) *digits = any;
  return clamp_int(neg ? -v : v);
}

// One coordinate value: relative when it starts with a sign (or is empty),
// absolute otherwise.
int coord_value(const char *b, const char *e, int base) {
  if (b == e) return base;
  if (*b == '+' || *b == '-') {
    int64_t v = int64_t(base) + read_int(b, e);
    return static_cast<int>(clamp_int(v < 0 ? 0 : v));
  }
  return static_cast<int>(read_int(b, e));
}

bool read_index(const char *b, const char *e, int64_t *n) {
  bool digits;
  *n = read_int(b, e, &digits);
  return digits;
}

// Smallest y >= 0 with y * (y + 1) >= m.
int64_t half_root(unsigned __int128 m) {
  if (m == 0) return 0;
  long double s = sqrtl(static_cast<long double>(m) * 4 + 1);
  int64_t y = static_cast<int64_t>((s - 1) / 2);
  if (y < 0) y = 0;
  while (static_cast<unsigned __int128>(y) * (y + 1) < m) y++;
  while (y > 0 && static_cast<unsigned __int128>(y - 1) * y >= m) y--;
  return y;
}

int64_t isqrt(unsigned __int128 n) {
  int64_t r = static_cast<int64_t>(sqrtl(static_cast<long double>(n)));
  while (r > 0 && static_cast<unsigned __int128>(r) * r > n) r--;
  while (static_cast<unsigned __int128>(r + 1) * (r + 1) <= n) r++;
  return r;
}

}  // namespace

inline __attribute__((always_inline)) void Plotter::put(int64_t x, int64_t y, uint32_t c) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  int ix = static_cast<int>(x), iy = static_cast<int>(y);
  pix_[iy * kWidth + ix] = c;
  if (c == 0) mark_box(ix, iy, ix, iy);
}

// Widens the box that holds every marker pixel.
inline void Plotter::mark_box(int x0, int y0, int x1, int y1) {
  zx0_ = std::min(zx0_, x0);
  zy0_ = std::min(zy0_, y0);
  zx1_ = std::max(zx1_, x1);
  zy1_ = std::max(zy1_, y1);
}

// A line being dispatched. It remembers from where on there is no "]" left,
// so that a run of unmatched "[" costs linear time.
struct Plotter::Cursor {
  const char *end;
  const char *no_rbracket = nullptr;
};

Plotter::Plotter() {
  canvas_ = SDL_CreateRGBSurface(0, kWidth, kHeight, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                 0xFF000000);
  if (!canvas_) return;
  if (canvas_->pitch != kWidth * 4) {
    SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
    return;
  }
  pix_ = static_cast<uint32_t *>(canvas_->pixels);
  clear(background_);
}

Plotter::~Plotter() {
  if (font_) TTF_CloseFont(font_);
  if (ttf_started_) TTF_Quit();
  if (canvas_) SDL_FreeSurface(canvas_);
}

uint32_t Plotter::pixel(int x, int y) const {
  if (!pix_ || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return pix_[y * kWidth + x];
}

bool Plotter::save_bmp(const char *path) const {
  return canvas_ && SDL_SaveBMP(canvas_, path) == 0;
}

void Plotter::feed_line(const char *line, size_t n) {
  if (!canvas_) return;
  const char *e = line + n;
  if (e > line && e[-1] == '\n') e--;
  if (e > line && e[-1] == '\r') e--;
  dispatch(line, e);
}

void Plotter::dispatch(const char *b, const char *e) {
  Cursor cur{e};
  const char *p = b;
  while (p < e) {
    Command c = Command::none;
    switch (*p) {
      case 'C': c = Command::circle; break;
      case 'F': c = Command::fill; break;
      case 'P': c = Command::position; break;
      case 'S': c = Command::screen; break;
      case 'T': c = Command::text; break;
      case 'V':
      case 'v': c = Command::vector; break;
      case 'W': c = Command::writing; break;
      default: break;
    }
    if (c != Command::none) {
      command_ = c;
      depth_ = 0;
      centre_ = false;
      p++;
      if (p < e) p += apply(cur, p);
      continue;
    }
    size_t n = apply(cur, p);
    p += n ? n : 1;
  }
}

size_t Plotter::apply(Cursor &cur, const char *p) {
  switch (command_) {
    case Command::position: return do_position(cur, p);
    case Command::vector: return do_vector(cur, p);
    case Command::circle: return do_circle(cur, p);
    case Command::fill: return do_fill(cur, p);
    case Command::screen: return do_screen(cur, p);
    case Command::writing: return do_writing(cur, p);
    case Command::text: return do_text(cur, p);
    case Command::none: break;
  }
  return 0;
}

// "[x,y]" up to the next "]" on the line; 0 when there is none.
size_t Plotter::parse_coord(Cursor &cur, const char *p, int base_x, int base_y, int *ox,
                            int *oy) {
  if (*p != '[') return 0;
  if (cur.no_rbracket && p >= cur.no_rbracket) return 0;
  const char *b = p + 1, *q = b, *comma = nullptr;
  for (; q < cur.end && *q != ']'; q++)
    if (*q == ',' && !comma) comma = q;
  if (q == cur.end) {
    cur.no_rbracket = p;
    return 0;
  }
  *ox = coord_value(b, comma ? comma : q, base_x);
  *oy = comma ? coord_value(comma + 1, q, base_y) : base_y;
  return static_cast<size_t>(q + 1 - p);
}

// "(" items ")": split at the commas outside nested parentheses and
// brackets; a list without its ")" runs to the end of the line.
size_t Plotter::parse_options(const char *p, const char *e, Item *items, int *count) {
  *count = 0;
  if (*p != '(') return 0;
  const char *q = p + 1;
  const char *start = q;
  int nest = 0;
  bool bracket = false;
  auto add = [&](const char *end) {
    if (*count < kMaxItems) items[(*count)++] = Item{start, end};
  };
  for (; q < e; q++) {
    char c = *q;
    if (bracket) {
      if (c == ']') bracket = false;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '(') {
      nest++;
    } else if (c == ')') {
      if (nest == 0) {
        add(q);
        return static_cast<size_t>(q + 1 - p);
      }
      nest--;
    } else if (c == ',' && nest == 0) {
      add(q);
      start = q + 1;
    }
  }
  add(e);
  return static_cast<size_t>(e - p);
}

size_t Plotter::do_position(Cursor &cur, const char *p) {
  int nx, ny;
  size_t n = parse_coord(cur, p, x_, y_, &nx, &ny);
  if (n) {
    x_ = nx;
    y_ = ny;
  }
  return n;
}

size_t Plotter::do_vector(Cursor &cur, const char *p) {
  if (*p == '[') {
    int nx, ny;
    size_t n = parse_coord(cur, p, x_, y_, &nx, &ny);
    if (n) {
      draw_line(x_, y_, nx, ny);
      x_ = nx;
      y_ = ny;
    }
    return n;
  }
  if (*p == '(' && cur.end - p >= 3 && p[2] == ')') {
    switch (p[1]) {
      case 'B':
      case 'S':
        if (depth_ < kStackSize) stack_[depth_] = StackEntry{p[1] == 'S', x_, y_};
        depth_++;
        break;
      case 'E':
        if (depth_ > 0) {
          depth_--;
          if (depth_ < kStackSize && !stack_[depth_].marker) {
            draw_line(x_, y_, stack_[depth_].x, stack_[depth_].y);
            x_ = stack_[depth_].x;
            y_ = stack_[depth_].y;
          }
        }
        break;
      default: break;
    }
    return 3;
  }
  return 0;
}

size_t Plotter::do_circle(Cursor &cur, const char *p) {
  if (*p == '(' && cur.end - p >= 3 && p[1] == 'C' && p[2] == ')') {
    centre_ = true;
    return 3;
  }
  int px, py;
  size_t n = parse_coord(cur, p, x_, y_, &px, &py);
  if (!n) return 0;
  int64_t dx = int64_t(px) - x_, dy = int64_t(py) - y_;
  int64_t r;
  if (dx == 0)
    r = dy < 0 ? -dy : dy;
  else if (dy == 0)
    r = dx < 0 ? -dx : dx;
  else
  {
    // |dx|, |dy| < 2^33: their squares need more than 64 bits.
    unsigned __int128 ux = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    unsigned __int128 uy = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    r = isqrt(ux * ux + uy * uy);
  }
  if (centre_)
    draw_circle(px, py, r);
  else
    draw_circle(x_, y_, r);
  return n;
}

size_t Plotter::do_fill(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(p, cur.end, items, &count);
  if (!n) return 0;
  if (fill_nesting_ >= kMaxFillNesting) return n;
  uint32_t saved = writing_;
  writing_ = 0;
  fill_nesting_++;
  if (count > 0) dispatch(items[0].b, items[0].e);
  fill_nesting_--;
  writing_ = saved;
  fill_marked_region();
  return n;
}

size_t Plotter::do_screen(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(p, cur.end, items, &count);
  for (int i = 0; i < count; i++) {
    const Item &it = items[i];
    if (it.b == it.e) continue;
    if (*it.b == 'I') {
      if (it.e - it.b >= 2 && it.b[1] == '(') {
        // sscanf needs a terminated string; the item is short-lived.
        std::string s(it.b + 2, it.e);
        int r, g, b;
        if (sscanf(s.c_str(), "R%dG%dB%d", &r, &g, &b) == 3) {
          auto ch = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
          background_ = 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
        }
      } else {
        int64_t idx;
        if (read_index(it.b + 1, it.e, &idx) && idx >= 0 && idx < 16) background_ = kColorMap[idx];
      }
    } else if (*it.b == 'E') {
      clear(background_);
    }
  }
  return n;
}

size_t Plotter::do_writing(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(p, cur.end, items, &count);
  for (int i = 0; i < count; i++) {
    const Item &it = items[i];
    int64_t idx;
    if (it.e - it.b >= 1 && *it.b == 'I' && read_index(it.b + 1, it.e, &idx) && idx >= 0 &&
        idx < 16)
      writing_ = kColorMap[idx];
  }
  return n;
}

void Plotter::set_cell(int w, int h) {
  cell_w_ = w;
  cell_h_ = h;
  int64_t size = std::min<int64_t>(h, int64_t(2) * w) * 3 / 4;
  size = std::clamp<int64_t>(size, kMinFontSize, kMaxFontSize);
  if (size != font_size_) {
    font_size_ = static_cast<int>(size);
    if (font_) {
      TTF_CloseFont(font_);
      font_ = nullptr;
    }
  }
}

size_t Plotter::do_text(Cursor &cur, const char *p) {
  const char *q = p;
  if (*q == '(') {
    Item items[kMaxItems];
    int count;
    q += parse_options(q, cur.end, items, &count);
    for (int i = 0; i < count; i++) {
      const Item &it = items[i];
      if (it.e - it.b < 2 || *it.b != 'S') continue;
      if (it.b[1] == '[') {
        Cursor sub{it.e};
        int w, h;
        if (parse_coord(sub, it.b + 1, cell_w_, cell_h_, &w, &h)) set_cell(w, h);
      } else {
        int64_t idx;
        if (read_index(it.b + 1, it.e, &idx) && idx >= 0 && idx <= 16)
          set_cell(kCells[idx].width, kCells[idx].height);
      }
    }
  }
  if (q >= cur.end || (*q != '\'' && *q != '"')) return static_cast<size_t>(q - p);
  char quote = *q++;
  std::string s;
  while (q < cur.end) {
    if (*q == quote) {
      if (q + 1 < cur.end && q[1] == quote) {
        s += quote;
        q += 2;
        continue;
      }
      q++;
      break;
    }
    s += *q++;
  }
  draw_text(s);
  return static_cast<size_t>(q - p);
}

void Plotter::clear(uint32_t c) {
  std::fill(pix_, pix_ + kWidth * kHeight, c);
  zx0_ = kWidth, zy0_ = kHeight, zx1_ = -1, zy1_ = -1;
}

void Plotter::draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
  int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
  int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx - dy;
  uint32_t c = writing_;
  // Both ends on the canvas: every pixel between is too.
  if (x0 >= 0 && y0 >= 0 && x0 < kWidth && y0 < kHeight && x1 >= 0 && y1 >= 0 &&
      x1 < kWidth && y1 < kHeight) {
    int x = static_cast<int>(x0), y = static_cast<int>(y0);
    int ex = static_cast<int>(x1), ey = static_cast<int>(y1);
    if (c == 0) mark_box(std::min(x, ex), std::min(y, ey), std::max(x, ex), std::max(y, ey));
    int idx = static_cast<int>(dx), idy = static_cast<int>(dy), e = static_cast<int>(err);
    int isx = static_cast<int>(sx), isy = static_cast<int>(sy) * kWidth;
    uint32_t *const pix = pix_;
    int at = y * kWidth + x;
    // Along the major axis every step moves one pixel, so the loop runs
    // max(dx, dy) + 1 times (at most the line limit) and only the minor
    // axis needs a decision, taken without a branch.
    int n = std::min(std::max(idx, idy) + 1, kMaxLinePixels);
    if (idx >= idy) {
      for (int i = 0; i < n; i++) {
        pix[at] = c;
        int m = -static_cast<int>(2 * e < idx);
        e += (idx & m) - idy;
        at += isx + (isy & m);
      }
    } else {
      for (int i = 0; i < n; i++) {
        pix[at] = c;
        int m = -static_cast<int>(2 * e > -idy);
        e += idx - (idy & m);
        at += isy + (isx & m);
      }
    }
    return;
  }
  for (int n = 0; n < kMaxLinePixels; n++) {
    put(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int64_t e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x0 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Midpoint circle. The plain loop runs every step; for large radii only the
// steps whose points can fall on the canvas are visited, with y computed in
// closed form: y at step x is the smallest y with (x+1)^2 + y(y+1) >= r^2,
// except that the loop moves y by at most one per step.
void Plotter::draw_circle(int64_t cx, int64_t cy, int64_t r, int windowed) {
  if (r < 0) return;
  uint32_t c = writing_;
  auto plot8 = [&](int64_t x, int64_t y) {
    put(cx + x, cy + y, c);
    put(cx - x, cy + y, c);
    put(cx + x, cy - y, c);
    put(cx - x, cy - y, c);
    put(cx + y, cy + x, c);
    put(cx - y, cy + x, c);
    put(cx + y, cy - x, c);
    put(cx - y, cy - x, c);
  };
  if (windowed < 0) windowed = r > 2048;
  if (!windowed && cx - r - 1 >= 0 && cy - r - 1 >= 0 && cx + r + 1 < kWidth &&
      cy + r + 1 < kHeight) {
    // Wholly on the canvas.
    if (c == 0) {
      // Points stay within r of the centre, within 1 for r = 0.
      int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
      int ir = std::max(static_cast<int>(r), 1);
      mark_box(ix - ir, iy - ir, ix + ir, iy + ir);
    }
    uint32_t *o = pix_ + cy * kWidth + cx;
    int64_t x = 0, y = r, d = 1 - r, s = 5 - 2 * r, t = 3;
    while (y >= x) {
      if (d >= 0) {
        y--;
        d += s;
        s += 4;
      } else {
        d += t;
        s += 2;
      }
      int64_t yw = y * kWidth, xw = x * kWidth;
      o[yw + x] = c;
      o[yw - x] = c;
      o[-yw + x] = c;
      o[-yw - x] = c;
      o[xw + y] = c;
      o[xw - y] = c;
      o[-xw + y] = c;
      o[-xw - y] = c;
      x++;
      t += 2;
    }
    return;
  }
  if (!windowed || r < 1) {
    int64_t x = 0, y = r, d = 1 - r, s = 5 - 2 * r, t = 3;
    while (y >= x) {
      if (d >= 0) {
        y--;
        d += s;
        s += 4;
      } else {
        d += t;
        s += 2;
      }
      plot8(x, y);
      x++;
      t += 2;
    }
    return;
  }
  // The bounding box misses the canvas: nothing to draw.
  if (cx + r < 0 || cy + r < 0 || cx - r >= kWidth || cy - r >= kHeight) return;
  unsigned __int128 r2 = static_cast<unsigned __int128>(r) * r;
  auto closed_y = [&](int64_t x) {
    unsigned __int128 q = static_cast<unsigned __int128>(x + 1) * (x + 1);
    return q >= r2 ? 0 : half_root(r2 - q);
  };
  // Steps x whose points can be visible: cx +- x in the columns or cy +- x
  // in the rows.
  struct Range {
    int64_t lo, hi;
  };
  Range ranges[4] = {{-cx, kWidth - 1 - cx},
                     {cx - (kWidth - 1), cx},
                     {-cy, kHeight - 1 - cy},
                     {cy - (kHeight - 1), cy}};
  for (auto &rg : ranges) {
    rg.lo = std::max<int64_t>(rg.lo, 0);
    rg.hi = std::min<int64_t>(rg.hi, r);
  }
  std::sort(std::begin(ranges), std::end(ranges),
            [](const Range &a, const Range &b) { return a.lo < b.lo; });
  int64_t next = 0;  // first step not yet visited
  for (const Range &rg : ranges) {
    for (int64_t x = std::max(rg.lo, next); x <= rg.hi; x++) {
      int64_t prev = x == 0 ? r : closed_y(x - 1);
      if (prev < x) return;
      int64_t y = std::max(std::min(prev, closed_y(x)), prev - 1);
      plot8(x, y);
    }
    next = std::max(next, rg.hi + 1);
  }
}

// Segment flood over the non-marker pixels 4-connected to (sx, sy), setting
// them to the marker. Each stack entry is a run of row y - dy already filled
// whose neighbours in row y are still to be explored; the explicit stack
// keeps the depth off the C stack, and runs coming from a row are not
// rescanned in it.
void Plotter::flood_to_marker(int sx, int sy) {
  auto &st = flood_stack_;
  uint32_t *const pix = pix_;
  st.clear();
  auto push = [&](int y, int xl, int xr, int dy) {
    if (y + dy >= 0 && y + dy < kHeight) st.push_back(Segment{y, xl, xr, dy});
  };
  int bx0 = sx, bx1 = sx, by0 = sy, by1 = sy;
  push(sy, sx, sx, 1);
  push(sy + 1, sx, sx, -1);
  while (!st.empty()) {
    Segment sg = st.back();
    st.pop_back();
    int dy = sg.dy, y = sg.y + dy, x1 = sg.xl, x2 = sg.xr;
    uint32_t *row = pix + y * kWidth;
    int x = x1;
    for (; x >= 0 && row[x] != 0; x--) row[x] = 0;
    int l;
    if (x >= x1) goto skip;
    l = x + 1;
    bx0 = std::min(bx0, l);
    if (l < x1) push(y, l, x1 - 1, -dy);
    x = x1 + 1;
    do {
      for (; x < kWidth && row[x] != 0; x++) row[x] = 0;
      bx1 = std::max(bx1, x - 1);
      by0 = std::min(by0, y);
      by1 = std::max(by1, y);
      push(y, l, x - 1, dy);
      if (x > x2 + 1) push(y, x2 + 1, x - 1, -dy);
    skip:
      for (x++; x <= x2 && row[x] == 0; x++) {
      }
      l = x;
    } while (x <= x2);
  }
  mark_box(bx0, by0, bx1, by1);
}

// After the outline was drawn in the marker colour: find the first marker
// pixel (top to bottom, left to right) with a non-marker pixel below it,
// flood from that pixel, then paint every marker pixel in the writing
// colour. Marker pixels exist only inside the tracked box.
void Plotter::fill_marked_region() {
  // Local copies: the pixel stores could otherwise alias the box members.
  const int x0 = zx0_, y0 = zy0_, x1 = zx1_, y1 = zy1_;
  if (x0 > x1) return;
  for (int y = y0; y <= y1 && y + 1 < kHeight; y++) {
    const uint32_t *row = pix_ + y * kWidth;
    const uint32_t *below = row + kWidth;
    int found = -1;
    for (int x = x0; x <= x1; x++) {
      if (row[x] == 0 && below[x] != 0) {
        found = x;
        break;
      }
    }
    if (found >= 0) {
      flood_to_marker(found, y + 1);
      break;
    }
  }
  const uint32_t c = writing_;
  if (c == 0) return;  // inside another fill: the marks stay marks
  const int px0 = zx0_, py0 = zy0_, px1 = zx1_, py1 = zy1_;
  const size_t w = static_cast<size_t>(px1 - px0 + 1);
  for (int y = py0; y <= py1; y++) {
    uint32_t *row = pix_ + y * kWidth + px0;
    for (size_t i = 0; i < w; i++) row[i] = row[i] ? row[i] : c;
  }
  zx0_ = kWidth, zy0_ = kHeight, zx1_ = -1, zy1_ = -1;
}

}  // namespace plotraster

// The drawing primitives: pixels in the writing mode, lines, circles, arcs,
// curves, and the fill of an outline drawn in the marker value 0. A pixel
// write either goes through put() or plot(), which clip to the canvas, or
// belongs to a figure already shown to lie wholly on it, so no coordinate
// can reach memory outside.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "plotter.h"
#include "scan.h"

namespace plotraster {

namespace {

constexpr int kMaxLinePixels = 1000;
// Coordinates in canvas units are kept within this range, so that doubles
// convert exactly and sums stay far from overflow.
constexpr double kFar = double(int64_t(1) << 40);

int64_t to_canvas(double v) { return std::llround(std::clamp(v, -kFar, kFar)); }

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

// The map entry of a canvas colour: the entry that holds it, else the
// nearest one.
static int entry_of(const uint32_t *map, uint32_t c, int nearest) {
  for (int i = 0; i < 16; i++)
    if (map[i] == c) return i;
  return nearest;
}

uint32_t Plotter::complement(uint32_t c) const {
  return map_[entry_of(map_, c, nearest_index(c)) ^ plane_mask_];
}

// The writing colour over `old`, through the plane mask: planes the mask
// leaves out keep the bits of the old pixel's map entry.
uint32_t Plotter::ink_over(uint32_t old) const {
  if (plane_mask_ == 15) return writing_;
  int o = entry_of(map_, old, nearest_index(old));
  int w = entry_of(map_, writing_, nearest_index(writing_));
  return map_[(o & ~plane_mask_) | (w & plane_mask_)];
}

// One pixel in the writing mode; `patterned` pixels of lines follow the
// line pattern, whose position advances even off the canvas.
void Plotter::plot(int64_t x, int64_t y, bool patterned) {
  bool on = true;
  if (patterned && writing_ != 0) {
    on = (pattern_ >> (7 - (pattern_pos_ / static_cast<uint32_t>(pattern_mul_)) % 8) & 1) != 0;
    on ^= negate_;
    pattern_pos_++;
  }
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  if (writing_ == 0) {
    put(x, y, 0);
    return;
  }
  uint32_t &px = pix_[y * kWidth + x];
  switch (mode_) {
    case WriteMode::overlay:
      if (on) px = ink_over(px);
      break;
    case WriteMode::replace:
      px = on ? ink_over(px) : background_;
      break;
    case WriteMode::complement:
      if (on) px = complement(px);
      break;
    case WriteMode::erase:
      px = background_;
      break;
  }
}

int64_t Plotter::map_x(int64_t x) const { return to_canvas((static_cast<double>(x) - ax_) * kx_); }
int64_t Plotter::map_y(int64_t y) const { return to_canvas((static_cast<double>(y) - ay_) * ky_); }
int64_t Plotter::map_len(int64_t len) const {
  return to_canvas(static_cast<double>(len) * std::fabs(kx_));
}
int Plotter::from_sx(double sx) const {
  double v = identity_ ? sx : sx / kx_ + ax_;
  return static_cast<int>(std::llround(std::clamp(v, double(INT_MIN), double(INT_MAX))));
}
int Plotter::from_sy(double sy) const {
  double v = identity_ ? sy : sy / ky_ + ay_;
  return static_cast<int>(std::llround(std::clamp(v, double(INT_MIN), double(INT_MAX))));
}

// A straight piece of a figure in canvas units. Inside a fill it becomes an
// edge of the outline: it starts at the last vertex (moves between vertices
// still join them) and its end is the next vertex.
void Plotter::stroke(int64_t fx, int64_t fy, int64_t tx, int64_t ty) {
  if (fill_nesting_ == 0) {
    draw_line(fx, fy, tx, ty);
    return;
  }
  auto add = [&](int64_t x, int64_t y) {
    if (fill_pts_.size() - fill_base_ < kMaxFillVertices &&
        (fill_pts_.size() == fill_base_ || fill_pts_.back() != std::pair<int64_t, int64_t>{x, y}))
      fill_pts_.push_back({x, y});
  };
  // The first piece runs from the current point, which is not a vertex;
  // whether it is drawn is settled when the outline closes.
  if (fill_has_vertex_) {
    draw_line(fill_vx_, fill_vy_, tx, ty);
  } else {
    fill_sx_ = fx, fill_sy_ = fy;
    fill_has_vertex_ = true;
  }
  add(tx, ty);
  fill_vx_ = tx, fill_vy_ = ty;
}

// At the end of a fill's commands: a polygon gets its closing edge from the
// last vertex back to the first. The piece from the starting point to the
// first vertex is no edge of it (the terminal strokes nothing inside a
// fill), unless the outline ends at that point; it is drawn only for an
// outline that is no polygon, such as a line, whose pixels are all there
// is to fill.
void Plotter::close_outline() {
  if (!fill_has_vertex_ || fill_pts_.size() == fill_base_) return;
  const auto [fx, fy] = fill_pts_[fill_base_];
  if (outline_is_polygon()) {
    if (fill_vx_ != fx || fill_vy_ != fy) draw_line(fill_vx_, fill_vy_, fx, fy);
    return;
  }
  draw_line(fill_sx_, fill_sy_, fx, fy);
  if (fill_vx_ != fill_sx_ || fill_vy_ != fill_sy_) draw_line(fill_vx_, fill_vy_, fx, fy);
}

// Three vertices of the outline that do not lie on one line make it a
// polygon.
bool Plotter::outline_is_polygon() const {
  const std::pair<int64_t, int64_t> *pts = fill_pts_.data() + fill_base_;
  const size_t count = fill_pts_.size() - fill_base_;
  if (count < 3) return false;
  auto [ax, ay] = pts[0];
  size_t j = 1;
  while (j < count && pts[j] == pts[0]) j++;
  if (j == count) return false;
  auto [bx, by] = pts[j];
  for (size_t k = j + 1; k < count; k++) {
    auto [cx, cy] = pts[k];
    long double cross = static_cast<long double>(bx - ax) * (cy - ay) -
                        static_cast<long double>(by - ay) * (cx - ax);
    if (cross != 0) return true;
  }
  return false;
}

void Plotter::draw_circle_at(int cx, int cy, int64_t r_user) {
  draw_circle(to_sx(cx), to_sy(cy), scale_len(r_user));
}

// An arc round (cx, cy) from (sx, sy), counter-clockwise on the screen for
// positive degrees; as a chain of short lines. The position moves to the
// end of the arc when asked.
void Plotter::draw_arc(int cx, int cy, int sx, int sy, int degrees, bool move_to_end) {
  const double ccx = static_cast<double>(to_sx(cx)), ccy = static_cast<double>(to_sy(cy));
  const double ssx = static_cast<double>(to_sx(sx)), ssy = static_cast<double>(to_sy(sy));
  const double r = std::hypot(ssx - ccx, ssy - ccy);
  const double a0 = std::atan2(-(ssy - ccy), ssx - ccx);
  const double sweep = degrees * std::numbers::pi / 180;
  const int steps = static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) * r / 3), 1.0, 4000.0));
  int64_t px = to_canvas(ssx), py = to_canvas(ssy);
  if (fill_nesting_ > 0) stroke(px, py, px, py);
  double ex = ssx, ey = ssy;
  for (int k = 1; k <= steps && degrees != 0; k++) {
    double a = a0 + sweep * k / steps;
    ex = ccx + r * std::cos(a);
    ey = ccy - r * std::sin(a);
    int64_t nx = to_canvas(ex), ny = to_canvas(ey);
    stroke(px, py, nx, ny);
    px = nx, py = ny;
  }
  if (move_to_end) x_ = from_sx(ex), y_ = from_sy(ey);
}

// Ends a curve sequence: a Catmull-Rom spline through its points, which
// passes through every point with the slope of the chord of its
// neighbours. An open curve runs from the second point to the next-to-last
// one (the end points steer it) and leaves the position at the last point;
// a closed one loops through all of them back to the first.
void Plotter::draw_curve() {
  Curve kind = curve_;
  curve_ = Curve::none;
  std::vector<std::pair<int, int>> pts;
  pts.swap(curve_pts_);
  const size_t n = pts.size();
  std::vector<std::pair<double, double>> q(n);
  for (size_t i = 0; i < n; i++)
    q[i] = {static_cast<double>(to_sx(pts[i].first)), static_cast<double>(to_sy(pts[i].second))};
  auto pt = [](double v) { return to_canvas(v); };
  int64_t cx = 0, cy = 0;
  auto piece = [&](const std::pair<double, double> &p0, const std::pair<double, double> &p1,
                   const std::pair<double, double> &p2, const std::pair<double, double> &p3) {
    double len = std::hypot(p2.first - p1.first, p2.second - p1.second);
    int steps = static_cast<int>(std::clamp(std::ceil(len / 3), 1.0, 1000.0));
    for (int k = 1; k <= steps; k++) {
      double t = double(k) / steps, t2 = t * t, t3 = t2 * t;
      auto f = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (3 * b - a - 3 * c + d) * t3);
      };
      int64_t nx = pt(f(p0.first, p1.first, p2.first, p3.first));
      int64_t ny = pt(f(p0.second, p1.second, p2.second, p3.second));
      stroke(cx, cy, nx, ny);
      cx = nx, cy = ny;
    }
  };
  auto polyline = [&](bool close) {
    cx = pt(q[0].first), cy = pt(q[0].second);
    for (size_t i = 1; i <= n - (close ? 0 : 1); i++) {
      int64_t nx = pt(q[i % n].first), ny = pt(q[i % n].second);
      stroke(cx, cy, nx, ny);
      cx = nx, cy = ny;
    }
  };
  if (kind == Curve::open) {
    if (n < 4) {
      if (n >= 2) polyline(false);
    } else {
      cx = pt(q[1].first), cy = pt(q[1].second);
      if (fill_nesting_ > 0) stroke(cx, cy, cx, cy);
      for (size_t i = 1; i + 2 < n; i++) piece(q[i - 1], q[i], q[i + 1], q[i + 2]);
    }
    x_ = pts.back().first, y_ = pts.back().second;
  } else {
    if (n < 3) {
      if (n == 2) polyline(true);
    } else {
      cx = pt(q[0].first), cy = pt(q[0].second);
      if (fill_nesting_ > 0) stroke(cx, cy, cx, cy);
      for (size_t i = 0; i < n; i++)
        piece(q[(i + n - 1) % n], q[i], q[(i + 1) % n], q[(i + 2) % n]);
    }
    x_ = pts.front().first, y_ = pts.front().second;
  }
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
  const bool plain = plain_ink() && (c == 0 || (pattern_ == 0xFF && !negate_));
  // A line wholly on one side of the canvas sets no pixel (a patterned one
  // still steps its pattern).
  if (plain && ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= kWidth && x1 >= kWidth) ||
                (y0 >= kHeight && y1 >= kHeight)))
    return;
  // Both ends on the canvas: every pixel between is too.
  if (plain && x0 >= 0 && y0 >= 0 && x0 < kWidth && y0 < kHeight && x1 >= 0 && y1 >= 0 &&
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
    if (plain)
      put(x0, y0, c);
    else
      plot(x0, y0, true);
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
  const bool plain = plain_ink();
  auto one = [&](int64_t x, int64_t y) {
    if (plain)
      put(x, y, c);
    else
      plot(x, y, false);
  };
  auto plot8 = [&](int64_t x, int64_t y) {
    one(cx + x, cy + y);
    one(cx - x, cy + y);
    one(cx + x, cy - y);
    one(cx - x, cy - y);
    one(cx + y, cy + x);
    one(cx - y, cy + x);
    one(cx + y, cy - x);
    one(cx - y, cy - x);
  };
  if (windowed < 0) windowed = r > 2048;
  if (plain && !windowed && cx - r - 1 >= 0 && cy - r - 1 >= 0 && cx + r + 1 < kWidth &&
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

// Fills the polygon of the outline's vertices with the marker value, by
// the non-zero winding rule, sampling each row at its pixel centres.
void Plotter::fill_polygon() {
  const std::pair<int64_t, int64_t> *pts = fill_pts_.data() + fill_base_;
  const size_t n = fill_pts_.size() - fill_base_;
  // The edges that cross rows, each taken over its rows [lo, hi).
  auto &edges = scan_edges_;
  edges.clear();
  int64_t ymin = INT64_MAX, ymax = INT64_MIN;
  for (size_t i = 0; i < n; i++) {
    auto [ax, ay] = pts[i];
    auto [bx, by] = pts[i + 1 < n ? i + 1 : 0];
    if (ay == by) continue;
    Edge ed;
    ed.dir = by > ay ? 1 : -1;
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    ed.lo = ay, ed.hi = by;
    ed.slope = static_cast<double>(bx - ax) / static_cast<double>(by - ay);
    ed.x0 = static_cast<double>(ax);
    edges.push_back(ed);
    ymin = std::min(ymin, ay), ymax = std::max(ymax, by);
  }
  if (edges.empty()) return;
  int y0 = static_cast<int>(std::max<int64_t>(ymin, 0));
  int y1 = static_cast<int>(std::min<int64_t>(ymax, kHeight - 1));
  auto &xs = scan_xs_;
  int bx0 = kWidth, bx1 = -1, by0 = kHeight, by1 = -1;
  for (int y = y0; y <= y1; y++) {
    xs.clear();
    for (const Edge &ed : edges)
      if (y >= ed.lo && y < ed.hi)
        xs.push_back({ed.x0 + static_cast<double>(y - ed.lo) * ed.slope, ed.dir});
    // Mostly few crossings per row: insertion sort for those.
    if (xs.size() > 16) {
      std::sort(xs.begin(), xs.end());
    } else {
      for (size_t i = 1; i < xs.size(); i++)
        for (size_t j = i; j > 0 && xs[j].first < xs[j - 1].first; j--) std::swap(xs[j], xs[j - 1]);
    }
    uint32_t *row = pix_ + y * kWidth;
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); i++) {
      wind += xs[i].second;
      if (wind == 0) continue;
      // The pixel centres from the first crossing to the next, clipped.
      double a = std::clamp(xs[i].first, -1.0, double(kWidth));
      double b = std::clamp(xs[i + 1].first, -1.0, double(kWidth));
      int il = static_cast<int>(a), ir = static_cast<int>(b);  // toward zero
      if (il < a) il++;                                        // ceil
      if (ir > b) ir--;                                        // floor
      il = std::max(il, 0), ir = std::min(ir, kWidth - 1);
      if (il > ir) continue;
      std::fill(row + il, row + ir + 1, 0u);
      bx0 = std::min(bx0, il), bx1 = std::max(bx1, ir);
      by0 = std::min(by0, y), by1 = std::max(by1, y);
    }
  }
  if (bx0 <= bx1) mark_box(bx0, by0, bx1, by1);
}

// After the outline was drawn in the marker colour: an outline with three
// vertices off one line is filled as a polygon; otherwise (circles, lines)
// the fill floods from below the first marker pixel (top to bottom, left to
// right) that has a non-marker pixel below it. Then every marker pixel is
// painted in the writing colour. Marker pixels exist only inside the
// tracked box.
void Plotter::fill_marked_region() {
  const bool polygon = outline_is_polygon();
  if (polygon) {
    fill_polygon();
  } else {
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
  }
  const uint32_t c = writing_;
  if (c == 0) return;  // inside another fill: the marks stay marks
  if (zx0_ > zx1_) return;
  const int px0 = zx0_, py0 = zy0_, px1 = zx1_, py1 = zy1_;
  const size_t w = static_cast<size_t>(px1 - px0 + 1);
  if (!fill_snapshot_.empty()) {
    // Writing modes other than overlay work from the pixels before the fill.
    for (int y = py0; y <= py1; y++) {
      uint32_t *row = pix_ + y * kWidth + px0;
      const uint32_t *old = fill_snapshot_.data() + y * kWidth + px0;
      for (size_t i = 0; i < w; i++) {
        if (row[i]) continue;
        switch (mode_) {
          case WriteMode::complement:
            row[i] = complement(old[i]);
            break;
          case WriteMode::erase:
            row[i] = background_;
            break;
          default:
            row[i] = ink_over(old[i]);
            break;
        }
      }
    }
  } else {
    for (int y = py0; y <= py1; y++) {
      uint32_t *row = pix_ + y * kWidth + px0;
      for (size_t i = 0; i < w; i++) row[i] = row[i] ? row[i] : c;
    }
  }
  zx0_ = kWidth, zy0_ = kHeight, zx1_ = -1, zy1_ = -1;
}

}  // namespace plotraster

// The ReGIS dispatcher and the command handlers. Drawing goes through the
// primitives of draw.cc, which clip every pixel to the canvas.
#include "plotter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "scan.h"

namespace plotraster {

namespace {

constexpr uint32_t kColorMap[16] = {
    0xFF000000, 0xFF3333CC, 0xFFCC2121, 0xFF33CC33, 0xFFCC33CC, 0xFF33CCCC, 0xFFCCCC33, 0xFF878787,
    0xFF424242, 0xFF545499, 0xFF994242, 0xFF549954, 0xFF995499, 0xFF549999, 0xFF999954, 0xFFCCCCCC};

struct CellSize {
  int height, width;
};
constexpr CellSize kCells[17] = {{10, 9},    {20, 9},   {30, 18},   {45, 27},   {60, 36},
                                 {75, 45},   {90, 54},  {105, 63},  {120, 72},  {135, 81},
                                 {150, 90},  {165, 99}, {180, 108}, {195, 117}, {210, 126},
                                 {225, 135}, {240, 144}};

// Font sizes outside this range make no sense on the canvas and can make
// the font library fail or allocate huge glyphs.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = kHeight;

// Pixel-vector directions 0-7, y growing downwards.
constexpr int kPvDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kPvDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// The standard line patterns, first bit used first.
constexpr uint8_t kPatterns[10] = {0x00, 0xFF, 0xF0, 0xE4, 0xAA, 0xEA, 0x88, 0x84, 0xC8, 0x86};

// One coordinate value: relative when it starts with a sign (or is empty),
// absolute otherwise (" -5" is absolute); a relative result below 0
// becomes 0.
int coord_value(const char *b, const char *e, int base) {
  if (b == e) return base;
  if (*b == '+' || *b == '-') {
    int64_t v = int64_t(base) + read_number(b, e);
    return static_cast<int>(clamp_int(v < 0 ? 0 : v));
  }
  return static_cast<int>(read_number(b, e));
}

bool read_index(const char *b, const char *e, int64_t *n, const char **end = nullptr) {
  bool digits;
  *n = read_number(b, e, &digits, end);
  return digits;
}

bool is_quote(char c) { return c == '\'' || c == '"'; }

// The closing quote of the string opening at `p`, or `e`.
const char *string_end(const char *p, const char *e) {
  const char *q = static_cast<const char *>(memchr(p + 1, *p, static_cast<size_t>(e - p - 1)));
  return q ? q : e;
}

// Steps over one option argument: numbers, groups in brackets or
// parentheses and quoted strings.
const char *skip_argument(const char *q, const char *e) {
  for (;;) {
    q = skip_blanks(q, e);
    if (q >= e) return e;
    char c = *q;
    if (isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
      q++;
    } else if (c == '(') {
      const char *m = match_paren(q, e);
      q = m < e ? m + 1 : e;
    } else if (c == '[') {
      const char *m = static_cast<const char *>(memchr(q, ']', static_cast<size_t>(e - q)));
      q = m ? m + 1 : e;
    } else if (is_quote(c)) {
      const char *m = string_end(q, e);
      q = m < e ? m + 1 : e;
    } else {
      return q;
    }
  }
}

// "W(" at `b`, blanks allowed before the parenthesis: a write-control
// option of another command.
bool is_write_option(const char *b, const char *e) {
  if (b >= e || toupper(static_cast<unsigned char>(*b)) != 'W') return false;
  b = skip_blanks(b + 1, e);
  return b < e && *b == '(';
}

}  // namespace

// A piece of text being dispatched. It remembers a stretch of it known to
// hold no "]" before its line ends, so that a run of unmatched "[" costs
// linear time; `more` tells that the input may go on after `end`.
struct Plotter::Cursor {
  const char *end;
  bool more;
  const char *no_rbracket = nullptr;
  const char *no_rbracket_end = nullptr;
};

Plotter::Plotter() {
  std::copy(std::begin(kColorMap), std::end(kColorMap), map_);
  canvas_ =
      SDL_CreateRGBSurface(0, kWidth, kHeight, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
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

void Plotter::warn(const std::string &msg) {
  std::string line = "plotraster: " + msg + "\n";
  fputs(line.c_str(), stderr);
  warnings_ += line;
}

size_t Plotter::feed(const char *text, size_t n, bool more) {
  if (!canvas_) return n;
  if (outside_regis_) {
    // Outside ReGIS until the next escape sequence.
    const char *esc = static_cast<const char *>(memchr(text, 0x1B, n));
    if (!esc) return n;
    return static_cast<size_t>(esc - text) + dispatch(esc, text + n, more);
  }
  return dispatch(text, text + n, more);
}

size_t Plotter::dispatch(const char *b, const char *e, bool more) {
  Cursor cur{e, more};
  const char *p = b;
  while (p < e) {
    char ch = *p;
    Command c = Command::none;
    switch (ch) {
      case 'C':
        c = Command::circle;
        break;
      case 'F':
        c = Command::fill;
        break;
      case 'P':
        c = Command::position;
        break;
      case 'S':
        c = Command::screen;
        break;
      case 'T':
        c = Command::text;
        break;
      case 'V':
      case 'v':
        c = Command::vector;
        break;
      case 'W':
        c = Command::writing;
        break;
      case 'L':
        c = Command::load;
        break;
      case 'R':
        c = Command::report;
        break;
      case 0x1B:
        p += skip_escape(p, e);
        if (outside_regis_) {
          p = static_cast<const char *>(memchr(p, 0x1B, static_cast<size_t>(e - p)));
          if (!p) return static_cast<size_t>(e - b);
        }
        continue;
      case '@': {
        size_t n = do_macro(cur, p);
        if (n == kIncomplete) return static_cast<size_t>(p - b);
        p += n;
        // The macrograph may have left ReGIS.
        if (outside_regis_) {
          p = static_cast<const char *>(memchr(p, 0x1B, static_cast<size_t>(e - p)));
          if (!p) return static_cast<size_t>(e - b);
        }
        continue;
      }
      case ';':
        // Resynchronisation: the command ends.
        finish_curve();
        end_temporary_write();
        command_ = Command::none;
        reset_stack();
        centre_ = arc_ = false;
        p++;
        continue;
      default:
        break;
    }
    if (c != Command::none) {
      finish_curve();
      end_temporary_write();
      command_ = c;
      reset_stack();
      centre_ = arc_ = false;
      pattern_pos_ = 0;
      p++;
      if (p < e) {
        size_t n = apply(cur, p);
        if (n == kIncomplete) return static_cast<size_t>(p - b);
        p += n;
      }
      continue;
    }
    size_t n = apply(cur, p);
    if (n == kIncomplete) return static_cast<size_t>(p - b);
    if (n) {
      p += n;
    } else if (is_quote(ch)) {
      // A string no command takes is a comment.
      const char *q = string_end(p, e);
      if (q == e && more) return static_cast<size_t>(p - b);
      p = q < e ? q + 1 : e;
    } else {
      p++;
    }
  }
  return static_cast<size_t>(e - b);
}

// ESC \ leaves ReGIS until the next ESC P ... p; other escape and control
// sequences belong to the text terminal and are stepped over.
size_t Plotter::skip_escape(const char *p, const char *e) {
  if (e - p < 2) return 1;
  const char *q = p + 2;
  switch (p[1]) {
    case '\\':
      outside_regis_ = true;
      return 2;
    case 'P': {
      const char *m = static_cast<const char *>(memchr(q, 'p', static_cast<size_t>(e - q)));
      outside_regis_ = false;
      return static_cast<size_t>((m ? m + 1 : e) - p);
    }
    case '[':
      while (q < e && static_cast<unsigned char>(*q) >= 0x20 &&
             static_cast<unsigned char>(*q) < 0x40)
        q++;
      return static_cast<size_t>((q < e ? q + 1 : e) - p);
    default:
      return outside_regis_ ? 1 : 2;
  }
}

size_t Plotter::apply(Cursor &cur, const char *p) {
  switch (command_) {
    case Command::position:
      return do_position(cur, p);
    case Command::vector:
      return do_vector(cur, p);
    case Command::circle:
      return do_circle(cur, p);
    case Command::fill:
      return do_fill(cur, p);
    case Command::screen:
      return do_screen(cur, p);
    case Command::writing:
      return do_writing(cur, p);
    case Command::text:
      return do_text(cur, p);
    case Command::load:
      return do_load(cur, p);
    case Command::report:
      return do_report(cur, p);
    case Command::none:
      break;
  }
  return 0;
}

// "[x,y]" up to the next "]" on the line; 0 when there is none.
size_t Plotter::parse_coord(Cursor &cur, const char *p, int base_x, int base_y, int *ox, int *oy) {
  if (*p != '[') return 0;
  if (cur.no_rbracket && p >= cur.no_rbracket && p < cur.no_rbracket_end) return 0;
  const char *b = p + 1, *q = b, *comma = nullptr;
  for (; q < cur.end && *q != ']' && *q != '\n'; q++)
    if (*q == ',' && !comma) comma = q;
  if (q == cur.end || *q == '\n') {
    cur.no_rbracket = p;
    cur.no_rbracket_end = q;
    return 0;
  }
  *ox = coord_value(b, comma ? comma : q, base_x);
  *oy = comma ? coord_value(comma + 1, q, base_y) : base_y;
  return static_cast<size_t>(q + 1 - p);
}

// A "[" without "]" on its line: the rest of the line is its unreadable
// content, whose digits must not count as pixel vectors.
size_t Plotter::unclosed_bracket(Cursor &cur, const char *p) {
  return static_cast<size_t>(cur.no_rbracket_end - p);
}

// "(" items ")": split at the commas outside nested parentheses, brackets
// and strings. A list without its ")" is incomplete while more input may
// follow, else it runs to the end; a ";" ends it too.
size_t Plotter::parse_options(Cursor &cur, const char *p, Item *items, int *count) {
  *count = 0;
  if (*p != '(') return 0;
  const char *e = cur.end;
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
    } else if (is_quote(c)) {
      const char *m = string_end(q, e);
      if (m == e) break;
      q = m;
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
    } else if (c == ';') {
      add(q);
      return static_cast<size_t>(q - p);
    }
  }
  if (cur.more) return kIncomplete;
  add(e);
  return static_cast<size_t>(e - p);
}

// One pixel-vector step of M user units from (base_x, base_y).
bool Plotter::pv_step(char digit, int base_x, int base_y, int *ox, int *oy) const {
  if (digit < '0' || digit > '7') return false;
  int d = digit - '0';
  int64_t nx = int64_t(base_x) + int64_t(kPvDx[d]) * multiplier_;
  int64_t ny = int64_t(base_y) + int64_t(kPvDy[d]) * multiplier_;
  *ox = static_cast<int>(clamp_int(std::max<int64_t>(nx, 0)));
  *oy = static_cast<int>(clamp_int(std::max<int64_t>(ny, 0)));
  return true;
}

size_t Plotter::do_position(Cursor &cur, const char *p) {
  int nx, ny;
  if (*p == '[') {
    size_t n = parse_coord(cur, p, x_, y_, &nx, &ny);
    if (!n) return unclosed_bracket(cur, p);
    x_ = nx, y_ = ny;
    return n;
  }
  if (pv_step(*p, x_, y_, &nx, &ny)) {
    x_ = nx, y_ = ny;
    return 1;
  }
  if (*p == '(' && cur.end - p >= 3 && p[2] == ')') {
    switch (p[1]) {
      case 'B':
      case 'S':
        if (depth_ < kStackSize) stack_[depth_] = StackEntry{p[1] == 'S', x_, y_};
        depth_++;
        return 3;
      case 'E':
        if (depth_ > 0) {
          depth_--;
          if (depth_ < kStackSize && !stack_[depth_].marker)
            x_ = stack_[depth_].x, y_ = stack_[depth_].y;
        }
        return 3;
      default:
        break;
    }
  }
  if (*p == '(') return write_option_list(cur, p);
  return 0;
}

size_t Plotter::do_vector(Cursor &cur, const char *p) {
  int nx, ny;
  if (*p == '[') {
    size_t n = parse_coord(cur, p, x_, y_, &nx, &ny);
    if (!n) return unclosed_bracket(cur, p);
    segment_to(nx, ny);
    return n;
  }
  if (pv_step(*p, x_, y_, &nx, &ny)) {
    segment_to(nx, ny);
    return 1;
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
          if (depth_ < kStackSize && !stack_[depth_].marker)
            segment_to(stack_[depth_].x, stack_[depth_].y);
        }
        break;
      default:
        break;
    }
    return 3;
  }
  if (*p == '(') return write_option_list(cur, p);
  return 0;
}

size_t Plotter::do_circle(Cursor &cur, const char *p) {
  if (*p == '(') {
    Item items[kMaxItems];
    int count;
    size_t n = parse_options(cur, p, items, &count);
    if (n == kIncomplete) return n;
    // Options other than these (a temporary W, say) are read character by
    // character, as before.
    for (int i = 0; i < count; i++) {
      const char *b = skip_blanks(items[i].b, items[i].e);
      if (b < items[i].e && !memchr("CAaSBE", *b, 6) && !is_write_option(b, items[i].e)) return 0;
    }
    for (int i = 0; i < count; i++) {
      const char *b = skip_blanks(items[i].b, items[i].e), *e = items[i].e;
      if (b >= e) continue;
      switch (*b) {
        case 'C':
          centre_ = true;
          b = skip_blanks(b + 1, e);
          if (b < e && (*b == 'A' || *b == 'a')) {
            bool digits;
            int64_t deg = read_number(b + 1, e, &digits);
            arc_ = true;
            arc_degrees_ = digits ? static_cast<int>(std::clamp<int64_t>(deg, -36000, 36000)) : 360;
          }
          break;
        case 'A':
        case 'a': {
          bool digits;
          const char *end;
          int64_t deg = read_number(b + 1, e, &digits, &end);
          arc_ = true;
          arc_degrees_ = digits ? static_cast<int>(std::clamp<int64_t>(deg, -36000, 36000)) : 360;
          if (memchr(end, 'C', static_cast<size_t>(e - end))) centre_ = true;
          break;
        }
        case 'S':
        case 'B':
          finish_curve();
          curve_ = *b == 'S' ? Curve::open : Curve::closed;
          curve_pts_.assign(1, {x_, y_});
          break;
        case 'E':
          finish_curve();
          break;
        case 'W':
        case 'w':
          temporary_write(b, e);
          break;
        default:
          break;
      }
    }
    return n;
  }
  int base_x = x_, base_y = y_;
  if (curve_ != Curve::none) base_x = curve_pts_.back().first, base_y = curve_pts_.back().second;
  int px, py;
  size_t n;
  if (*p == '[') {
    n = parse_coord(cur, p, base_x, base_y, &px, &py);
    if (!n) return unclosed_bracket(cur, p);
  } else if (pv_step(*p, base_x, base_y, &px, &py)) {
    n = 1;
  } else {
    return 0;
  }
  if (curve_ != Curve::none) {
    if (curve_pts_.size() < kMaxCurvePoints) curve_pts_.push_back({px, py});
    return n;
  }
  if (arc_) {
    if (centre_)
      draw_arc(px, py, x_, y_, arc_degrees_, true);
    else
      draw_arc(x_, y_, px, py, arc_degrees_, false);
    return n;
  }
  int64_t dx = int64_t(px) - x_, dy = int64_t(py) - y_;
  int64_t r;
  if (dx == 0)
    r = dy < 0 ? -dy : dy;
  else if (dy == 0)
    r = dx < 0 ? -dx : dx;
  else {
    // |dx|, |dy| < 2^33: their squares need more than 64 bits.
    unsigned __int128 ux = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    unsigned __int128 uy = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    r = isqrt(ux * ux + uy * uy);
  }
  if (centre_)
    draw_circle_at(px, py, r);
  else
    draw_circle_at(x_, y_, r);
  return n;
}

size_t Plotter::do_fill(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(cur, p, items, &count);
  if (!n || n == kIncomplete) return n;
  if (fill_nesting_ >= kMaxFillNesting) return n;
  // The outline is drawn in the marker colour; the position, the stack and
  // the outline of an enclosing fill come back afterwards.
  uint32_t saved = writing_;
  int sx = x_, sy = y_;
  size_t saved_depth = depth_;
  bool saved_has = fill_has_vertex_;
  int64_t saved_vx = fill_vx_, saved_vy = fill_vy_;
  int64_t saved_sx = fill_sx_, saved_sy = fill_sy_;
  size_t saved_base = fill_base_;
  fill_base_ = fill_pts_.size();
  // A W(I...) among the commands sets the colour this fill (the outermost
  // one) is painted in, while the outline stays in the marker.
  if (fill_nesting_ == 0) fill_paint_ = writing_;
  // Writing modes other than overlay paint from the pixels as they were
  // before the fill; a W or a macrograph among its commands may set one.
  if (fill_nesting_ == 0 && saved != 0 &&
      (mode_ != WriteMode::overlay || plane_mask_ != 15 || memchr(p, 'W', n) || memchr(p, '@', n)))
    fill_snapshot_.assign(pix_, pix_ + kWidth * kHeight);
  writing_ = 0;
  fill_has_vertex_ = false;
  depth_ = 0;
  fill_nesting_++;
  if (count > 0) {
    // The commands are the first item of the list; after a first item
    // that is a W alone ("F(W(I(R)), V...)") the items after it too.
    const char *end = items[0].e;
    const char *b = skip_blanks(items[0].b, items[0].e);
    if (count > 1 && is_write_option(b, items[0].e) &&
        skip_blanks(match_paren(skip_blanks(b + 1, items[0].e), items[0].e) + 1, items[0].e) ==
            items[0].e)
      end = p[n - 1] == ')' ? p + n - 1 : p + n;
    dispatch(items[0].b, end, false);
  }
  finish_curve();
  end_temporary_write();
  close_outline();
  fill_nesting_--;
  // Painted in the last colour the commands chose; the writing colour
  // comes back afterwards.
  writing_ = fill_nesting_ == 0 ? fill_paint_ : saved;
  fill_marked_region();
  writing_ = saved;
  fill_pts_.resize(fill_base_);
  fill_base_ = saved_base;
  fill_has_vertex_ = saved_has;
  fill_vx_ = saved_vx, fill_vy_ = saved_vy;
  fill_sx_ = saved_sx, fill_sy_ = saved_sy;
  depth_ = saved_depth;
  x_ = sx, y_ = sy;
  if (fill_nesting_ == 0) fill_snapshot_.clear();
  // Commands inside the fill may have left ReGIS: skip to the next escape
  // sequence, where the dispatcher goes on.
  if (outside_regis_) {
    const char *q =
        static_cast<const char *>(memchr(p + n, 0x1B, static_cast<size_t>(cur.end - p - n)));
    n = static_cast<size_t>((q ? q : cur.end) - p);
  }
  return n;
}

size_t Plotter::do_screen(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(cur, p, items, &count);
  if (!n || n == kIncomplete) return n;
  const char *q = p + 1, *e = p + n;
  if (e > q && e[-1] == ')') e--;
  while (q < e) {
    char c = static_cast<char>(toupper(static_cast<unsigned char>(*q)));
    switch (c) {
      case 'I': {
        q = skip_blanks(q + 1, e);
        if (q < e && *q == '(') {
          const char *m = match_paren(q, e);
          uint32_t argb;
          bool exact;
          if (color_spec(q + 1, m, &argb, &exact))
            background_ = exact ? argb : map_[nearest_index(argb)];
          q = m < e ? m + 1 : e;
        } else {
          int64_t idx;
          const char *end;
          if (read_index(q, e, &idx, &end) && idx >= 0 && idx < 16) background_ = map_[idx];
          q = end > q ? end : q;
        }
        break;
      }
      case 'W': {
        // A temporary W; of its controls only the multiplier matters here.
        const char *a = skip_blanks(q + 1, e);
        if (a < e && *a == '(') {
          const char *m = match_paren(a, e);
          const char *end = m < e ? m + 1 : e;
          temporary_write(q, end);
          q = end;
        } else {
          q++;
        }
        break;
      }
      case 'E':
        clear(background_);
        depth_ = 0;
        curve_ = Curve::none;
        curve_pts_.clear();
        q++;
        break;
      case 'A': {
        // Both corners are needed, else the option is ignored.
        const char *r = skip_blanks(q + 1, e);
        int64_t v[4];
        int got = 0;
        while (got < 4 && r < e && *r == '[') {
          const char *close = static_cast<const char *>(memchr(r, ']', static_cast<size_t>(e - r)));
          if (!close) break;
          const char *comma =
              static_cast<const char *>(memchr(r, ',', static_cast<size_t>(close - r)));
          if (!comma) break;
          v[got++] = read_number(r + 1, comma);
          v[got++] = read_number(comma + 1, close);
          r = skip_blanks(close + 1, e);
        }
        if (got == 4) {
          double w = static_cast<double>(std::llabs(v[2] - v[0])) + 1;
          double h = static_cast<double>(std::llabs(v[3] - v[1])) + 1;
          double k = std::min(kWidth / w, kHeight / h);
          ax_ = static_cast<double>(v[0]);
          ay_ = static_cast<double>(v[1]);
          kx_ = v[2] < v[0] ? -k : k;
          ky_ = v[3] < v[1] ? -k : k;
          identity_ = ax_ == 0 && ay_ == 0 && kx_ == 1 && ky_ == 1;
        }
        q = r;
        break;
      }
      case 'M': {
        const char *r = q + 1;
        // The entries run up to the next letter outside the parentheses.
        const char *end = r;
        while (end < e) {
          end = skip_argument(end, e);
          if (end < e && *end == ',') {
            const char *nx = skip_blanks(end + 1, e);
            if (nx < e && isdigit(static_cast<unsigned char>(*nx))) {
              end = nx;
              continue;
            }
          }
          break;
        }
        set_map(r, end);
        q = end > r ? end : r;
        break;
      }
      default:
        if (isalpha(static_cast<unsigned char>(c))) {
          const char *end = skip_argument(q + 1, e);
          q = end;
        } else {
          const char *end = skip_argument(q, e);
          q = end > q ? end : q + 1;
        }
        break;
    }
  }
  return n;
}

size_t Plotter::do_writing(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(cur, p, items, &count);
  if (!n || n == kIncomplete) return n;
  const char *q = p + 1, *e = p + n;
  if (e > q && e[-1] == ')') e--;
  write_options(q, e);
  return n;
}

// The options of a W between its parentheses.
void Plotter::write_options(const char *q, const char *e) {
  while (q < e) {
    char c = static_cast<char>(toupper(static_cast<unsigned char>(*q)));
    const char *a = skip_blanks(q + 1, e);
    const char *next = skip_argument(q + 1, e);
    int64_t v;
    switch (c) {
      case 'I': {
        // Inside a fill the outline is drawn in the marker: the colour is
        // the one the fill will be painted in.
        uint32_t &ink = fill_nesting_ > 0 ? fill_paint_ : writing_;
        if (a < e && *a == '(') {
          uint32_t argb;
          bool exact;
          if (color_spec(a + 1, match_paren(a, e), &argb, &exact))
            ink = exact ? argb : map_[nearest_index(argb)];
        } else if (read_index(a, e, &v) && v >= 0 && v < 16) {
          ink = map_[v];
        }
        break;
      }
      case 'M':
        if (a < e && *a == '(') a++;
        if (read_index(a, e, &v) && v >= 0)
          multiplier_ = static_cast<int>(std::min<int64_t>(v, 32767));
        break;
      case 'P': {
        const char *d = a;
        while (d < e && (*d == '0' || *d == '1' || isdigit(static_cast<unsigned char>(*d)))) d++;
        size_t len = static_cast<size_t>(d - a);
        bool binary = len >= 2 && std::all_of(a, d, [](char ch) { return ch == '0' || ch == '1'; });
        if (binary) {
          // The last 8 bits; a shorter pattern repeats to fill 8.
          const char *s = len > 8 ? d - 8 : a;
          size_t m = static_cast<size_t>(d - s);
          uint8_t bits = 0;
          for (size_t i = 0; i < 8; i++) bits = static_cast<uint8_t>(bits << 1 | (s[i % m] == '1'));
          pattern_ = bits;
        } else if (len == 1) {
          pattern_ = kPatterns[*a - '0'];
        }
        const char *r = skip_blanks(d, e);
        if (r < e && *r == '(') {
          const char *m = skip_blanks(r + 1, e);
          if (m < e && toupper(static_cast<unsigned char>(*m)) == 'M' && read_index(m + 1, e, &v) &&
              v >= 1 && v <= 16)
            pattern_mul_ = static_cast<int>(v);
        }
        break;
      }
      case 'F':
        if (read_index(a, e, &v) && v >= 0) plane_mask_ = static_cast<int>(v & 15);
        break;
      case 'N':
        if (read_index(a, e, &v)) negate_ = v != 0;
        break;
      case 'V':
        mode_ = WriteMode::overlay;
        break;
      case 'R':
        mode_ = WriteMode::replace;
        break;
      case 'C':
        mode_ = WriteMode::complement;
        break;
      case 'E':
        mode_ = WriteMode::erase;
        break;
      default:
        break;
    }
    q = next > q + 1 ? next : q + 1;
  }
}

// "(" items ")" of P or V whose items are all W options: they apply until
// the command ends. 0 when the list holds anything else, which is then read
// as before.
size_t Plotter::write_option_list(Cursor &cur, const char *p) {
  Item items[kMaxItems];
  int count;
  size_t n = parse_options(cur, p, items, &count);
  if (!n || n == kIncomplete) return n;
  bool any = false;
  for (int i = 0; i < count; i++) {
    const char *b = skip_blanks(items[i].b, items[i].e);
    if (b == items[i].e) continue;
    if (!is_write_option(b, items[i].e)) return 0;
    any = true;
  }
  if (!any) return 0;
  for (int i = 0; i < count; i++) {
    const char *b = skip_blanks(items[i].b, items[i].e);
    if (b < items[i].e) temporary_write(b, items[i].e);
  }
  return n;
}

// Applies the W option at `b` ("W(...)") until the command ends; a W
// option before it in the same command ends first.
bool Plotter::temporary_write(const char *b, const char *e) {
  if (!is_write_option(b, e)) return false;
  const char *open = skip_blanks(b + 1, e);
  const char *close = match_paren(open, e);
  end_temporary_write();
  saved_controls_ =
      Controls{writing_, multiplier_, mode_, plane_mask_, pattern_, pattern_mul_, negate_};
  temporary_ = true;
  write_options(open + 1, close);
  return true;
}

void Plotter::restore_controls() {
  const Controls &c = saved_controls_;
  writing_ = c.writing;
  multiplier_ = c.multiplier;
  mode_ = c.mode;
  plane_mask_ = c.plane_mask;
  pattern_ = c.pattern;
  pattern_mul_ = c.pattern_mul;
  negate_ = c.negate;
  temporary_ = false;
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
    size_t n = parse_options(cur, q, items, &count);
    if (n == kIncomplete) return n;
    q += n;
    for (int i = 0; i < count; i++) {
      const Item &it = items[i];
      const char *b = skip_blanks(it.b, it.e);
      if (is_write_option(b, it.e)) {
        temporary_write(b, it.e);
        continue;
      }
      if (it.e - it.b < 2 || *it.b != 'S') continue;
      if (it.b[1] == '[') {
        Cursor sub{it.e, false};
        int w, h;
        if (parse_coord(sub, it.b + 1, cell_w_, cell_h_, &w, &h)) set_cell(w, h);
      } else {
        int64_t idx;
        if (read_index(it.b + 1, it.e, &idx) && idx >= 0 && idx <= 16)
          set_cell(kCells[idx].width, kCells[idx].height);
      }
    }
  }
  if (q >= cur.end || !is_quote(*q)) return static_cast<size_t>(q - p);
  char quote = *q++;
  std::string s;
  for (;;) {
    const char *m = static_cast<const char *>(memchr(q, quote, static_cast<size_t>(cur.end - q)));
    if (!m) {
      // A string left open runs over the lines after it.
      if (cur.more) return kIncomplete;
      s.append(q, cur.end);
      q = cur.end;
      break;
    }
    s.append(q, m);
    if (m + 1 < cur.end && m[1] == quote) {
      s += quote;
      q = m + 2;
      continue;
    }
    if (m + 1 == cur.end && cur.more) return kIncomplete;  // it may be doubled
    q = m + 1;
    break;
  }
  draw_text(s);
  return static_cast<size_t>(q - p);
}

// L (loading character sets) is read and ignored: its options, the quoted
// call letter and the hex digits of the glyph rows.
size_t Plotter::do_load(Cursor &cur, const char *p) {
  if (*p == '(') {
    Item items[kMaxItems];
    int count;
    return parse_options(cur, p, items, &count);
  }
  if (is_quote(*p)) {
    const char *q = string_end(p, cur.end);
    if (q == cur.end) return cur.more ? kIncomplete : static_cast<size_t>(q - p);
    return static_cast<size_t>(q + 1 - p);
  }
  if (isxdigit(static_cast<unsigned char>(*p)) || *p == ',') return 1;
  return 0;
}

// R (reports) is read and ignored: there is no host to answer.
size_t Plotter::do_report(Cursor &cur, const char *p) {
  if (*p != '(') return 0;
  Item items[kMaxItems];
  int count;
  return parse_options(cur, p, items, &count);
}

// Macrographs: "@:X ... @;" defines X, "@X" runs it, "@." clears them all.
size_t Plotter::do_macro(Cursor &cur, const char *p) {
  const char *e = cur.end;
  if (e - p < 2) return cur.more ? kIncomplete : 1;
  char c = p[1];
  if (c == ':') {
    const char *body = p + 3, *q = body;
    const char *end = nullptr;
    while (q < e) {
      const char *at = static_cast<const char *>(memchr(q, '@', static_cast<size_t>(e - q)));
      if (!at || at + 1 >= e) break;
      if (at[1] == ';') {
        end = at;
        break;
      }
      q = at + 1;
    }
    if (!end) {
      if (cur.more) return kIncomplete;
      end = e;
    }
    if (body > end) body = end;
    if (p + 2 < e && isalpha(static_cast<unsigned char>(p[2]))) {
      int i = toupper(static_cast<unsigned char>(p[2])) - 'A';
      if (macros_[i]) macro_bytes_ -= macros_[i]->size();
      macros_[i].reset();
      size_t len = static_cast<size_t>(end - body);
      if (macro_bytes_ + len > kMacroStorage) {
        if (!warned_storage_)
          warn("macrograph " + std::string(1, static_cast<char>('A' + i)) +
               " not stored: all macrographs together may hold " + std::to_string(kMacroStorage) +
               " bytes");
        warned_storage_ = true;
      } else if (len > 0) {
        macros_[i] = std::make_shared<const std::string>(body, end);
        macro_bytes_ += len;
      }
    }
    return static_cast<size_t>((end < e ? end + 2 : e) - p);
  }
  if (c == '.') {
    for (auto &m : macros_) m.reset();
    macro_bytes_ = 0;
    return 2;
  }
  if (!isalpha(static_cast<unsigned char>(c))) return 1;
  int i = toupper(static_cast<unsigned char>(c)) - 'A';
  uint32_t bit = uint32_t(1) << i;
  std::shared_ptr<const std::string> body = macros_[i];
  // A macrograph may not call itself, and calls nest at most 16 deep.
  if (!body || (macro_active_ & bit) || macro_depth_ >= kMaxMacroDepth) return 2;
  if (macro_expanded_ + body->size() > kMacroExpansion) {
    if (!warned_expansion_)
      warn("macrograph calls stopped after " + std::to_string(kMacroExpansion) +
           " bytes of expanded text");
    warned_expansion_ = true;
    return 2;
  }
  macro_expanded_ += body->size();
  macro_active_ |= bit;
  macro_depth_++;
  dispatch(body->data(), body->data() + body->size(), false);
  macro_depth_--;
  macro_active_ &= ~bit;
  return 2;
}

}  // namespace plotraster

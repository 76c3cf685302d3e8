// In-memory device contexts, bitmaps, pens and brushes: every drawing call
// paints real pixels into buffers that a host or test can read back, and is
// counted. Handles are checked against the set of live objects, so a stale
// or foreign handle fails instead of touching freed memory.

#include <wingdi/wg_memory.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_set>

namespace wingdi {

namespace {

// Tag that tells the concrete type behind a handle. lookup compares it before casting, and
// SelectObject and DeleteObject branch on it, because a generic handle carries no type of its own.
enum class kind : uint8_t { window, dc, bitmap, pen, brush };

// Common base of all that a handle can point at, so k can be read before the concrete type is
// known. There is no virtual destructor: delete an object through its concrete type, as
// DeleteObject does after its switch.
struct object {
  explicit object(kind k_, bool stock_ = false) : k(k_), stock(stock_) {}
  kind k;
  bool stock;
};

// Pixels in row order without padding. There is no destructor, so the owner must call release
// before it is deleted, and a copied surface shares the same buffer.
struct surface {
  int width = 0;
  int height = 0;
  COLORREF *pixels = nullptr;

  bool allocate(int w, int h, COLORREF fill) {
    // Refuse sizes whose buffer could not be indexed with int arithmetic.
    if (w < 1 || h < 1 || static_cast<int64_t>(w) * h > (int64_t{1} << 28)) return false;
    // The limit above allows 16384 x 16384, exactly 2^28 pixels, and refuses 16384 x 16385. width
    // and height are set only after the allocation succeeds, so a failed surface stays 0 x 0.
    pixels = static_cast<COLORREF *>(std::malloc(sizeof(COLORREF) * static_cast<size_t>(w) * h));
    if (!pixels) return false;
    width = w;
    height = h;
    std::fill(pixels, pixels + static_cast<size_t>(w) * h, fill);
    return true;
  }
  void release() {
    std::free(pixels);
    pixels = nullptr;
  }
  bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // No bounds check: callers clip or ask inside first. On a surface 10 pixels wide, (3, 2) is
  // index 2 * 10 + 3 = 23.
  COLORREF &at(int64_t x, int64_t y) { return pixels[y * width + x]; }
};

struct dc_object;

struct window_object : object {
  window_object() : object(kind::window) {}
  surface s;
  // Raised by GetDC and lowered by ReleaseDC. While it is above zero, wg_window_delete refuses,
  // since those device contexts still draw into s.
  unsigned int open_dcs = 0;
};

struct bitmap_object : object {
  explicit bitmap_object(bool stock_ = false) : object(kind::bitmap, stock_) {}
  surface s;
  // The one memory DC that holds this bitmap, or null. It stays null for default_bitmap, which
  // many DCs hold at once.
  dc_object *selected_in = nullptr;
};

// A pen or a brush: a colour, or nothing drawn at all.
struct tool_object : object {
  tool_object(kind k_, bool none_, COLORREF color_, bool stock_ = false)
      : object(k_, stock_), none(none_), color(color_) {}
  bool none;
  COLORREF color;
  // Number of device contexts that have this tool selected. It is a count and not a pointer
  // because one pen or brush may be in several DCs at the same time.
  unsigned int selections = 0;
};

// Exactly one of win and bmp is set by the time a handle is handed out, and target relies on that.
// Each DC has its own tools and current position, even when several draw on one window.
struct dc_object : object {
  dc_object() : object(kind::dc) {}
  window_object *win = nullptr;  // set for a window DC
  bitmap_object *bmp = nullptr;  // set for a memory DC
  tool_object *pen = nullptr;
  tool_object *brush = nullptr;
  int x = 0;
  int y = 0;

  surface *target() { return win ? &win->s : &bmp->s; }
};

// Stock tools have static storage and are never entered in live(); is_stock lets them through
// instead. wg_live_objects therefore leaves them out, and DeleteObject does not free them.
tool_object white_brush(kind::brush, false, RGB(255, 255, 255), true);
tool_object black_brush(kind::brush, false, RGB(0, 0, 0), true);
tool_object null_brush(kind::brush, true, 0, true);
tool_object white_pen(kind::pen, false, RGB(255, 255, 255), true);
tool_object black_pen(kind::pen, false, RGB(0, 0, 0), true);
tool_object null_pen(kind::pen, true, 0, true);

// The 1 x 1 bitmap every new memory DC starts with; shared, like the
// system's own, and exempt from the one-DC-per-bitmap rule.
COLORREF default_pixel = RGB(0, 0, 0);
// The pixel buffer is a static variable, so it must never reach surface::release. Anything drawn
// into this bitmap is seen by every DC that still has it selected.
bitmap_object default_bitmap = [] {
  bitmap_object b(true);
  b.s.width = 1;
  b.s.height = 1;
  b.s.pixels = &default_pixel;
  return b;
}();

// Built on first use, so it does not depend on the order in which static objects are initialised.
// Membership is tested by address alone, without reading through the pointer.
std::unordered_set<const object *> &live() {
  static std::unordered_set<const object *> set;
  return set;
}

std::array<unsigned long, WG_CALL_KINDS> calls{};

// Each drawing entry point calls this before it checks its arguments, so failed calls are counted
// too.
void count(wg_call which) { ++calls[which]; }

bool is_stock(const void *handle) {
  return handle == &white_brush || handle == &black_brush || handle == &null_brush ||
         handle == &white_pen || handle == &black_pen || handle == &null_pen ||
         handle == &default_bitmap;
}

// The object behind a handle if it is alive and of the wanted kind.
template <typename T>
T *lookup(const void *handle, kind k) {
  if (!handle) return nullptr;
  const object *o = static_cast<const object *>(handle);
  // This test must come before o->k is read: a stale handle may point at freed memory, and only an
  // address found here can be read. The kind test after it is what makes the downcast valid, so T
  // and k must agree.
  if (!is_stock(handle) && !live().count(o)) return nullptr;
  if (o->k != k) return nullptr;
  return static_cast<T *>(const_cast<object *>(o));
}

dc_object *find_dc(HDC dc) { return lookup<dc_object>(dc, kind::dc); }

template <typename T>
T *track(T *o) {
  // Null passes straight through, so the result of a failed nothrow new can be handed in
  // unchecked.
  if (o) live().insert(o);
  return o;
}

void forget(object *o) { live().erase(o); }

bool paints(const tool_object *t) { return t && !t->none; }

// Keeps the selection counts in step with the slots. Selecting the tool already in the slot lowers
// and raises the same count, leaving it unchanged. The slot is empty only while new_dc fills it.
void select_tool(tool_object *&slot, tool_object *t) {
  if (slot) --slot->selections;
  slot = t;
  ++slot->selections;
}

// Drops what a device context holds selected before it goes away.
void release_selections(dc_object *d) {
  // Without these steps a pen, brush or bitmap still selected in a vanished DC could never be
  // deleted, and selected_in would point at freed memory.
  if (d->pen) --d->pen->selections;
  if (d->brush) --d->brush->selections;
  if (d->bmp && d->bmp != &default_bitmap) d->bmp->selected_in = nullptr;
}

// The result has neither win nor bmp yet; the caller must set one before anything draws through
// it.
dc_object *new_dc() {
  dc_object *d = track(new (std::nothrow) dc_object);
  if (!d) return nullptr;
  select_tool(d->pen, &black_pen);
  select_tool(d->brush, &white_brush);
  return d;
}

// Fills the pixels of [left, right) x [top, bottom), clipped to the surface.
void fill(surface &s, int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF c) {
  // Clipping may leave left >= right or top >= bottom, and then the loops do nothing. Rectangle
  // and line count on this for empty or reversed ranges.
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, s.width);
  bottom = std::min<int64_t>(bottom, s.height);
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x) s.at(x, y) = c;
}

// Bresenham's line from (x0, y0) towards (x1, y1), the end point excluded.
void line(surface &s, int64_t x0, int64_t y0, int64_t x1, int64_t y1, COLORREF c) {
  // Going left from x = 5 to x = 2 must paint 5, 4 and 3, hence the range [3, 6). A line whose two
  // points are equal also lands in the else branch, with an empty range, and paints nothing.
  if (y0 == y1) {
    if (x1 > x0)
      fill(s, x0, y0, x1, y0 + 1, c);
    else
      fill(s, x1 + 1, y0, x0 + 1, y0 + 1, c);
    return;
  }
  if (x0 == x1) {
    if (y1 > y0)
      fill(s, x0, y0, x0 + 1, y1, c);
    else
      fill(s, x0, y1 + 1, x0 + 1, y0 + 1, c);
    return;
  }
  // 64-bit differences cannot overflow, even between the extremes of int.
  const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
  const int64_t dy = y1 > y0 ? y0 - y1 : y1 - y0;  // negative
  const int64_t sx = x1 > x0 ? 1 : -1;
  const int64_t sy = y1 > y0 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = x0, y = y0;
  while (x != x1 || y != y1) {
    if (s.inside(x, y)) s.at(x, y) = c;
    // Both tests use the error from before this step, so a diagonal step can move x and y
    // together. From (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at 2: e2 is 4, 2 and 6 in
    // turn, and the pixels painted are (0, 0), (1, 0) and (2, 1).
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

}  // namespace wingdi

using namespace wingdi;

extern "C" {

HWND wg_window_new(int width, int height, COLORREF color) {
  window_object *w = new (std::nothrow) window_object;
  if (!w) return nullptr;
  if (!w->s.allocate(width, height, color)) {
    delete w;
    return nullptr;
  }
  track(w);
  // The handle holds the address of the object base, because lookup reads it back as an object
  // pointer.
  return reinterpret_cast<HWND>(static_cast<object *>(w));
}

int wg_window_delete(HWND window) {
  window_object *w = lookup<window_object>(window, kind::window);
  if (!w || w->open_dcs) return 0;
  forget(w);
  w->s.release();
  delete w;
  return 1;
}

unsigned long wg_call_count(wg_call which) {
  const int i = static_cast<int>(which);
  // WG_CALL_KINDS is the array size and not a counter, so it gives 0 like any other value out of
  // range.
  return i >= 0 && i < WG_CALL_KINDS ? calls[i] : 0;
}

unsigned long wg_total_calls(void) {
  unsigned long n = 0;
  for (unsigned long c : calls) n += c;
  return n;
}

void wg_reset_call_counts(void) { calls.fill(0); }

unsigned int wg_live_objects(void) {
  unsigned int n = 0;
  // Windows are in the live set too, so that their handles can be checked, and have to be skipped
  // here.
  for (const object *o : live())
    if (o->k != kind::window) ++n;
  return n;
}

HDC WINAPI GetDC(HWND window) {
  count(WG_CALL_GET_DC);
  window_object *w = lookup<window_object>(window, kind::window);
  if (!w) return nullptr;
  dc_object *d = new_dc();
  if (!d) return nullptr;
  d->win = w;
  ++w->open_dcs;
  return reinterpret_cast<HDC>(static_cast<object *>(d));
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
  count(WG_CALL_RELEASE_DC);
  window_object *w = lookup<window_object>(window, kind::window);
  dc_object *d = find_dc(dc);
  // A memory DC has a null win and so fails here, as does a DC obtained for another window.
  if (!w || !d || d->win != w) return 0;
  release_selections(d);
  --w->open_dcs;
  forget(d);
  delete d;
  return 1;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
  count(WG_CALL_CREATE_COMPATIBLE_DC);
  // A null dc means "compatible with the screen", which is all there is.
  if (dc && !find_dc(dc)) return nullptr;
  dc_object *d = new_dc();
  if (!d) return nullptr;
  // Set directly, without recording selected_in, since the default bitmap is shared.
  d->bmp = &default_bitmap;
  return reinterpret_cast<HDC>(static_cast<object *>(d));
}

BOOL WINAPI DeleteDC(HDC dc) {
  count(WG_CALL_DELETE_DC);
  dc_object *d = find_dc(dc);
  if (!d || d->win) return FALSE;  // window DCs go back through ReleaseDC
  release_selections(d);
  forget(d);
  delete d;
  return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  count(WG_CALL_CREATE_COMPATIBLE_BITMAP);
  // Unlike CreateCompatibleDC, a null dc fails here. The DC is only checked; there is a single
  // colour format, so nothing is taken from it.
  if (!find_dc(dc)) return nullptr;
  bitmap_object *b = new (std::nothrow) bitmap_object;
  if (!b) return nullptr;
  if (!b->s.allocate(width, height, WG_UNSET_COLOR)) {
    delete b;
    return nullptr;
  }
  track(b);
  return reinterpret_cast<HBITMAP>(static_cast<object *>(b));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  count(WG_CALL_CREATE_PEN);
  // Every pen is one pixel wide; only solid and empty pens exist here.
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  tool_object *p = track(new (std::nothrow) tool_object(kind::pen, style == PS_NULL, color));
  // The casts keep null as null, so a failed allocation comes back as a null handle.
  return reinterpret_cast<HPEN>(static_cast<object *>(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  count(WG_CALL_CREATE_SOLID_BRUSH);
  tool_object *b = track(new (std::nothrow) tool_object(kind::brush, false, color));
  return reinterpret_cast<HBRUSH>(static_cast<object *>(b));
}

HGDIOBJ WINAPI GetStockObject(int which) {
  count(WG_CALL_GET_STOCK_OBJECT);
  object *o = nullptr;
  switch (which) {
    case WHITE_BRUSH:
      o = &white_brush;
      break;
    case BLACK_BRUSH:
      o = &black_brush;
      break;
    case NULL_BRUSH:
      o = &null_brush;
      break;
    case WHITE_PEN:
      o = &white_pen;
      break;
    case BLACK_PEN:
      o = &black_pen;
      break;
    case NULL_PEN:
      o = &null_pen;
      break;
    default:
      break;
  }
  return o;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle) {
  count(WG_CALL_SELECT_OBJECT);
  dc_object *d = find_dc(dc);
  if (!d || !handle) return nullptr;
  const object *o = static_cast<const object *>(handle);
  // The kind is not known yet, so liveness is checked here before the switch reads it. The lookups
  // below then cannot fail.
  if (!is_stock(handle) && !live().count(o)) return nullptr;
  object *previous = nullptr;
  switch (o->k) {
    case kind::pen:
      previous = d->pen;
      select_tool(d->pen, lookup<tool_object>(handle, kind::pen));
      break;
    case kind::brush:
      previous = d->brush;
      select_tool(d->brush, lookup<tool_object>(handle, kind::brush));
      break;
    case kind::bitmap: {
      bitmap_object *b = lookup<bitmap_object>(handle, kind::bitmap);
      // Bitmaps go into memory DCs only, and into one at a time.
      if (d->win) return nullptr;
      if (b != &default_bitmap && b->selected_in && b->selected_in != d) return nullptr;
      previous = d->bmp;
      // The old bitmap is let go before the new one is marked. When b is already selected in this
      // DC they are the same object, and the reverse order would leave it marked as free.
      if (d->bmp != &default_bitmap) d->bmp->selected_in = nullptr;
      d->bmp = b;
      if (b != &default_bitmap) b->selected_in = d;
      break;
    }
    default:
      return nullptr;
  }
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
  count(WG_CALL_DELETE_OBJECT);
  if (!handle) return FALSE;
  if (is_stock(handle)) return TRUE;
  object *o = static_cast<object *>(handle);
  if (!live().count(o)) return FALSE;
  switch (o->k) {
    case kind::pen:
    case kind::brush: {
      tool_object *t = static_cast<tool_object *>(o);
      // A tool still selected anywhere is kept, so callers first select the previous object back
      // or delete the DC.
      if (t->selections) return FALSE;
      forget(t);
      delete t;
      return TRUE;
    }
    case kind::bitmap: {
      bitmap_object *b = static_cast<bitmap_object *>(o);
      if (b->selected_in) return FALSE;
      forget(b);
      b->s.release();
      delete b;
      return TRUE;
    }
    // Windows and device contexts are refused; they end through wg_window_delete, ReleaseDC or
    // DeleteDC.
    default:
      return FALSE;
  }
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  count(WG_CALL_MOVE_TO_EX);
  dc_object *d = find_dc(dc);
  if (!d) return FALSE;
  if (previous) {
    previous->x = d->x;
    previous->y = d->y;
  }
  d->x = x;
  d->y = y;
  return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  count(WG_CALL_LINE_TO);
  dc_object *d = find_dc(dc);
  if (!d) return FALSE;
  // The end point is left out, so joined lines paint their shared corner once: (0, 0) to (3, 0) to
  // (3, 2) paints (3, 0) with the second line and leaves (3, 2) alone. The position moves even
  // when the pen paints nothing.
  if (paints(d->pen)) line(*d->target(), d->x, d->y, x, y, d->pen->color);
  d->x = x;
  d->y = y;
  return TRUE;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  count(WG_CALL_RECTANGLE);
  dc_object *d = find_dc(dc);
  if (!d) return FALSE;
  // Corners may come in either order. For 2, 2, 6, 5 the outline covers columns 2 to 5 and rows 2
  // to 4, and the brush fills columns 3 and 4 of row 3.
  int64_t l = std::min(left, right), r = std::max(left, right);
  int64_t t = std::min(top, bottom), b = std::max(top, bottom);
  surface &s = *d->target();
  if (paints(d->pen)) {
    if (paints(d->brush)) fill(s, l + 1, t + 1, r - 1, b - 1, d->brush->color);
    const COLORREF c = d->pen->color;
    // Without this test a rectangle of zero width would still get a column from the left and right
    // edge fills.
    if (r > l && b > t) {
      fill(s, l, t, r, t + 1, c);
      fill(s, l, b - 1, r, b, c);
      fill(s, l, t, l + 1, b, c);
      fill(s, r - 1, t, r, b, c);
    }
  } else if (paints(d->brush)) {
    // Without an outline the figure is one pixel smaller each way.
    fill(s, l, t, r - 1, b - 1, d->brush->color);
  }
  return TRUE;
}

BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
                   int source_y, DWORD rop) {
  count(WG_CALL_BIT_BLT);
  dc_object *dd = find_dc(destination);
  dc_object *sd = find_dc(source);
  if (!dd || !sd || rop != SRCCOPY || width < 0 || height < 0) return FALSE;
  surface &ds = *dd->target();
  surface &ss = *sd->target();
  // Clip the block to both surfaces in destination coordinates.
  const int64_t shift_x = int64_t{source_x} - x, shift_y = int64_t{source_y} - y;
  // A source column is the destination column plus shift_x, so -shift_x is where source column 0
  // lands. With x = 5 and source_x = -2, shift_x is -7 and copying starts at column 7.
  const int64_t left = std::max<int64_t>({x, 0, -shift_x});
  const int64_t top = std::max<int64_t>({y, 0, -shift_y});
  const int64_t right = std::min<int64_t>({int64_t{x} + width, ds.width, ss.width - shift_x});
  const int64_t bottom = std::min<int64_t>({int64_t{y} + height, ds.height, ss.height - shift_y});
  // A block clipped away entirely counts as success.
  if (left >= right || top >= bottom) return TRUE;
  // Rows are copied through a scratch row so overlapping copies within one
  // surface read the source before it is overwritten.
  const bool downwards = &ds == &ss && shift_y < 0;
  const size_t n = static_cast<size_t>(right - left);
  COLORREF *row = static_cast<COLORREF *>(std::malloc(n * sizeof(COLORREF)));
  if (!row) return FALSE;
  for (int64_t i = 0; i < bottom - top; ++i) {
    // When the source lies above the destination on the same surface, rows go from the bottom up.
    // Moving rows 0 to 2 down by one writes row 3, then 2, then 1; from the top, row 0 would be
    // repeated in all three. Surfaces are compared, not DCs, because two DCs can share a window.
    const int64_t yy = downwards ? bottom - 1 - i : top + i;
    std::copy_n(&ss.at(left + shift_x, yy + shift_y), n, row);
    std::copy_n(row, n, &ds.at(left, yy));
  }
  std::free(row);
  return TRUE;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  // Reading back pixels counts as a call too, so it raises wg_total_calls.
  count(WG_CALL_GET_PIXEL);
  dc_object *d = find_dc(dc);
  if (!d) return CLR_INVALID;
  surface &s = *d->target();
  return s.inside(x, y) ? s.at(x, y) : CLR_INVALID;
}

}  // extern "C"

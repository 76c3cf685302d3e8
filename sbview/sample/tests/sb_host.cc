// The scrollbar host stand-in: plug-in loading, one window per view, a
// host-style redraw and a BMP writer.

#include "sb_host.h"

#include <ombu/bl_dl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef QUILLON_PLUGIN_DIR
#define QUILLON_PLUGIN_DIR ""
#endif

namespace sbhost {

// Succeeds only when the module and all three entry points are found. A missing symbol closes the
// module again, so after a failure each field is null. The handle is overwritten here, so a plugin
// that is already loaded must be unloaded first.
bool plugin::load(const char *name) {
  handle = bl_dl_open(QUILLON_PLUGIN_DIR, name);
  if (!handle) handle = bl_dl_open("", name);
  if (!handle) return false;
  view_new =
      reinterpret_cast<ui_sb_view_new_func_t>(bl_dl_func_symbol(handle, "ui_sample_sb_view_new"));
  get_icon_pixmap =
      reinterpret_cast<ui_get_icon_pixmap_func_t>(bl_dl_func_symbol(handle, "ui_get_icon_pixmap"));
  draw_icon_pixmap_fg = reinterpret_cast<ui_draw_icon_pixmap_fg_func_t>(
      bl_dl_func_symbol(handle, "ui_draw_icon_pixmap_fg"));
  if (view_new && get_icon_pixmap && draw_icon_pixmap_fg) return true;
  unload();
  return false;
}

// Resetting the whole record makes a second call harmless. Views call code inside the module
// through their function pointers, so delete them before this runs.
void plugin::unload() {
  if (handle) bl_dl_close(handle);
  *this = plugin{};
}

// The match is exact and case-sensitive. A null or unknown name returns false and leaves *color as
// it was.
bool color_by_name(const char *name, COLORREF *color) {
  static const struct {
    const char *name;
    COLORREF color;
  } known[] = {
      {"black", RGB(0, 0, 0)},          {"white", RGB(255, 255, 255)},
      {"gray", RGB(190, 190, 190)},     {"lightgray", RGB(211, 211, 211)},
      {"darkgray", RGB(169, 169, 169)},
  };
  for (const auto &k : known) {
    if (name && std::strcmp(name, k.name) == 0) {
      *color = k.color;
      return true;
    }
  }
  return false;
}

// Expects a fresh or closed scrollbar, because the handles are overwritten without being released.
bool scrollbar::open(const plugin &p, int w, int h, COLORREF paper, COLORREF pen_color,
                     COLORREF brush_color) {
  width = w;
  height = h;
  window = wg_window_new(w, h, paper);
  if (!window) return false;
  dc = GetDC(window);
  view = p.view_new();
  // The order matters: set_pen and set_brush select into dc, so they run only once dc is known to
  // exist. close() then frees whichever parts were made.
  if (!dc || !view || !set_pen(pen_color) || !set_brush(brush_color)) {
    close();
    return false;
  }
  // Realizing comes last, so the view receives a DC that already has the host's pen and brush
  // selected.
  view->on_realized(view, nullptr, 0, window, dc, static_cast<unsigned int>(h));
  return true;
}

// False has two meanings: no new pen could be made and the old one stays current, or the new pen
// is current but the old one could not be freed.
bool scrollbar::set_pen(COLORREF color) {
  HPEN fresh = CreatePen(PS_SOLID, 1, color);
  if (!fresh) return false;
  // Selecting the new pen first takes the old one out of the DC; GDI objects must not be deleted
  // while selected.
  SelectObject(dc, fresh);
  // Fails if anything, the view included, still holds the old pen.
  const bool freed = !pen || DeleteObject(pen);
  pen = fresh;
  return freed;
}

bool scrollbar::set_brush(COLORREF color) {
  HBRUSH fresh = CreateSolidBrush(color);
  if (!fresh) return false;
  SelectObject(dc, fresh);
  const bool freed = !brush || DeleteObject(brush);
  brush = fresh;
  return freed;
}

// Teardown order: the view goes first, while its DC and window still exist, then the DC, then the
// pen and brush it had selected, and the window last. The null checks let this run on a
// half-opened bar, or twice.
void scrollbar::close() {
  if (view) view->delete_view(view);
  view = nullptr;
  if (dc) {
    ReleaseDC(window, dc);  // the pen and brush are no longer selected
    dc = nullptr;
  }
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
  pen = nullptr;
  brush = nullptr;
  if (window) wg_window_delete(window);
  window = nullptr;
}

// Needs an open bar. On success the foreground pen and brush stay current; a failure midway leaves
// the window partly drawn.
bool render(scrollbar &bar, COLORREF fg, COLORREF bg, int slider_y, unsigned int slider_height,
            bool up_pressed, bool down_pressed) {
  ui_scrollbar_view_t *v = bar.view;
  unsigned int width, top, bottom, up_height, down_height;
  int up_y, down_y;
  v->geometry_hints(v, &width, &top, &bottom, &up_y, &up_height, &down_y, &down_height);
  const unsigned int h = static_cast<unsigned int>(bar.height);
  // Guards the unsigned subtraction: with margins 0 and 28, height 60 gives 32 rows, while height
  // 20 gives 0 instead of wrapping to a huge count.
  const unsigned int area = h > top + bottom ? h - top - bottom : 0;

  // The foreground colour is announced with its pen selected.
  if (!bar.set_pen(fg) || !bar.set_brush(fg)) return false;
  v->on_color_changed(v, 1);
  // The pen changes along with the brush because the background's outline is drawn with the pen.
  if (!bar.set_pen(bg) || !bar.set_brush(bg)) return false;
  v->paint_background(v, static_cast<int>(top), area);
  if (!bar.set_pen(fg) || !bar.set_brush(fg)) return false;
  v->paint_bar(v, slider_y, slider_height);
  v->paint_up_button(v, up_pressed);
  v->paint_down_button(v, down_pressed);
  return true;
}

namespace {

// BMP fields are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

bool write_bmp(const char *path, HDC dc, int width, int height, int scale) {
  if (width < 1 || height < 1 || scale < 1 || width > 4096 || height > 4096 || scale > 64)
    return false;
  const uint32_t w = static_cast<uint32_t>(width * scale);
  const uint32_t h = static_cast<uint32_t>(height * scale);
  // A 13-pixel row takes 39 bytes: 39 + 3 = 42, and clearing the low two bits gives 40.
  const uint32_t stride = (w * 3 + 3) & ~3u;  // rows are padded to four bytes
  const uint32_t image = stride * h;
  std::vector<uint8_t> out;
  out.reserve(54 + image);
  // File header, then a 40-byte info header: 24 bits, uncompressed.
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + image);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, w);
  put32(out, h);  // positive: rows stored bottom-up
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, image);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  // Counts down from h - 1 to 0; testing before the decrement ends the loop without an unsigned
  // row ever being compared below zero.
  for (uint32_t row = h; row-- > 0;) {
    const int y = static_cast<int>(row) / scale;
    for (uint32_t col = 0; col < w; ++col) {
      // Integer division repeats pixels: at scale 3, columns 0 to 2 all read x = 0.
      const COLORREF c = GetPixel(dc, static_cast<int>(col) / scale, y);
      out.push_back(GetBValue(c));
      out.push_back(GetGValue(c));
      out.push_back(GetRValue(c));
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  // fclose runs even after a short write, and its result counts because buffered bytes may only
  // reach the disk then.
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace sbhost

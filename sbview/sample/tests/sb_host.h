// A small terminal-host stand-in for scrollbar views: loads a view plug-in
// by name, gives it a window and a drawing context on the in-memory drawing
// layer, drives it the way a host does and writes what it drew to a BMP.
#pragma once

#include <sbview/ui_sb_view.h>
#include <wingdi/wg_memory.h>

namespace sbhost {

// The plug-in's entry points, found by name.
struct plugin {
  void *handle = nullptr;
  ui_sb_view_new_func_t view_new = nullptr;
  ui_get_icon_pixmap_func_t get_icon_pixmap = nullptr;
  ui_draw_icon_pixmap_fg_func_t draw_icon_pixmap_fg = nullptr;

  // Tries the plug-in install directory, then the default search path.
  bool load(const char *name);
  void unload();
};

// The host's colour for a colour name the view may ask for.
bool color_by_name(const char *name, COLORREF *color);

// One scrollbar window with its view. open() creates the view, the window
// (paper-coloured, width pixels wide), the window DC with the host's pen
// and brush selected, and realizes the view; the caller decides when to
// announce the foreground colour.
struct scrollbar {
  ui_scrollbar_view_t *view = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  HPEN pen = nullptr;      // the host's current pen
  HBRUSH brush = nullptr;  // the host's current brush
  int width = 0;
  int height = 0;

  bool open(const plugin &p, int width, int height, COLORREF paper, COLORREF pen_color,
            COLORREF brush_color);
  // Makes a new pen of this colour the host's current pen, freeing the old.
  bool set_pen(COLORREF color);
  bool set_brush(COLORREF color);
  void close();
};

// Paints like a host's redraw: the background between the margins with the
// background colour, the slider with the foreground colour, both buttons.
bool render(scrollbar &bar, COLORREF fg, COLORREF bg, int slider_y, unsigned int slider_height,
            bool up_pressed, bool down_pressed);

// Writes the window as a 24-bit BMP, each pixel as a scale x scale block.
bool write_bmp(const char *path, HDC dc, int width, int height, int scale);

}  // namespace sbhost

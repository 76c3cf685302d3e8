// The "sample" scrollbar look: a bar 13 pixels wide, the slider drawn as a
// raised box, and both arrow buttons stacked at the bottom, painted from
// small ASCII-art pictures kept as bitmaps in a private memory DC.

#include <sbview/ui_sb_view.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace sbview {

namespace {

// Both sizes must match the pictures below, each 14 strings of 13 characters, since the painters
// read kButtonHeight rows and kWidth columns of them.
constexpr unsigned int kWidth = 13;
constexpr unsigned int kButtonHeight = 14;

// ' ' white, '#' black, '-' the host's foreground colour.
const char *arrow_up[] = {
    "             ", " -----------#", " -----#-----#", " -----#-----#", " ----###----#",
    " ----###----#", " ---#####---#", " ---#####---#", " --#######--#", " --#######--#",
    " -#########-#", " -----------#", " -----------#", "#############",
};

// Differs from arrow_up only in the arrow itself, whose '#' become spaces, so the pressed button
// shows a white arrow inside the same border.
const char *arrow_up_pressed[] = {
    "             ", " -----------#", " ----- -----#", " ----- -----#", " ----   ----#",
    " ----   ----#", " ---     ---#", " ---     ---#", " --       --#", " --       --#",
    " -         -#", " -----------#", " -----------#", "#############",
};

const char *arrow_down[] = {
    "             ", " -----------#", " -----------#", " -#########-#", " --#######--#",
    " --#######--#", " ---#####---#", " ---#####---#", " ----###----#", " ----###----#",
    " -----#-----#", " -----#-----#", " -----------#", "#############",
};

const char *arrow_down_pressed[] = {
    "             ", " -----------#", " -----------#", " -         -#", " --       --#",
    " --       --#", " ---     ---#", " ---     ---#", " ----   ----#", " ----   ----#",
    " ----- -----#", " ----- -----#", " -----------#", "#############",
};

// Allocated with calloc and released with free, so it must stay a plain struct with no
// constructors or destructors to run.
struct sample_view {
  ui_scrollbar_view_t view;  // first: the host holds a pointer to it
  // Keeps whichever bitmap was selected last, so code that draws into or copies from it first
  // selects the bitmap it needs.
  HDC memory_dc;
  HBITMAP up;
  HBITMAP down;
  HBITMAP up_pressed;
  HBITMAP down_pressed;
};

// Coordinates are int for GDI; sums with unsigned heights are clamped
// rather than wrapped.
int to_int(int64_t v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The cast holds only for pointers that came from ui_sample_sb_view_new, and only while view is
// the first member.
sample_view *sample(ui_scrollbar_view_t *view) { return reinterpret_cast<sample_view *>(view); }

void release_gdi(sample_view *s) {
  // Null means never realized or already released, which lets both on_realized and delete_view
  // call this unconditionally.
  if (!s->memory_dc) return;
  // The DC first: it holds the last bitmap selected, which cannot be freed
  // while selected.
  DeleteDC(s->memory_dc);
  DeleteObject(s->up);
  DeleteObject(s->down);
  DeleteObject(s->up_pressed);
  DeleteObject(s->down_pressed);
  s->memory_dc = nullptr;
  s->up = s->down = s->up_pressed = s->down_pressed = nullptr;
}

void geometry_hints(ui_scrollbar_view_t *view, unsigned int *width, unsigned int *top_margin,
                    unsigned int *bottom_margin, int *up_button_y, unsigned int *up_button_height,
                    int *down_button_y, unsigned int *down_button_height) {
  *width = kWidth;
  *top_margin = 0;
  *bottom_margin = 2 * kButtonHeight;
  *up_button_y = -2 * static_cast<int>(kButtonHeight);
  *up_button_height = kButtonHeight;
  *down_button_y = -static_cast<int>(kButtonHeight);
  *down_button_height = kButtonHeight;
}

void default_colors(ui_scrollbar_view_t *view, const char **fg_color, const char **bg_color) {
  *fg_color = "gray";
  *bg_color = "lightgray";
}

// Stores the host's handles, then builds the four button bitmaps. Their '-' pixels stay unpainted
// until on_color_changed runs with is_fg non-zero.
void on_realized(ui_scrollbar_view_t *view, void *display, int screen, HWND window,
                 HDC drawing_context, unsigned int height) {
  sample_view *s = sample(view);
  release_gdi(s);  // realized again: drop the first set instead of leaking it
  view->display = display;
  view->screen = screen;
  view->window = window;
  view->drawing_context = drawing_context;
  view->height = height;

  // The bitmaps must be made compatible with the window's DC: a new memory DC starts with a
  // monochrome bitmap, and bitmaps made compatible with it would be monochrome too.
  HDC window_dc = GetDC(window);
  s->memory_dc = CreateCompatibleDC(window_dc);
  s->up =
      ui_get_icon_pixmap(view, window_dc, s->memory_dc, arrow_up, kWidth, kButtonHeight, 0, 0, 0);
  s->down =
      ui_get_icon_pixmap(view, window_dc, s->memory_dc, arrow_down, kWidth, kButtonHeight, 0, 0, 0);
  s->up_pressed = ui_get_icon_pixmap(view, window_dc, s->memory_dc, arrow_up_pressed, kWidth,
                                     kButtonHeight, 0, 0, 0);
  s->down_pressed = ui_get_icon_pixmap(view, window_dc, s->memory_dc, arrow_down_pressed, kWidth,
                                       kButtonHeight, 0, 0, 0);
  ReleaseDC(window, window_dc);
}

// The button bitmaps have a fixed size, so nothing is rebuilt; paint_button works out its position
// from the stored height on each call.
void on_resized(ui_scrollbar_view_t *view, HWND window, unsigned int height) {
  view->window = window;
  view->height = height;
}

// Needs on_realized to have run, because it draws into the memory DC. A background change is
// ignored: no pixel of the pictures takes the background colour.
void on_color_changed(ui_scrollbar_view_t *view, int is_fg) {
  if (!is_fg) return;
  sample_view *s = sample(view);
  // Borrow the host's foreground pen for the private DC, and give it back
  // to both DCs afterwards so the host stays free to delete it.
  HGDIOBJ fg_pen = SelectObject(view->drawing_context, GetStockObject(NULL_PEN));
  HGDIOBJ memory_pen = SelectObject(s->memory_dc, fg_pen);
  const struct {
    HBITMAP bitmap;
    const char **picture;
  } arrows[] = {{s->up, arrow_up},
                {s->down, arrow_down},
                {s->up_pressed, arrow_up_pressed},
                {s->down_pressed, arrow_down_pressed}};
  // Only the '-' pixels are redrawn. White and black ones keep what ui_get_icon_pixmap painted, so
  // the same bitmaps serve any number of colour changes.
  for (const auto &a : arrows) {
    SelectObject(s->memory_dc, a.bitmap);
    ui_draw_icon_pixmap_fg(view, s->memory_dc, a.picture, kWidth, kButtonHeight);
  }
  SelectObject(s->memory_dc, memory_pen);
  SelectObject(view->drawing_context, fg_pen);
}

void delete_view(ui_scrollbar_view_t *view) {
  if (!view) return;
  sample_view *s = sample(view);
  release_gdi(s);
  // The view is the first member of the calloc block, so this frees the host's record as well; the
  // host must not use its pointer afterwards.
  std::free(s);
}

// Draws a filled box, then white left and top edges and black right and bottom ones. GDI leaves
// out the end point of a line and the right and bottom edges of a rectangle: with y = 10 and
// height = 20, bottom is 30 and the last row painted is 29.
void paint_bar(ui_scrollbar_view_t *view, int y, unsigned int height) {
  HDC dc = view->drawing_context;
  // Widening comes first because int plus unsigned int is computed unsigned: y = -5 with height 3
  // would wrap instead of giving -2.
  const int bottom = to_int(int64_t{y} + height);
  // Uses the pen and brush already in dc, so it must come before the stock pens are selected.
  Rectangle(dc, 1, y, kWidth, bottom);
  HGDIOBJ previous = SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, 0, y, nullptr);
  LineTo(dc, 0, bottom);
  MoveToEx(dc, 0, y, nullptr);
  LineTo(dc, kWidth - 1, y);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  MoveToEx(dc, kWidth - 1, y, nullptr);
  LineTo(dc, kWidth - 1, bottom - 1);
  MoveToEx(dc, 1, bottom - 1, nullptr);
  LineTo(dc, kWidth, bottom - 1);
  // Puts the host's pen back; on_color_changed relies on finding the foreground pen in this DC.
  SelectObject(dc, previous);
}

void paint_background(ui_scrollbar_view_t *view, int y, unsigned int height) {
  // The outline takes the DC's pen and the inside its brush. The added ones move the right and
  // bottom outline to column 13 and row y + height, just past the area asked for.
  Rectangle(view->drawing_context, 0, y, kWidth + 1, to_int(int64_t{y} + height + 1));
}

// from_bottom is the distance from the bar's bottom to the button's top. With a height of 200, the
// up button lands at 172 and the down button at 186, matching the negative offsets from
// geometry_hints.
void paint_button(ui_scrollbar_view_t *view, HBITMAP bitmap, unsigned int from_bottom) {
  sample_view *s = sample(view);
  SelectObject(s->memory_dc, bitmap);
  BitBlt(view->drawing_context, 0, to_int(int64_t{view->height} - from_bottom), kWidth,
         kButtonHeight, s->memory_dc, 0, 0, SRCCOPY);
}

void paint_up_button(ui_scrollbar_view_t *view, int is_pressed) {
  sample_view *s = sample(view);
  paint_button(view, is_pressed ? s->up_pressed : s->up, 2 * kButtonHeight);
}

void paint_down_button(ui_scrollbar_view_t *view, int is_pressed) {
  sample_view *s = sample(view);
  paint_button(view, is_pressed ? s->down_pressed : s->down, kButtonHeight);
}

}  // namespace

}  // namespace sbview

// The record's layout is shared with hosts built separately.
static_assert(offsetof(ui_scrollbar_view_t, display) == 0);
static_assert(offsetof(ui_scrollbar_view_t, screen) == sizeof(void *));
static_assert(offsetof(ui_scrollbar_view_t, window) == 2 * sizeof(void *));
static_assert(offsetof(ui_scrollbar_view_t, drawing_context) == 3 * sizeof(void *));
static_assert(offsetof(ui_scrollbar_view_t, height) == 4 * sizeof(void *));
// Two 4-byte integers sit between the pointers and the callbacks; with 8-byte pointers, height is
// at 32, api_version at 36 and geometry_hints at 40.
static_assert(offsetof(ui_scrollbar_view_t, api_version) == 4 * sizeof(void *) + 4);
static_assert(offsetof(ui_scrollbar_view_t, geometry_hints) == 4 * sizeof(void *) + 8);
// Pins the first and last of ten callbacks, which rules out additions or padding between them, but
// swapping two in the middle would still compile.
static_assert(offsetof(ui_scrollbar_view_t, paint_down_button) ==
              offsetof(ui_scrollbar_view_t, geometry_hints) + 9 * sizeof(void *));
static_assert(sizeof(ui_scrollbar_view_t) ==
              offsetof(ui_scrollbar_view_t, geometry_hints) + 10 * sizeof(void *));

using namespace sbview;

extern "C" {

ui_scrollbar_view_t *ui_sample_sb_view_new(void) {
  // Zeroed memory matters: a null memory_dc lets delete_view work on a view that was never
  // realized.
  sample_view *s = static_cast<sample_view *>(std::calloc(1, sizeof(sample_view)));
  if (!s) return nullptr;
  ui_scrollbar_view_t *view = &s->view;
  view->api_version = 1;
  view->geometry_hints = geometry_hints;
  view->default_colors = default_colors;
  view->on_realized = on_realized;
  view->on_resized = on_resized;
  view->on_color_changed = on_color_changed;
  view->delete_view = delete_view;
  view->paint_bar = paint_bar;
  view->paint_background = paint_background;
  view->paint_up_button = paint_up_button;
  view->paint_down_button = paint_down_button;
  return view;
}

// The caller owns the bitmap and can delete it only once it is no longer selected into memory_dc.
// A row shorter than width ends at its terminator. The view, depth and colour arguments are not
// read.
HBITMAP ui_get_icon_pixmap(ui_scrollbar_view_t *view, HDC window_dc, HDC memory_dc,
                           const char **picture, unsigned int width, unsigned int height,
                           unsigned int depth, unsigned long fg_color, unsigned long bg_color) {
  HBITMAP bitmap = CreateCompatibleBitmap(window_dc, to_int(width), to_int(height));
  SelectObject(memory_dc, bitmap);
  // Switch pens only when the colour changes; '-' pixels are left for
  // ui_draw_icon_pixmap_fg.
  char pen_for = '\0';
  for (unsigned int y = 0; y < height; ++y) {
    const char *row = picture[y];
    for (unsigned int x = 0; x < width && row[x]; ++x) {
      const char c = row[x];
      if (c != ' ' && c != '#') continue;
      if (c != pen_for) {
        SelectObject(memory_dc, GetStockObject(c == ' ' ? WHITE_PEN : BLACK_PEN));
        pen_for = c;
      }
      MoveToEx(memory_dc, to_int(x), to_int(y), nullptr);
      // The end point is not drawn, so this one-step diagonal paints just the pixel at x, y.
      LineTo(memory_dc, to_int(int64_t{x} + 1), to_int(int64_t{y} + 1));
    }
  }
  return bitmap;
}

// Draws each unbroken run of '-' as one line. In " ----###----#" the first run starts at 1 and
// ends with LineTo at 5, painting 1 to 4; the second paints 8 to 11.
int ui_draw_icon_pixmap_fg(ui_scrollbar_view_t *view, HDC dc, const char **picture,
                           unsigned int width, unsigned int height) {
  for (unsigned int y = 0; y < height; ++y) {
    const char *row = picture[y];
    bool in_run = false;
    // Declared outside the loop because a run still open at the row's end needs the column where
    // the scan stopped.
    unsigned int x = 0;
    for (; x < width && row[x]; ++x) {
      if (row[x] == '-') {
        if (!in_run) MoveToEx(dc, to_int(x), to_int(y), nullptr);
        in_run = true;
      } else if (in_run) {
        LineTo(dc, to_int(x), to_int(y));  // up to, not including, x
        in_run = false;
      }
    }
    // A run reaching the end of its row ends there.
    if (in_run) LineTo(dc, to_int(x), to_int(y));
  }
  return 1;
}

}  // extern "C"

/* The scrollbar view record a host drives, and the entry points of the
 * "sample" scrollbar view plug-in, which the host finds by name at run
 * time. All painting goes to the view's drawing context. */
#ifndef SBVIEW_UI_SB_VIEW_H
#define SBVIEW_UI_SB_VIEW_H

#include <wingdi/wg_gdi.h>

#if defined(_WIN32)
#define UI_SB_EXPORT __declspec(dllexport)
#elif defined(__GNUC__) || defined(__clang__)
#define UI_SB_EXPORT __attribute__((visibility("default")))
#else
#define UI_SB_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ui_scrollbar_view {
  void *display;       /* host display handle, stored by on_realized */
  int screen;          /* host screen number, stored by on_realized */
  HWND window;         /* the scrollbar's window */
  HDC drawing_context; /* where the host has the view paint */
  unsigned int height; /* of the scrollbar, in pixels */
  int api_version;     /* 1 */

  /* Width, top and bottom margins, and the offset and height of each
   * button; a negative offset counts from the bottom of the bar. */
  void (*geometry_hints)(struct ui_scrollbar_view *view, unsigned int *width,
                         unsigned int *top_margin, unsigned int *bottom_margin, int *up_button_y,
                         unsigned int *up_button_height, int *down_button_y,
                         unsigned int *down_button_height);
  /* Colour names the host uses unless told otherwise. */
  void (*default_colors)(struct ui_scrollbar_view *view, const char **fg_color,
                         const char **bg_color);
  /* The window exists; comes before any painting. */
  void (*on_realized)(struct ui_scrollbar_view *view, void *display, int screen, HWND window,
                      HDC drawing_context, unsigned int height);
  void (*on_resized)(struct ui_scrollbar_view *view, HWND window, unsigned int height);
  /* The host's colours changed; with is_fg non-zero, the pen selected into
   * drawing_context is the new foreground pen. */
  void (*on_color_changed)(struct ui_scrollbar_view *view, int is_fg);
  /* Frees the view and everything it holds. */
  void (*delete_view)(struct ui_scrollbar_view *view);
  /* The slider, y and height in pixels. */
  void (*paint_bar)(struct ui_scrollbar_view *view, int y, unsigned int height);
  void (*paint_background)(struct ui_scrollbar_view *view, int y, unsigned int height);
  void (*paint_up_button)(struct ui_scrollbar_view *view, int is_pressed);
  void (*paint_down_button)(struct ui_scrollbar_view *view, int is_pressed);
} ui_scrollbar_view_t;

/* A new view, or null when memory runs out. */
UI_SB_EXPORT ui_scrollbar_view_t *ui_sample_sb_view_new(void);

/* A width x height bitmap compatible with window_dc, selected into
 * memory_dc and left selected, with the picture's spaces painted white and
 * its '#' black. The picture is height rows of width characters. */
UI_SB_EXPORT HBITMAP ui_get_icon_pixmap(ui_scrollbar_view_t *view, HDC window_dc, HDC memory_dc,
                                        const char **picture, unsigned int width,
                                        unsigned int height, unsigned int depth,
                                        unsigned long fg_color, unsigned long bg_color);

/* Paints the picture's '-' characters with the pen selected into dc.
 * Returns 1. */
UI_SB_EXPORT int ui_draw_icon_pixmap_fg(ui_scrollbar_view_t *view, HDC dc, const char **picture,
                                        unsigned int width, unsigned int height);

/* Shapes of the entry points, for a host that looks them up by name. */
typedef ui_scrollbar_view_t *(*ui_sb_view_new_func_t)(void);
typedef HBITMAP (*ui_get_icon_pixmap_func_t)(ui_scrollbar_view_t *, HDC, HDC, const char **,
                                             unsigned int, unsigned int, unsigned int,
                                             unsigned long, unsigned long);
typedef int (*ui_draw_icon_pixmap_fg_func_t)(ui_scrollbar_view_t *, HDC, const char **,
                                             unsigned int, unsigned int);

#ifdef __cplusplus
}
#endif

#endif

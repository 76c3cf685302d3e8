/* What only the in-memory drawing layer offers, for hosts and tests: windows
 * backed by pixel buffers, a count of every drawing call and of the objects
 * still alive. Not available where the system's own interface is used. */
#ifndef WINGDI_WG_MEMORY_H
#define WINGDI_WG_MEMORY_H

#include <wingdi/wg_gdi.h>

#ifdef _WIN32
#error "wg_memory.h belongs to the in-memory drawing layer only"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Colour of every pixel of a new bitmap, so that a pixel nobody painted can
 * be told apart from white, black and ordinary colours. */
#define WG_UNSET_COLOR RGB(0xFE, 0x00, 0xFE)

/* One counter per drawing entry point. */
typedef enum wg_call {
  WG_CALL_GET_DC,
  WG_CALL_RELEASE_DC,
  WG_CALL_CREATE_COMPATIBLE_DC,
  WG_CALL_DELETE_DC,
  WG_CALL_CREATE_COMPATIBLE_BITMAP,
  WG_CALL_CREATE_PEN,
  WG_CALL_CREATE_SOLID_BRUSH,
  WG_CALL_GET_STOCK_OBJECT,
  WG_CALL_SELECT_OBJECT,
  WG_CALL_DELETE_OBJECT,
  WG_CALL_MOVE_TO_EX,
  WG_CALL_LINE_TO,
  WG_CALL_RECTANGLE,
  WG_CALL_BIT_BLT,
  WG_CALL_GET_PIXEL,
  WG_CALL_KINDS
} wg_call;

/* A window whose client area is width x height pixels of the given colour,
 * or null for a size below 1 or when memory runs out. */
WG_EXPORT HWND wg_window_new(int width, int height, COLORREF fill);
/* Frees the window; refuses (returns 0) while a device context obtained
 * with GetDC for it has not been released. */
WG_EXPORT int wg_window_delete(HWND window);

/* Calls of one entry point, and of all, since the last reset. */
WG_EXPORT unsigned long wg_call_count(wg_call which);
WG_EXPORT unsigned long wg_total_calls(void);
WG_EXPORT void wg_reset_call_counts(void);

/* Device contexts, bitmaps, pens and brushes created and not yet freed
 * (stock objects and windows are not counted). */
WG_EXPORT unsigned int wg_live_objects(void);

#ifdef __cplusplus
}
#endif

#endif

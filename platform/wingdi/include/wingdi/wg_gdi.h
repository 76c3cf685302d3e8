/* The device-context drawing interface the scrollbar view is written
 * against: device contexts, compatible bitmaps, stock and solid pens and
 * brushes, lines, rectangles and copies. On Windows this is the system's own
 * interface; elsewhere libwingdi provides the same names and calling shapes
 * over pixel buffers in memory (see wg_memory.h for what only it offers). */
#ifndef WINGDI_WG_GDI_H
#define WINGDI_WG_GDI_H

#ifdef _WIN32
#include <windows.h>
#else

#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define WG_EXPORT __attribute__((visibility("default")))
#else
#define WG_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The calling convention is the platform default here. */
#define WINAPI

typedef int BOOL;
typedef uint32_t DWORD;
/* A colour as 0x00BBGGRR. */
typedef uint32_t COLORREF;

/* Handles: distinct opaque pointer types, and one generic object handle
 * that every pen, brush and bitmap handle converts to. */
typedef struct wg_window_handle *HWND;
typedef struct wg_dc_handle *HDC;
typedef struct wg_bitmap_handle *HBITMAP;
typedef struct wg_pen_handle *HPEN;
typedef struct wg_brush_handle *HBRUSH;
typedef void *HGDIOBJ;

typedef struct tagPOINT {
  int32_t x;
  int32_t y;
} POINT, *LPPOINT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define RGB(r, g, b)                                                     \
  ((COLORREF)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | \
              ((uint32_t)(uint8_t)(b) << 16)))
#define GetRValue(c) ((uint8_t)((c)&0xFF))
#define GetGValue(c) ((uint8_t)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((uint8_t)(((c) >> 16) & 0xFF))

/* GetPixel's answer for a point outside the surface. */
#define CLR_INVALID ((COLORREF)0xFFFFFFFFu)

/* Stock objects. */
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

/* Pen styles. */
#define PS_SOLID 0
#define PS_NULL 5

/* Raster operation of BitBlt: copy the source. */
#define SRCCOPY ((DWORD)0x00CC0020u)

/* A device context for the window's client area; ReleaseDC gives it back. */
WG_EXPORT HDC WINAPI GetDC(HWND window);
WG_EXPORT int WINAPI ReleaseDC(HWND window, HDC dc);

/* A memory device context with a 1 x 1 bitmap selected; DeleteDC frees it. */
WG_EXPORT HDC WINAPI CreateCompatibleDC(HDC dc);
WG_EXPORT BOOL WINAPI DeleteDC(HDC dc);

/* A width x height bitmap of the device context's colour format. */
WG_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);

WG_EXPORT HPEN WINAPI CreatePen(int style, int width, COLORREF color);
WG_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WG_EXPORT HGDIOBJ WINAPI GetStockObject(int which);

/* Selects a pen, brush or bitmap; returns the object of the same kind that
 * was selected before, or null on failure. */
WG_EXPORT HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
/* Frees a pen, brush or bitmap. Fails while it is selected into a device
 * context; stock objects are never freed. */
WG_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ object);

/* Moves the current position; stores the previous one when asked. */
WG_EXPORT BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
/* Draws from the current position to (x, y) with the current pen, without
 * the end point, and makes (x, y) the current position. */
WG_EXPORT BOOL WINAPI LineTo(HDC dc, int x, int y);
/* Outlines with the current pen and fills with the current brush; right and
 * bottom are exclusive. */
WG_EXPORT BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
WG_EXPORT BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source,
                             int source_x, int source_y, DWORD rop);

WG_EXPORT COLORREF WINAPI GetPixel(HDC dc, int x, int y);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */

#endif

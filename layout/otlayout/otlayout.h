/* OpenType shaping plug-in: turns runs of Unicode code points into the glyphs
 * of a font held in memory. Hosts load the module by name and look these
 * three functions up; the pointer types below are for that look-up. */
#ifndef OTLAYOUT_OTLAYOUT_H
#define OTLAYOUT_OTLAYOUT_H

#include <stdint.h>

#ifndef OTLAYOUT_EXPORT
#define OTLAYOUT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the font file held in the heap block `font_data` of `size` bytes.
 * The block is owned by the plug-in from now on: freed on failure, or with
 * the font. Returns the font, or null. */
OTLAYOUT_EXPORT void *otlayout_open(void *font_data, uint32_t size);

/* Releases a font from otlayout_open, with its data. */
OTLAYOUT_EXPORT void otlayout_close(void *font);

/* Three modes, chosen by which of `cmapped` and `src` are given:
 *  - both: copies the `src_len` codes of `src` to `cmapped`, returns src_len;
 *  - `cmapped` only: shapes it, returns the number of glyphs that take a
 *    position of their own (not attached to the previous one by an offset);
 *  - `src` only: shapes it and writes at most `shaped_len` glyph ids, pixel
 *    offsets and pixel advances; returns the number written.
 * `script` is a four-letter script tag, `features` a comma-separated list
 * of feature strings (null for none), `font_size` the pixel size (0 keeps
 * the font's current scale). */
OTLAYOUT_EXPORT uint32_t otlayout_convert_text_to_glyphs(void *font, uint32_t *shaped,
                                                         uint32_t shaped_len, int8_t *offsets,
                                                         uint8_t *widths, uint32_t *cmapped,
                                                         const uint32_t *src, uint32_t src_len,
                                                         const char *script, const char *features,
                                                         uint32_t font_size);

typedef void *(*otlayout_open_func_t)(void *, uint32_t);
typedef void (*otlayout_close_func_t)(void *);
typedef uint32_t (*otlayout_convert_text_to_glyphs_func_t)(void *, uint32_t *, uint32_t, int8_t *,
                                                           uint8_t *, uint32_t *, const uint32_t *,
                                                           uint32_t, const char *, const char *,
                                                           uint32_t);

#ifdef __cplusplus
}
#endif

#endif

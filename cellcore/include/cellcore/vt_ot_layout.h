/* OpenType layout glue: the per-line state of a line in OpenType layout,
 * the host's shape and font callbacks, and the script / feature settings. */
#ifndef CELLCORE_VT_OT_LAYOUT_H
#define CELLCORE_VT_OT_LAYOUT_H

#include <cellcore/vt_char.h>

VT_BEGIN_DECLS

typedef struct vt_ot_layout_state {
  void *term;               /* the host object handed to the font function */
  uint8_t *num_chars_array; /* per glyph position: logical cells covered (0: extra glyph) */
  uint16_t size;            /* number of glyph positions */
  uint8_t substituted;      /* the visual line differs from the logical one */
} vt_ot_layout_state;
typedef vt_ot_layout_state vt_ot_layout_state_t;

#ifdef __cplusplus
static_assert(offsetof(vt_ot_layout_state, num_chars_array) == sizeof(void *), "ot state layout");
static_assert(offsetof(vt_ot_layout_state, size) == 2 * sizeof(void *), "ot state layout");
static_assert(offsetof(vt_ot_layout_state, substituted) == 2 * sizeof(void *) + 2,
              "ot state layout");
#endif

/* Index of vt_set_ot_layout_attr. */
enum { VT_OT_LAYOUT_SCRIPT = 0, VT_OT_LAYOUT_FEATURES = 1 };

/* The host's shape function. Modes: cmapped and src both given: converts
 * src into cmapped, returns src_len; cmapped only: shapes it and returns the
 * number of glyphs with a position of their own; src only: shapes it and
 * fills shaped, offsets and widths (at most shaped_len). */
typedef uint32_t (*vt_ot_layout_shape_func_t)(void *font, uint32_t *shaped, uint32_t shaped_len,
                                              int8_t *offsets, uint8_t *widths, uint32_t *cmapped,
                                              const uint32_t *src, uint32_t src_len,
                                              const char *script, const char *features);
/* The host's font handle for a font id, null when it has no OpenType data. */
typedef void *(*vt_ot_layout_get_font_func_t)(void *term, vt_font_t font);

/* value null restores the default ("latn" / "liga,clig,dlig,hlig,rlig");
 * a script that is not four characters long gives "latn". */
VT_EXPORT void vt_set_ot_layout_attr(const char *value, int index);
/* Registers both callbacks (nulls remove them). */
VT_EXPORT void vt_ot_layout_set_shape_func(vt_ot_layout_shape_func_t shape,
                                           vt_ot_layout_get_font_func_t get_font);
/* Calls the shape function with the current script and features; 0 when
 * none is registered. */
VT_EXPORT uint32_t vt_ot_layout_shape(void *font, uint32_t *shaped, uint32_t shaped_len,
                                      int8_t *offsets, uint8_t *widths, uint32_t *cmapped,
                                      const uint32_t *src, uint32_t src_len);
VT_EXPORT void *vt_ot_layout_get_font(void *term, vt_font_t font);

VT_EXPORT vt_ot_layout_state *vt_ot_layout_new(void);
VT_EXPORT int vt_ot_layout_delete(vt_ot_layout_state *state);
VT_EXPORT int vt_ot_layout_reset(vt_ot_layout_state *state);
/* 1 copied, 0 failed, -1 dst freed (drop_needless and src not substituted). */
VT_EXPORT int vt_ot_layout_copy(vt_ot_layout_state *dst, vt_ot_layout_state *src,
                                int drop_needless);
/* Glyph positions of `len` cells: 1 done, 0 failed, -1 right-to-left text,
 * -2 ISCII text. */
VT_EXPORT int vt_ot_layout(vt_ot_layout_state *state, vt_char *cells, unsigned int len);

VT_END_DECLS

#endif

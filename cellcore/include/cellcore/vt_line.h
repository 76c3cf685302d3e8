/* One terminal row: an owned array of cells, how many are in use, the range
 * of columns changed since the host last drew it, row flags and an optional
 * complex-text layout state. The layout plug-ins read and write the fields
 * directly, so their order is fixed. */
#ifndef CELLCORE_VT_LINE_H
#define CELLCORE_VT_LINE_H

#include <cellcore/vt_str.h>

VT_BEGIN_DECLS

/* layout_type values. */
enum { VT_LINE_NO_LAYOUT = 0, VT_LINE_BIDI = 1, VT_LINE_ISCII = 2, VT_LINE_OT_LAYOUT = 3 };

/* is_modified values. */
enum {
  VT_LINE_UNMODIFIED = 0,
  VT_LINE_MODIFIED = 1,
  VT_LINE_MODIFIED_RELAYOUT = 2 /* the layout must be recomputed */
};

/* Index conversion flag: positions beyond the filled cells count one
 * column each. */
#define VT_BREAK_BOUNDARY 0x2

typedef struct vt_line {
  vt_char *chars;               /* num_of_chars cells, owned */
  uint16_t num_of_chars;        /* capacity in cells = width in columns */
  uint16_t num_of_filled_chars; /* cells 0..n-1 are in use */
  uint16_t beg_of_modified_col; /* first changed column */
  uint16_t end_of_modified_col; /* last changed column; 2 * num_of_chars: to the end */
  void *layout_state;           /* owned; created and freed by its layout's switch */
  uint8_t layout_type;          /* VT_LINE_NO_LAYOUT ... VT_LINE_OT_LAYOUT */
  int8_t is_modified;           /* 0, 1 or 2 */
  int8_t is_continued_to_next;  /* soft wrap */
  int8_t size_attr;             /* the host's double width / height attribute */
} vt_line;
typedef vt_line vt_line_t;

#ifdef __cplusplus
static_assert(offsetof(vt_line, chars) == 0, "vt_line layout");
static_assert(offsetof(vt_line, num_of_chars) == sizeof(void *), "vt_line layout");
static_assert(offsetof(vt_line, num_of_filled_chars) == sizeof(void *) + 2, "vt_line layout");
static_assert(offsetof(vt_line, beg_of_modified_col) == sizeof(void *) + 4, "vt_line layout");
static_assert(offsetof(vt_line, end_of_modified_col) == sizeof(void *) + 6, "vt_line layout");
static_assert(offsetof(vt_line, layout_state) == (sizeof(void *) == 8 ? 16 : 12), "vt_line layout");
static_assert(offsetof(vt_line, layout_type) == offsetof(vt_line, layout_state) + sizeof(void *),
              "vt_line layout");
static_assert(offsetof(vt_line, is_modified) == offsetof(vt_line, layout_type) + 1,
              "vt_line layout");
static_assert(offsetof(vt_line, is_continued_to_next) == offsetof(vt_line, layout_type) + 2,
              "vt_line layout");
static_assert(offsetof(vt_line, size_attr) == offsetof(vt_line, layout_type) + 3, "vt_line layout");
static_assert(sizeof(vt_line) == (sizeof(void *) == 8 ? 32 : 20), "vt_line size");
#endif

/* Lifetime and whole-line operations. */
VT_EXPORT int vt_line_init(vt_line *line, unsigned int num_of_chars);
VT_EXPORT int vt_line_final(vt_line *line);
VT_EXPORT int vt_line_clone(vt_line *dst, vt_line *src, unsigned int num_of_chars);
VT_EXPORT int vt_line_copy(vt_line *dst, vt_line *src);
VT_EXPORT int vt_line_swap(vt_line *a, vt_line *b);
/* dst refers to src's cells and state; finalise only one of the two. */
VT_EXPORT int vt_line_share(vt_line *dst, vt_line *src);

/* Editing. */
VT_EXPORT int vt_line_reset(vt_line *line);
VT_EXPORT int vt_line_clear(vt_line *line, int char_index);
VT_EXPORT int vt_line_clear_with(vt_line *line, int char_index, const vt_char *ch);
VT_EXPORT int vt_line_fill(vt_line *line, const vt_char *ch, int beg, unsigned int num);
/* Puts `len` cells taking `cols` columns at cell `beg`. */
VT_EXPORT int vt_line_overwrite(vt_line *line, int beg, const vt_char *chars, unsigned int len,
                                unsigned int cols);
/* Appends up to `size` spaces; the number appended. */
VT_EXPORT unsigned int vt_line_break_boundary(vt_line *line, unsigned int size);
/* Makes cell `char_index` filled, appending spaces; 1 when it is. */
VT_EXPORT int vt_line_assure_boundary(vt_line *line, int char_index);

/* Cell access and queries. */
VT_EXPORT vt_char *vt_char_at(vt_line *line, int index);
VT_EXPORT int vt_line_is_empty(const vt_line *line);
VT_EXPORT int vt_line_end_char_index(const vt_line *line);
VT_EXPORT unsigned int vt_line_get_num_of_filled_cols(const vt_line *line);
VT_EXPORT unsigned int vt_line_get_num_of_filled_chars_except_spaces_with_func(
    vt_line *line, int (*equal)(const vt_char *ch, const vt_char *space));
VT_EXPORT int vt_line_is_continued_to_next(const vt_line *line);
VT_EXPORT int vt_line_set_continued_to_next(vt_line *line, int flag);
VT_EXPORT int vt_line_set_size_attr(vt_line *line, int attr);
VT_EXPORT int vt_line_reverse_color(vt_line *line, int index);
VT_EXPORT int vt_line_restore_color(vt_line *line, int index);

/* Modification tracking (cell indexes, end inclusive). */
VT_EXPORT int vt_line_set_modified(vt_line *line, int beg, int end);
VT_EXPORT int vt_line_set_modified_all(vt_line *line);
VT_EXPORT int vt_line_set_updated(vt_line *line);
VT_EXPORT int vt_line_is_modified(const vt_line *line);
VT_EXPORT int vt_line_get_beg_of_modified(const vt_line *line);
VT_EXPORT int vt_line_get_end_of_modified(const vt_line *line);
VT_EXPORT unsigned int vt_line_get_num_of_redrawn_chars(const vt_line *line, int to_end);
VT_EXPORT int vt_line_is_cleared_to_end(const vt_line *line);

/* Index conversion; flags: 0 or VT_BREAK_BOUNDARY. rest may be null. */
VT_EXPORT int vt_convert_char_index_to_col(const vt_line *line, int char_index, int flags);
VT_EXPORT int vt_convert_col_to_char_index(const vt_line *line, int *rest, int col, int flags);

/* Layout and the drawing cycle: render, visual, draw, logical, updated.
 * bidi_mode: 0 automatic, 1 left-to-right, 2 right-to-left; separators: null
 * or ASCII characters at which reordering restarts; term: the host object
 * handed to the OpenType font function, null when OpenType is not used. */
VT_EXPORT int vt_line_ctl_render(vt_line *line, int bidi_mode, const char *separators, void *term);
VT_EXPORT int vt_line_ctl_visual(vt_line *line);
VT_EXPORT int vt_line_ctl_logical(vt_line *line);
VT_EXPORT int vt_line_unuse_ctl(vt_line *line);
VT_EXPORT int vt_line_is_rtl(vt_line *line);
VT_EXPORT int vt_line_convert_logical_char_index_to_visual(vt_line *line, int char_index,
                                                           int *meet_pos);
VT_EXPORT int vt_line_convert_visual_char_index_to_logical(vt_line *line, int char_index);
VT_EXPORT int vt_line_beg_char_index_regarding_rtl(vt_line *line);
VT_EXPORT int vt_line_copy_logical_str(vt_line *line, vt_char *dst, int beg, unsigned int len);

VT_END_DECLS

#endif

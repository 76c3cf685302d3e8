/* The function tables through which the core talks to the layout plug-ins
 * (layout_bidi exports vt_layout_bidi_func_table, layout_iscii exports
 * vt_layout_iscii_func_table), and the loader that finds them. Slot 0 of
 * each table holds VT_LAYOUT_API_TAG; the other slots hold the functions
 * whose pointer types are given below, cast to void *. */
#ifndef CELLCORE_VT_LAYOUT_H
#define CELLCORE_VT_LAYOUT_H

#include <cellcore/vt_line.h>

VT_BEGIN_DECLS

#define VT_LAYOUT_API_TAG 0x21400000u

/* bidi_mode of vt_line_ctl_render and of the bidirectional render slot. */
enum { VT_BIDI_NORMAL = 0, VT_BIDI_LTR = 1, VT_BIDI_RTL = 2 };

/* Slots of vt_layout_bidi_func_table. */
enum {
  VT_LAYOUT_API_TAG_SLOT = 0,
  VT_BIDI_SWITCH = 1,            /* vt_bidi_switch_func_t */
  VT_BIDI_LOGICAL_TO_VISUAL = 2, /* vt_bidi_logical_to_visual_func_t */
  VT_BIDI_VISUAL_TO_LOGICAL = 3, /* vt_bidi_visual_to_logical_func_t */
  VT_BIDI_COPY_LOGICAL_STR = 4,  /* vt_bidi_copy_logical_str_func_t */
  VT_BIDI_IS_RTL = 5,            /* vt_bidi_is_rtl_func_t */
  VT_BIDI_SHAPE_ARABIC = 6,      /* vt_bidi_shape_func_t (for the host) */
  VT_BIDI_GET_LAM_ALEF = 7,      /* vt_bidi_lam_alef_func_t (for the host) */
  VT_BIDI_IS_RTL_CHAR = 8,       /* vt_bidi_is_rtl_char_func_t */
  VT_BIDI_COPY_STATE = 9,        /* vt_layout_copy_state_func_t */
  VT_BIDI_RESET_STATE = 10,      /* vt_layout_reset_state_func_t */
  VT_BIDI_HAS_RTL = 11,          /* vt_bidi_has_rtl_func_t (for the host) */
  VT_BIDI_RENDER = 12,           /* vt_bidi_render_func_t */
  VT_BIDI_VISUAL = 13,           /* vt_layout_line_func_t */
  VT_BIDI_LOGICAL = 14,          /* vt_layout_line_func_t */
  VT_BIDI_NUM_SLOTS = 15
};

/* Slots of vt_layout_iscii_func_table. */
enum {
  VT_ISCII_KEYMAP_NEW = 1,        /* vt_iscii_keymap_new_func_t (for the host) */
  VT_ISCII_KEYMAP_DESTROY = 2,    /* vt_iscii_keymap_destroy_func_t (for the host) */
  VT_ISCII_KEYMAP_MAP = 3,        /* vt_iscii_keymap_map_func_t (for the host) */
  VT_ISCII_SWITCH = 4,            /* vt_iscii_switch_func_t */
  VT_ISCII_LOGICAL_TO_VISUAL = 5, /* vt_iscii_logical_to_visual_func_t */
  VT_ISCII_SHAPE = 6,             /* vt_iscii_shape_func_t (for the host) */
  VT_ISCII_COPY_STATE = 7,        /* vt_layout_copy_state_func_t */
  VT_ISCII_RESET_STATE = 8,       /* vt_layout_reset_state_func_t */
  VT_ISCII_HAS_ISCII = 9,         /* vt_iscii_has_iscii_func_t (for the host) */
  VT_ISCII_RENDER = 10,           /* vt_iscii_render_func_t */
  VT_ISCII_VISUAL = 11,           /* vt_layout_line_func_t */
  VT_ISCII_LOGICAL = 12,          /* vt_layout_line_func_t */
  VT_ISCII_NUM_SLOTS = 13
};

/* Shared by both tables. */
/* (destination state, source state, drop_needless) -> 1 copied, 0 failed,
 * -1 the destination state was freed (drop_needless and nothing to keep). */
typedef int (*vt_layout_copy_state_func_t)(void *dst, void *src, int drop_needless);
/* Empties a state (size 0); 1. */
typedef int (*vt_layout_reset_state_func_t)(void *state);
/* Visual order / logical order of a line: 1 done, 0 nothing done. */
typedef int (*vt_layout_line_func_t)(vt_line *line);

/* Bidirectional table. */
/* flag 1: switch on (a line without layout gets a new state; a
 * bidirectional line stays; another layout is refused with 0); flag 0:
 * switch off (frees a bidirectional state; 1). */
typedef int (*vt_bidi_switch_func_t)(vt_line *line, int flag);
/* meet_pos: an int the caller keeps per cursor between calls. */
typedef int (*vt_bidi_logical_to_visual_func_t)(vt_line *line, int index, int *meet_pos);
typedef int (*vt_bidi_visual_to_logical_func_t)(vt_line *line, int index);
/* Copies the cells at visual positions beg..beg+len-1 to dst in logical
 * order: 1 done, 0 not handled. */
typedef int (*vt_bidi_copy_logical_str_func_t)(vt_line *line, vt_char *dst, int beg,
                                               unsigned int len);
typedef int (*vt_bidi_is_rtl_func_t)(vt_line *line);
/* Arabic shaping of cells in visual order; the number of cells written. */
typedef unsigned int (*vt_bidi_shape_func_t)(vt_char *dst, unsigned int dst_len, vt_char *src,
                                             unsigned int src_len);
/* Lam-alef ligature code, or 0. */
typedef uint32_t (*vt_bidi_lam_alef_func_t)(vt_char *prev, vt_char *lam, vt_char *alef);
typedef int (*vt_bidi_is_rtl_char_func_t)(uint32_t code);
typedef int (*vt_bidi_has_rtl_func_t)(vt_line *line);
/* 1 (or another non-negative value) done, 0 failed, -1 no right-to-left
 * text, -2 ISCII text found. */
typedef int (*vt_bidi_render_func_t)(vt_line *line, int bidi_mode, const char *separators);

/* Indic table. */
typedef void *(*vt_iscii_keymap_new_func_t)(int is_inscript);
typedef int (*vt_iscii_keymap_destroy_func_t)(void *keymap);
/* Maps key bytes to ISCII bytes; the length written to dst. */
typedef size_t (*vt_iscii_keymap_map_func_t)(void *keymap, unsigned char *dst, size_t dst_len,
                                             unsigned char *src, size_t src_len);
typedef int (*vt_iscii_switch_func_t)(vt_line *line, int flag);
typedef int (*vt_iscii_logical_to_visual_func_t)(vt_line *line, int index);
/* Cells to font glyph codes; the number of cells written. */
typedef unsigned int (*vt_iscii_shape_func_t)(vt_char *dst, unsigned int dst_len, vt_char *src,
                                              unsigned int src_len);
typedef int (*vt_iscii_has_iscii_func_t)(vt_line *line);
/* 1 done, 0 failed, -1 no ISCII text but some Unicode text. */
typedef int (*vt_iscii_render_func_t)(vt_line *line);

/* Slot `index` of the plug-in's table, loading the plug-in on the first
 * call; null when the plug-in is not available or index is out of range. */
VT_EXPORT void *vt_load_layout_bidi_func(int index);
VT_EXPORT void *vt_load_layout_iscii_func(int index);

VT_END_DECLS

#endif

/* The boundary between the terminal host and its input-method plug-ins:
 * the instance record, the host's function table, the listener, the
 * status and candidate windows, the key conventions and the two functions
 * every plug-in exports (ime_<name>_get_info, ime_<name>_new).
 *
 * A plug-in reaches the host only through the ui_im_export_syms table
 * given to its constructor, the listener the host stores in each instance
 * and the windows the host's constructors return. The records below are
 * laid out exactly as the host and the plug-ins agree; the asserts at the
 * end pin every size and offset for 64-bit and 32-bit targets. */
#ifndef IM_UI_IM_H
#define IM_UI_IM_H

#include <stddef.h>
#include <stdint.h>

#include <cellcore/vt_char.h>
#include <tessel/ef_char.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#if defined(__GNUC__) || defined(__clang__)
#define UI_IM_EXPORT __attribute__((visibility("default")))
#else
#define UI_IM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in API version; constructors compare all 64 bits. */
#define IM_API_MAGIC ((uint64_t)0xA4C4014Cu)

/* Host encoding identifiers the plug-ins rely on. */
#define UI_IM_ENCODING_ASCII 0        /* plain ASCII texts parse as themselves */
#define UI_IM_ENCODING_ISCII_FIRST 16 /* 16..24: an Indic (ISCII) terminal */
#define UI_IM_ENCODING_ISCII_LAST 24
#define UI_IM_ENCODING_ISCII_DEFAULT 19 /* ISCII when no other is known */
#define UI_IM_ENCODING_UTF8 40
#define UI_IM_ENCODING_EUCJP 41
#define UI_IM_ENCODING_UNKNOWN (-1) /* a name that names no encoding */

/* Key symbols (Windows virtual-key codes; plug-ins look at the low 16
 * bits only). */
#define UI_IM_KEY_BACKSPACE 0x08
#define UI_IM_KEY_TAB 0x09
#define UI_IM_KEY_RETURN 0x0D
#define UI_IM_KEY_SHIFT 0x10
#define UI_IM_KEY_CONTROL 0x11
#define UI_IM_KEY_ESCAPE 0x1B
#define UI_IM_KEY_SPACE 0x20
#define UI_IM_KEY_LEFT 0x25
#define UI_IM_KEY_UP 0x26
#define UI_IM_KEY_RIGHT 0x27
#define UI_IM_KEY_DOWN 0x28
#define UI_IM_KEY_DELETE 0x2E
#define UI_IM_KEY_RSHIFT 0xA1
#define UI_IM_KEY_RCONTROL 0xA3
#define UI_IM_KEY_BACKTAB 0xFFD9
#define UI_IM_KEY_SYM(sym) ((sym)&0xFFFFu)

/* Modifier mask: the first 32-bit word of the key event. */
#define UI_IM_SHIFT_MASK 0x1u
#define UI_IM_CONTROL_MASK 0x4u

/* The host's key event; the host's own record may be larger, plug-ins
 * read only `state`. */
typedef struct ui_im_key_event {
  uint32_t state;
} ui_im_key_event;

/* What an info function returns. Every string and both arrays are
 * separate blocks from the C allocator; the caller frees each. */
typedef struct im_info {
  char *id;
  char *name;
  uint32_t num_args;
  char **args;          /* null when num_args is 0 */
  char **readable_args; /* null when num_args is 0 */
} im_info;

/* The host's status window. The host appends its own state after these
 * operations. set_text decodes the NUL-terminated bytes with `parser`
 * (line feeds allowed) and shows the result. close destroys the window. */
typedef struct ui_im_status_window {
  int (*close)(struct ui_im_status_window *win);
  int (*show)(struct ui_im_status_window *win);
  int (*hide)(struct ui_im_status_window *win);
  int (*move_to)(struct ui_im_status_window *win, int x, int y);
  int (*set_text)(struct ui_im_status_window *win, ef_parser *parser, const unsigned char *text);
} ui_im_status_window;

/* The host's candidate window: the host creates and destroys it; plug-ins
 * call only show and hide. The host appends its own state. */
typedef struct ui_im_candidate_window {
  int (*destroy)(struct ui_im_candidate_window *win);
  int (*show)(struct ui_im_candidate_window *win);
  int (*hide)(struct ui_im_candidate_window *win);
} ui_im_candidate_window;

/* The host's listener; every operation gets `self` first. */
typedef struct ui_im_event_listener {
  void *self;
  /* Screen position for a window placed at cell `index` of `cells`. */
  int (*query_spot)(void *self, vt_char *cells, int index, int *x, int *y);
  int (*status_arg_b)(void *self); /* passed on to host_status_window_new */
  int (*status_arg_a)(void *self); /* passed on to host_status_window_new */
  /* Draws the preedit; 0 cells erases it. */
  void (*paint_preedit)(void *self, vt_char *cells, unsigned int count, int cursor);
  void (*host_5)(void); /* the host's own */
  void (*host_6)(void); /* the host's own */
  /* Sends bytes, already in the terminal encoding, to the child. */
  void (*commit_bytes)(void *self, const unsigned char *bytes, size_t len);
  int (*unicode_policy)(void *self);
} ui_im_event_listener;

/* The host's function table. Slots 1, 4 and 12 are the host's own, except
 * that a plug-in may release preedit cells through slot 1 when the host
 * fills it (vt_str_final semantics) before it paints them anew. */
typedef struct ui_im_export_syms {
  int (*vt_str_init)(vt_char *cells, unsigned int count);
  int (*vt_str_final)(vt_char *cells, unsigned int count); /* may be null */
  vt_char *(*vt_char_combine)(vt_char *prev, uint32_t code, ef_charset cs, int is_fullwidth,
                              int is_comb, vt_color_t fg, vt_color_t bg, int is_bold, int is_italic,
                              int underline_style, int is_crossed_out, int is_blinking);
  int (*vt_char_set)(vt_char *cell, uint32_t code, ef_charset cs, int is_fullwidth, int is_comb,
                     vt_color_t fg, vt_color_t bg, int is_bold, int is_italic, int underline_style,
                     int is_crossed_out, int is_blinking);
  void (*host_4)(void);
  /* Encoding identifier of a NUL-terminated name, or -1. */
  int (*host_encoding_by_name)(const char *name);
  /* > 0 when displayable; may rewrite ch into the form the host draws. */
  int (*host_to_internal_char)(ef_char *ch, int unicode_policy, ef_charset default_cs);
  void *(*host_iscii_keymap_new)(int is_inscript);
  int (*host_iscii_keymap_destroy)(void *keymap);
  /* The number of ISCII bytes written to dst. */
  size_t (*host_iscii_keymap_map)(void *keymap, unsigned char *dst, size_t dst_len,
                                  unsigned char *src, size_t src_len);
  ef_parser *(*host_parser_new)(int encoding);
  ef_conv *(*host_conv_new)(int encoding);
  void (*host_12)(void);
  ui_im_status_window *(*host_status_window_new)(void *display, void *font_cache, void *palette,
                                                 int status_arg_a, int status_arg_b, int x, int y);
} ui_im_export_syms;

/* Preedit cells; filled by the plug-in, freed by the host. */
typedef struct ui_im_preedit {
  vt_char *cells;        /* from the C allocator */
  unsigned int capacity; /* cells allocated */
  unsigned int used;     /* cells filled */
  int segment_start;     /* cell handed to query_spot for the status window */
  int cursor;            /* cell handed to paint_preedit */
} ui_im_preedit;

/* One input-method instance. The plug-in allocates it larger and keeps its
 * state after this common part; the constructor sets only the six
 * operations, the host sets every other field after it returns. */
typedef struct ui_im {
  void *host_word0;
  void *host_word1;
  void *display;
  void *font_cache;
  void *palette;
  ui_im_event_listener *listener;
  ui_im_candidate_window *candidate_window;
  ui_im_status_window *status_window;
  ui_im_preedit preedit;

  /* Releases the instance; the number of instances still alive. */
  int (*delete_im)(struct ui_im *im);
  /* 0 when the key was consumed, 1 when the host should handle it. */
  int (*handle_key)(struct ui_im *im, unsigned char key_char, uint32_t key_sym,
                    ui_im_key_event *event);
  int (*toggle_mode)(struct ui_im *im);
  int (*is_on)(struct ui_im *im);
  void (*focus_in)(struct ui_im *im);
  void (*focus_out)(struct ui_im *im);
} ui_im;

typedef im_info *(*ui_im_get_info_func)(const char *locale, const char *encoding_name);
typedef ui_im *(*ui_im_new_func)(uint64_t magic, int term_encoding, ui_im_export_syms *syms,
                                 const char *engine);

UI_IM_EXPORT im_info *ime_kbd_get_info(const char *locale, const char *encoding_name);
UI_IM_EXPORT ui_im *ime_kbd_new(uint64_t magic, int term_encoding, ui_im_export_syms *syms,
                                const char *engine);
UI_IM_EXPORT im_info *ime_skk_get_info(const char *locale, const char *encoding_name);
UI_IM_EXPORT ui_im *ime_skk_new(uint64_t magic, int term_encoding, ui_im_export_syms *syms,
                                const char *engine);
UI_IM_EXPORT im_info *ime_wnn_get_info(const char *locale, const char *encoding_name);
UI_IM_EXPORT ui_im *ime_wnn_new(uint64_t magic, int term_encoding, ui_im_export_syms *syms,
                                const char *engine);

#ifdef __cplusplus
}
#endif

/* The layout, checked in C++ and C11 (C99 has no static assertions). Each
 * pair: the offset or size on 64-bit targets, then on 32-bit ones. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#ifdef __cplusplus
#define UI_IM_ASSERT static_assert
#else
#define UI_IM_ASSERT _Static_assert
#endif
#define UI_IM_LAYOUT(expr64, expr32) (sizeof(void *) == 8 ? (expr64) : (expr32))
UI_IM_ASSERT(sizeof(void *) == 8 || sizeof(void *) == 4, "64-bit or 32-bit");
UI_IM_ASSERT(sizeof(ui_im_key_event) == 4, "ui_im_key_event layout");

UI_IM_ASSERT(offsetof(im_info, id) == 0, "im_info layout");
UI_IM_ASSERT(offsetof(im_info, name) == UI_IM_LAYOUT(8, 4), "im_info layout");
UI_IM_ASSERT(offsetof(im_info, num_args) == UI_IM_LAYOUT(16, 8), "im_info layout");
UI_IM_ASSERT(offsetof(im_info, args) == UI_IM_LAYOUT(24, 12), "im_info layout");
UI_IM_ASSERT(offsetof(im_info, readable_args) == UI_IM_LAYOUT(32, 16), "im_info layout");
UI_IM_ASSERT(sizeof(im_info) == UI_IM_LAYOUT(40, 20), "im_info layout");

UI_IM_ASSERT(offsetof(ui_im_status_window, close) == 0, "status window layout");
UI_IM_ASSERT(offsetof(ui_im_status_window, show) == UI_IM_LAYOUT(8, 4), "status window layout");
UI_IM_ASSERT(offsetof(ui_im_status_window, hide) == UI_IM_LAYOUT(16, 8), "status window layout");
UI_IM_ASSERT(offsetof(ui_im_status_window, move_to) == UI_IM_LAYOUT(24, 12),
             "status window layout");
UI_IM_ASSERT(offsetof(ui_im_status_window, set_text) == UI_IM_LAYOUT(32, 16),
             "status window layout");
UI_IM_ASSERT(sizeof(ui_im_status_window) == UI_IM_LAYOUT(40, 20), "status window layout");

UI_IM_ASSERT(offsetof(ui_im_candidate_window, show) == UI_IM_LAYOUT(8, 4),
             "candidate window layout");
UI_IM_ASSERT(offsetof(ui_im_candidate_window, hide) == UI_IM_LAYOUT(16, 8),
             "candidate window layout");
UI_IM_ASSERT(sizeof(ui_im_candidate_window) == UI_IM_LAYOUT(24, 12), "candidate window layout");

UI_IM_ASSERT(offsetof(ui_im_event_listener, self) == 0, "listener layout");
UI_IM_ASSERT(offsetof(ui_im_event_listener, query_spot) == UI_IM_LAYOUT(8, 4), "listener layout");
UI_IM_ASSERT(offsetof(ui_im_event_listener, status_arg_b) == UI_IM_LAYOUT(16, 8),
             "listener layout");
UI_IM_ASSERT(offsetof(ui_im_event_listener, status_arg_a) == UI_IM_LAYOUT(24, 12),
             "listener layout");
UI_IM_ASSERT(offsetof(ui_im_event_listener, paint_preedit) == UI_IM_LAYOUT(32, 16),
             "listener layout");
UI_IM_ASSERT(offsetof(ui_im_event_listener, commit_bytes) == UI_IM_LAYOUT(56, 28),
             "listener layout");
UI_IM_ASSERT(offsetof(ui_im_event_listener, unicode_policy) == UI_IM_LAYOUT(64, 32),
             "listener layout");
UI_IM_ASSERT(sizeof(ui_im_event_listener) == UI_IM_LAYOUT(72, 36), "listener layout");

UI_IM_ASSERT(offsetof(ui_im_export_syms, vt_str_init) == 0, "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, vt_char_combine) == UI_IM_LAYOUT(16, 8),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, vt_char_set) == UI_IM_LAYOUT(24, 12), "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_encoding_by_name) == UI_IM_LAYOUT(40, 20),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_to_internal_char) == UI_IM_LAYOUT(48, 24),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_iscii_keymap_new) == UI_IM_LAYOUT(56, 28),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_iscii_keymap_destroy) == UI_IM_LAYOUT(64, 32),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_iscii_keymap_map) == UI_IM_LAYOUT(72, 36),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_parser_new) == UI_IM_LAYOUT(80, 40),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_conv_new) == UI_IM_LAYOUT(88, 44),
             "host table layout");
UI_IM_ASSERT(offsetof(ui_im_export_syms, host_status_window_new) == UI_IM_LAYOUT(104, 52),
             "host table layout");
UI_IM_ASSERT(sizeof(ui_im_export_syms) == UI_IM_LAYOUT(112, 56), "host table layout");

UI_IM_ASSERT(offsetof(ui_im_preedit, cells) == 0, "preedit layout");
UI_IM_ASSERT(offsetof(ui_im_preedit, capacity) == UI_IM_LAYOUT(8, 4), "preedit layout");
UI_IM_ASSERT(offsetof(ui_im_preedit, used) == UI_IM_LAYOUT(12, 8), "preedit layout");
UI_IM_ASSERT(offsetof(ui_im_preedit, segment_start) == UI_IM_LAYOUT(16, 12), "preedit layout");
UI_IM_ASSERT(offsetof(ui_im_preedit, cursor) == UI_IM_LAYOUT(20, 16), "preedit layout");
UI_IM_ASSERT(sizeof(ui_im_preedit) == UI_IM_LAYOUT(24, 20), "preedit layout");

UI_IM_ASSERT(offsetof(ui_im, display) == UI_IM_LAYOUT(16, 8), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, font_cache) == UI_IM_LAYOUT(24, 12), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, palette) == UI_IM_LAYOUT(32, 16), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, listener) == UI_IM_LAYOUT(40, 20), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, candidate_window) == UI_IM_LAYOUT(48, 24), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, status_window) == UI_IM_LAYOUT(56, 28), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, preedit) == UI_IM_LAYOUT(64, 32), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, delete_im) == UI_IM_LAYOUT(88, 52), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, handle_key) == UI_IM_LAYOUT(96, 56), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, toggle_mode) == UI_IM_LAYOUT(104, 60), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, is_on) == UI_IM_LAYOUT(112, 64), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, focus_in) == UI_IM_LAYOUT(120, 68), "ui_im layout");
UI_IM_ASSERT(offsetof(ui_im, focus_out) == UI_IM_LAYOUT(128, 72), "ui_im layout");
UI_IM_ASSERT(sizeof(ui_im) == UI_IM_LAYOUT(136, 76), "ui_im layout");
#undef UI_IM_LAYOUT
#undef UI_IM_ASSERT
#endif

#endif

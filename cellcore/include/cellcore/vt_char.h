/* The terminal cell: one character with its charset, colours and rendition
 * packed into eight bytes, or a pointer to a base character followed by up
 * to seven combining characters. */
#ifndef CELLCORE_VT_CHAR_H
#define CELLCORE_VT_CHAR_H

#include <stddef.h>
#include <stdint.h>

#include <cellcore/vt_def.h>
#include <tessel/ef_char.h>

VT_BEGIN_DECLS

/* Charsets that exist only inside cells. */
#define VT_CS_UCS4_POSITIONED 433 /* a Unicode character carrying a glyph position */
#define VT_CS_PICTURE 511         /* a picture reference */

/* Colour indexes into the host's palette (9 bits). */
typedef uint16_t vt_color_t;
#define VT_FG_COLOR 496 /* the default foreground */
#define VT_BG_COLOR 497 /* the default background */

/* Font id: bits 0-8 charset, bit 9 full width, bit 10 bold, bit 11 italic,
 * bits 12-19 Unicode-area index (0 = none). */
typedef uint32_t vt_font_t;
#define VT_FONT_FULLWIDTH 0x200u
#define VT_FONT_BOLD 0x400u
#define VT_FONT_ITALIC 0x800u
#define VT_FONT_CS(font) ((font)&0x1FFu)
#define VT_FONT_AREA_INDEX(font) (((font) >> 12) & 0xFFu)

/* At most this many combining characters follow a base character. */
#define VT_MAX_COMB_SIZE 7

/* Which 32-bit half of the cell overlaps the least significant bits of a
 * pointer: the first word (the one whose bit 0 tells the forms apart) must
 * be that half, so that a stored pointer (at least 2-byte aligned) reads
 * with bit 0 clear on either byte order. */
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ && UINTPTR_MAX > 0xFFFFFFFFu
#define VT_CHAR_FIRST_WORD_AT_4 1
#endif

/* One cell. Bit 0 of ch.attr (the first word) is 1 in the single form, in
 * which ch.attr and ch.attr2 (the second word) hold the character; it is 0
 * in the multi form, in which multi_ch points to the element array owned
 * by the cell. Use the functions below; the bit layout is private to the
 * core, but stable, since cells are stored and copied by value. */
typedef union vt_char {
  struct {
#ifdef VT_CHAR_FIRST_WORD_AT_4
    uint32_t attr2;
    uint32_t attr;
#else
    uint32_t attr;
    uint32_t attr2;
#endif
  } ch;
  union vt_char *multi_ch;
  uint64_t u64; /* gives the union its size and alignment */
} vt_char;
typedef vt_char vt_char_t;

#ifdef __cplusplus
static_assert(sizeof(vt_char) == 8, "a cell is 8 bytes");
static_assert(alignof(vt_char) >= alignof(void *), "a cell holds a pointer");
static_assert(sizeof(void *) <= 8, "a pointer fits into a cell");
#endif

/* Lifetime and copy. */
VT_EXPORT int vt_char_init(vt_char *ch);
VT_EXPORT int vt_char_final(vt_char *ch);
VT_EXPORT int vt_char_set(vt_char *ch, uint32_t code, ef_charset cs, int is_fullwidth, int is_comb,
                          vt_color_t fg_color, vt_color_t bg_color, int is_bold, int is_italic,
                          int underline_style, int is_crossed_out, int is_blinking);
/* Deep copy; 0 when dst is src or the element array cannot be allocated (dst
 * then holds src's base character in the single form). */
VT_EXPORT int vt_char_copy(vt_char *dst, const vt_char *src);
/* The 8 bytes are identical (multi-form cells compare their pointers). */
VT_EXPORT int vt_char_equal(const vt_char *a, const vt_char *b);

/* Combining characters. Both return the new element, or null when the base
 * is zero width, the chain already holds seven, or memory runs out. */
VT_EXPORT vt_char *vt_char_combine(vt_char *ch, uint32_t code, ef_charset cs, int is_fullwidth,
                                   int is_comb, vt_color_t fg_color, vt_color_t bg_color,
                                   int is_bold, int is_italic, int underline_style,
                                   int is_crossed_out, int is_blinking);
VT_EXPORT vt_char *vt_char_combine_simple(vt_char *ch, const vt_char *src);
VT_EXPORT vt_char *vt_get_base_char(vt_char *ch);
VT_EXPORT vt_char *vt_get_combining_chars(vt_char *ch, unsigned int *size);
VT_EXPORT vt_char *vt_get_picture_char(vt_char *ch);

/* Readers (of the base character). Flag readers return the masked bit. */
VT_EXPORT uint32_t vt_char_code(const vt_char *ch);
VT_EXPORT ef_charset vt_char_cs(const vt_char *ch);
VT_EXPORT vt_font_t vt_char_font(const vt_char *ch);
VT_EXPORT unsigned int vt_char_cols(const vt_char *ch);
VT_EXPORT unsigned int vt_char_is_fullwidth(const vt_char *ch);
VT_EXPORT unsigned int vt_char_is_comb(const vt_char *ch);
VT_EXPORT int vt_char_underline_style(const vt_char *ch);
VT_EXPORT unsigned int vt_char_is_crossed_out(const vt_char *ch);
VT_EXPORT unsigned int vt_char_is_blinking(const vt_char *ch);
VT_EXPORT unsigned int vt_char_is_visible(const vt_char *ch);
VT_EXPORT int vt_char_is_null(const vt_char *ch);
/* Colour to draw the glyph with / the cell background with, after reverse
 * and visibility. */
VT_EXPORT vt_color_t vt_char_fg_color(const vt_char *ch);
VT_EXPORT vt_color_t vt_char_bg_color(const vt_char *ch);
VT_EXPORT int vt_char_code_is(const vt_char *ch, uint32_t code, ef_charset cs);
VT_EXPORT int vt_char_code_equal(const vt_char *a, const vt_char *b);

/* Writers. */
VT_EXPORT int vt_char_set_code(vt_char *ch, uint32_t code);
VT_EXPORT int vt_char_set_cs(vt_char *ch, ef_charset cs);
VT_EXPORT int vt_char_set_fg_color(vt_char *ch, vt_color_t color);
VT_EXPORT int vt_char_set_bg_color(vt_char *ch, vt_color_t color);
VT_EXPORT int vt_char_set_visible(vt_char *ch, int visible);
/* Each argument: 0 leave, > 0 set, < 0 clear. Single form only. */
VT_EXPORT int vt_char_change_attr(vt_char *ch, int is_bold, int is_underlined, int is_blinking,
                                  int is_reversed);
/* Each non-zero argument toggles. Single form only. */
VT_EXPORT int vt_char_reverse_attr(vt_char *ch, int is_bold, int is_underlined, int is_blinking,
                                   int is_reversed);
VT_EXPORT int vt_char_reverse_color(vt_char *ch);
VT_EXPORT int vt_char_restore_color(vt_char *ch);

/* Positioned glyph elements (Unicode-area characters or charset 433);
 * these act on the given element itself. */
VT_EXPORT int vt_char_set_position(vt_char *ch, int offset, unsigned int width);
VT_EXPORT int vt_char_get_offset(const vt_char *ch);
VT_EXPORT unsigned int vt_char_get_width(const vt_char *ch);

/* The shared space and newline cells; copy them, never modify or free. */
VT_EXPORT vt_char *vt_sp_ch(void);
VT_EXPORT vt_char *vt_nl_ch(void);

/* Process-wide settings. */
VT_EXPORT int vt_set_use_multi_col_char(int use);
/* Registers the area [first_code, last_code]; its font id, or -1 when the
 * table is full. */
VT_EXPORT int vt_char_get_unicode_area_font(uint32_t first_code, uint32_t last_code);

VT_END_DECLS

#endif

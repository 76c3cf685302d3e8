// The cell: the packed single form, combining chains, readers and writers,
// the Unicode-area table and the shared space and newline cells.
#include <cellcore/vt_char.h>
#include <ombu/bl_debug.h>
#include <ombu/bl_mem.h>

#include <cstring>

#include "cell_bits.h"

using namespace cellcore;

namespace cellcore {
// Builds, copies and reads screen cells that are either one packed value or a pointer to a heap
// array with a base character and its combining elements. Bit 0 of the first word tells the two
// forms apart, so readers go through base_of, and vt_char_set and vt_char_copy release an old
// array before writing. A chain grows in grow_chain and its length is kept only in the NEXT flags.
// The Unicode areas, the column switch and the shared space and newline cells are process-wide,
// and an area affects only characters written after it is registered.
bool use_multi_col_char = true;
}  // namespace cellcore

namespace {

struct unicode_area {
  uint32_t first;
  uint32_t last;
};
// Areas are only appended. Cells and font ids keep an area's 1-based position, so reordering or
// removing entries would make stored cells refer to the wrong range.
unicode_area* areas = nullptr;
unsigned int num_of_areas = 0;
// Lowest first and highest last code over the areas, so that find_area can turn down a code
// outside this span without a scan. The span may have gaps, so a code inside it still has to be
// searched for.
uint32_t area_min = 0;
uint32_t area_max = 0;

// 1-based index of the last registered area holding code, 0 for none.
unsigned int find_area(uint32_t code) {
  if (num_of_areas == 0 || code < area_min || code > area_max) return 0;
  // Searched from the newest, so where areas overlap the later one wins: with 0x100-0x1FF
  // registered first and 0x180-0x18F second, code 0x185 gives 2 and 0x110 gives 1.
  for (unsigned int i = num_of_areas; i > 0; i--) {
    if (areas[i - 1].first <= code && code <= areas[i - 1].last) return i;
  }
  return 0;
}

bool is_zero_width_ucs(uint32_t code) {
  return (0x200C <= code && code <= 0x200F) || (0x202A <= code && code <= 0x202E);
}

// Writes the single form from scratch (the cell holds no array).
void set_single(vt_char* ch, uint32_t code, ef_charset cs, int is_fullwidth, int is_comb,
                vt_color_t fg_color, vt_color_t bg_color, int is_bold, int is_italic,
                int underline_style, int is_crossed_out, int is_blinking) {
  uint32_t attr = SINGLE | VISIBLE;
  unsigned int area = 0;
  // A hit puts the area's index in the charset field, and AREA tells charset_of not to read it as
  // a charset. The index uses the field's low 8 bits; the ninth is CS_BIT8, which starts clear and
  // so means ISO10646_UCS4.
  if (cs == ISO10646_UCS4) area = find_area(code);
  if (area) {
    attr |= (area << CS_SHIFT) | AREA;
  } else {
    attr |= (static_cast<uint32_t>(cs) & 0x1FF) << CS_SHIFT;
    // Decided only for characters outside the areas, so an area registered over 0x200D gives that
    // character a column in cells written afterwards.
    if (cs == ISO10646_UCS4 && is_zero_width_ucs(code)) attr |= ZERO_WIDTH;
  }
  if (is_fullwidth) attr |= FULLWIDTH;
  if (is_comb) attr |= COMB;
  if (is_bold) attr |= BOLD;
  if (is_italic) attr |= ITALIC;
  if (is_crossed_out) attr |= CROSSED_OUT;
  if (is_blinking) attr |= BLINKING;
  attr |= (static_cast<uint32_t>(underline_style) & 3) << UL_SHIFT;
  attr |= (static_cast<uint32_t>(fg_color) & 0x1FF) << FG_SHIFT;
  ch->ch.attr = attr;
  // The second word holds a 23-bit code above a 9-bit background colour. 'A' (0x41) on background
  // 2 gives 0x8202.
  ch->ch.attr2 = ((code & 0x7FFFFF) << CODE_SHIFT) | (bg_color & 0x1FF);
}

// Makes room for one more combining element; the new element or null.
vt_char* grow_chain(vt_char* ch) {
  // A zero-width base takes no combining elements. Callers get the same null as for a full chain
  // or a failed allocation, and the cell is unchanged in each case.
  if (base_of(ch)->ch.attr & ZERO_WIDTH) return nullptr;
  if (is_single(ch)) {
    auto* arr = static_cast<vt_char*>(bl_malloc(sizeof(vt_char) * 2));
    if (!arr) return nullptr;
    arr[0] = *ch;
    // From here the chain counts an element whose contents are still unset. The caller must write
    // it at once with NEXT clear, or num_of_elements would run on past the array.
    arr[0].ch.attr |= NEXT;
    set_multi(ch, arr);
    return &arr[1];
  }
  unsigned int n = num_of_elements(ch->multi_ch) - 1;  // combining elements
  if (n >= VT_MAX_COMB_SIZE) return nullptr;
  // The base and n combining elements make n + 1, and room is made for one more: with n = 1 the
  // array grows to 3, element 1 gets NEXT and element 2 is returned. If this fails, the old array
  // is still intact and still owned by the cell.
  auto* arr = static_cast<vt_char*>(bl_realloc(ch->multi_ch, sizeof(vt_char) * (n + 2)));
  if (!arr) return nullptr;
  arr[n].ch.attr |= NEXT;
  set_multi(ch, arr);
  return &arr[n + 1];
}

vt_char sp_ch;
vt_char nl_ch;

}  // namespace

extern "C" {

VT_EXPORT int vt_set_use_multi_col_char(int use) {
  use_multi_col_char = use != 0;
  return 1;
}

// Returns a font id made of the area's index and the charset, in the same layout vt_char_font
// builds for area cells: index 3 gives 3 * 4096 + ISO10646_UCS4. Registering a range again returns
// the id it already has.
VT_EXPORT int vt_char_get_unicode_area_font(uint32_t first_code, uint32_t last_code) {
  for (unsigned int i = num_of_areas; i > 0; i--) {
    if (areas[i - 1].first == first_code && areas[i - 1].last == last_code) {
      return static_cast<int>(i * 4096 + ISO10646_UCS4);
    }
  }
  // The index has 8 bits in a cell and 0 stands for no area, which leaves 1 to 255.
  if (num_of_areas >= 255) {
    bl_msg_printf("No more unicode areas.\n");
    return -1;
  }
  auto* p =
      static_cast<unicode_area*>(bl_realloc(areas, sizeof(unicode_area) * (num_of_areas + 1)));
  if (!p) {
    bl_msg_printf("No more unicode areas.\n");
    return -1;
  }
  areas = p;
  areas[num_of_areas] = {first_code, last_code};
  if (num_of_areas == 0) {
    area_min = first_code;
    area_max = last_code;
  } else {
    if (first_code < area_min) area_min = first_code;
    if (last_code > area_max) area_max = last_code;
  }
  num_of_areas++;
  return static_cast<int>(num_of_areas * 4096 + ISO10646_UCS4);
}

// Overwrites without looking at the old contents, so it suits raw storage, but a cell that owns an
// array would lose it. The result has code 0 and, unlike a cell from set_single, no VISIBLE flag.
VT_EXPORT int vt_char_init(vt_char* ch) {
  ch->u64 = 0;
  ch->ch.attr = SINGLE;
  ch->ch.attr2 = 0;
  return 1;
}

// The freed pointer stays in the cell, so the cell must be initialised or overwritten before it is
// used again.
VT_EXPORT int vt_char_final(vt_char* ch) {
  if (!is_single(ch)) bl_free(ch->multi_ch);
  return 1;
}

VT_EXPORT int vt_char_set(vt_char* ch, uint32_t code, ef_charset cs, int is_fullwidth, int is_comb,
                          vt_color_t fg_color, vt_color_t bg_color, int is_bold, int is_italic,
                          int underline_style, int is_crossed_out, int is_blinking) {
  vt_char_final(ch);
  ch->u64 = 0;
  set_single(ch, code, cs, is_fullwidth, is_comb, fg_color, bg_color, is_bold, is_italic,
             underline_style, is_crossed_out, is_blinking);
  return 1;
}

// src may be an element of dst's own array (copying a cell's base over the
// cell drops its combining characters), so src is read in full before dst
// releases that array. A single-form copy is a cell of its own: the
// next-element flag, which only means something inside a chain, is cleared.
VT_EXPORT int vt_char_copy(vt_char* dst, const vt_char* src) {
  if (dst == src) return 0;
  if (is_single(src)) {
    vt_char tmp = *src;
    tmp.ch.attr &= ~NEXT;
    vt_char_final(dst);
    *dst = tmp;
    return 1;
  }
  unsigned int n = num_of_elements(src->multi_ch);
  auto* arr = static_cast<vt_char*>(bl_malloc(sizeof(vt_char) * n));
  vt_char base = src->multi_ch[0];
  if (arr) std::memcpy(arr, src->multi_ch, sizeof(vt_char) * n);
  vt_char_final(dst);  // a multi-form src is never one of dst's elements
  if (!arr) {
    // Keep dst a valid cell of its own: the base character alone.
    *dst = base;
    dst->ch.attr &= ~NEXT;
    return 0;
  }
  set_multi(dst, arr);
  return 1;
}

// Compares raw bytes: colours and attributes count, and two multi-form cells are equal only when
// they hold the same array address. vt_char_code_equal compares the characters instead.
VT_EXPORT int vt_char_equal(const vt_char* a, const vt_char* b) {
  return std::memcmp(a, b, sizeof(vt_char)) == 0;
}

// The returned element lies in the cell's array, so the pointer holds only until the cell grows
// again, is overwritten or is finalised.
VT_EXPORT vt_char* vt_char_combine(vt_char* ch, uint32_t code, ef_charset cs, int is_fullwidth,
                                   int is_comb, vt_color_t fg_color, vt_color_t bg_color,
                                   int is_bold, int is_italic, int underline_style,
                                   int is_crossed_out, int is_blinking) {
  vt_char* e = grow_chain(ch);
  if (!e) return nullptr;
  e->u64 = 0;
  set_single(e, code, cs, is_fullwidth, is_comb, fg_color, bg_color, is_bold, is_italic,
             underline_style, is_crossed_out, is_blinking);
  return e;
}

VT_EXPORT vt_char* vt_char_combine_simple(vt_char* ch, const vt_char* src) {
  // Chains do not nest. A multi-form cell has to be added element by element, its base first.
  if (!is_single(src)) return nullptr;
  vt_char tmp = *src;  // src may be an element of ch's own array
  vt_char* e = grow_chain(ch);
  if (!e) return nullptr;
  *e = tmp;
  e->ch.attr &= ~NEXT;
  return e;
}

VT_EXPORT vt_char* vt_get_base_char(vt_char* ch) { return base_of(ch); }

VT_EXPORT vt_char* vt_get_combining_chars(vt_char* ch, unsigned int* size) {
  if (is_single(ch)) {
    *size = 0;
    return nullptr;
  }
  *size = num_of_elements(ch->multi_ch) - 1;
  return &ch->multi_ch[1];
}

VT_EXPORT vt_char* vt_get_picture_char(vt_char* ch) {
  if (is_single(ch)) return nullptr;
  vt_char* e = ch->multi_ch;
  if (!(e[0].ch.attr & NEXT)) return nullptr;
  if (cs_field(&e[1]) == VT_CS_PICTURE || (e[1].ch.attr & AREA)) return &e[1];
  return nullptr;
}

VT_EXPORT uint32_t vt_char_code(const vt_char* ch) { return base_of(ch)->ch.attr2 >> CODE_SHIFT; }

VT_EXPORT ef_charset vt_char_cs(const vt_char* ch) { return charset_of(base_of(ch)); }

VT_EXPORT vt_font_t vt_char_font(const vt_char* ch) {
  const vt_char* b = base_of(ch);
  uint32_t attr = b->ch.attr;
  vt_font_t font;
  // The index and CS_BIT8 share the charset field, so they are taken apart here: a positioned cell
  // of area 2 gives VT_CS_UCS4_POSITIONED with 2 << 12.
  if (attr & AREA) {
    font = static_cast<vt_font_t>(charset_of(b)) | (((attr >> CS_SHIFT) & 0xFF) << 12);
  } else {
    font = cs_field(b);
  }
  if (attr & FULLWIDTH) font |= VT_FONT_FULLWIDTH;
  if (attr & BOLD) font |= VT_FONT_BOLD;
  if (attr & ITALIC) font |= VT_FONT_ITALIC;
  return font;
}

VT_EXPORT unsigned int vt_char_cols(const vt_char* ch) { return cols_of(ch); }

VT_EXPORT unsigned int vt_char_is_fullwidth(const vt_char* ch) {
  return base_of(ch)->ch.attr & FULLWIDTH;
}
VT_EXPORT unsigned int vt_char_is_comb(const vt_char* ch) { return base_of(ch)->ch.attr & COMB; }
VT_EXPORT int vt_char_underline_style(const vt_char* ch) {
  return static_cast<int>((base_of(ch)->ch.attr & UL_MASK) >> UL_SHIFT);
}
VT_EXPORT unsigned int vt_char_is_crossed_out(const vt_char* ch) {
  return base_of(ch)->ch.attr & CROSSED_OUT;
}
VT_EXPORT unsigned int vt_char_is_blinking(const vt_char* ch) {
  return base_of(ch)->ch.attr & BLINKING;
}
VT_EXPORT unsigned int vt_char_is_visible(const vt_char* ch) {
  return base_of(ch)->ch.attr & VISIBLE;
}
VT_EXPORT int vt_char_is_null(const vt_char* ch) { return vt_char_code(ch) == 0; }

// An invisible cell reports one colour for both text and background. When it is not reversed, this
// returns bg_of, as vt_char_bg_color does; when it is reversed, the two conditions cancel and both
// functions return fg_of.
VT_EXPORT vt_color_t vt_char_fg_color(const vt_char* ch) {
  const vt_char* b = base_of(ch);
  bool reversed = b->ch.attr & REVERSED;
  bool invisible = !(b->ch.attr & VISIBLE);
  return (reversed != invisible) ? bg_of(b) : fg_of(b);
}

VT_EXPORT vt_color_t vt_char_bg_color(const vt_char* ch) {
  const vt_char* b = base_of(ch);
  return (b->ch.attr & REVERSED) ? fg_of(b) : bg_of(b);
}

VT_EXPORT int vt_char_code_is(const vt_char* ch, uint32_t code, ef_charset cs) {
  const vt_char* b = base_of(ch);
  if ((b->ch.attr2 >> CODE_SHIFT) != code) return 0;
  return (b->ch.attr & AREA) || cs_field(b) == static_cast<uint32_t>(cs) ? 1 : 0;
}

// Chains must have the same length and the same codes in the same order; charset, colours and
// attributes are ignored.
VT_EXPORT int vt_char_code_equal(const vt_char* a, const vt_char* b) {
  unsigned int na = is_single(a) ? 1 : num_of_elements(a->multi_ch);
  unsigned int nb = is_single(b) ? 1 : num_of_elements(b->multi_ch);
  if (na != nb) return 0;
  const vt_char* ea = base_of(a);
  const vt_char* eb = base_of(b);
  for (unsigned int i = 0; i < na; i++) {
    if ((ea[i].ch.attr2 >> CODE_SHIFT) != (eb[i].ch.attr2 >> CODE_SHIFT)) return 0;
  }
  return 1;
}

VT_EXPORT int vt_char_set_code(vt_char* ch, uint32_t code) {
  vt_char* b = base_of(ch);
  b->ch.attr2 = ((code & 0x7FFFFF) << CODE_SHIFT) | (b->ch.attr2 & BG_MASK);
  return 1;
}

VT_EXPORT int vt_char_set_cs(vt_char* ch, ef_charset cs) {
  vt_char* b = base_of(ch);
  if (b->ch.attr & AREA) {
    // Only CS_BIT8 changes in an area cell, since overwriting the whole field would destroy the
    // area's index.
    if (static_cast<int>(cs) == VT_CS_UCS4_POSITIONED) {
      b->ch.attr |= CS_BIT8;
    } else {
      b->ch.attr &= ~CS_BIT8;
    }
  } else {
    b->ch.attr = (b->ch.attr & ~CS_MASK) | ((static_cast<uint32_t>(cs) & 0x1FF) << CS_SHIFT);
  }
  return 1;
}

VT_EXPORT int vt_char_set_fg_color(vt_char* ch, vt_color_t color) {
  // Each element of a chain has a colour field of its own, so all are updated.
  unsigned int n = is_single(ch) ? 1 : num_of_elements(ch->multi_ch);
  vt_char* e = base_of(ch);
  for (unsigned int i = 0; i < n; i++) {
    e[i].ch.attr = (e[i].ch.attr & ~FG_MASK) | ((static_cast<uint32_t>(color) & 0x1FF) << FG_SHIFT);
  }
  return 1;
}

VT_EXPORT int vt_char_set_bg_color(vt_char* ch, vt_color_t color) {
  unsigned int n = is_single(ch) ? 1 : num_of_elements(ch->multi_ch);
  vt_char* e = base_of(ch);
  for (unsigned int i = 0; i < n; i++) {
    e[i].ch.attr2 = (e[i].ch.attr2 & ~BG_MASK) | (color & 0x1FF);
  }
  return 1;
}

VT_EXPORT int vt_char_set_visible(vt_char* ch, int visible) {
  vt_char* b = base_of(ch);
  if (visible) {
    b->ch.attr |= VISIBLE;
  } else {
    b->ch.attr &= ~VISIBLE;
  }
  return 1;
}

VT_EXPORT int vt_char_change_attr(vt_char* ch, int is_bold, int is_underlined, int is_blinking,
                                  int is_reversed) {
  if (!is_single(ch)) return 1;
  uint32_t attr = ch->ch.attr;
  // A positive argument sets the attribute, a negative one clears it and 0 leaves it alone.
  auto apply = [&attr](int arg, uint32_t bit) {
    if (arg > 0)
      attr |= bit;
    else if (arg < 0)
      attr &= ~bit;
  };
  apply(is_bold, BOLD);
  apply(is_blinking, BLINKING);
  apply(is_reversed, REVERSED);
  if (is_underlined > 0)
    attr = (attr & ~UL_MASK) | (1u << UL_SHIFT);
  else if (is_underlined < 0)
    attr &= ~UL_MASK;
  ch->ch.attr = attr | VISIBLE;
  return 1;
}

VT_EXPORT int vt_char_reverse_attr(vt_char* ch, int is_bold, int is_underlined, int is_blinking,
                                   int is_reversed) {
  if (!is_single(ch)) return 1;
  uint32_t attr = ch->ch.attr;
  if (is_bold) attr ^= BOLD;
  if (is_blinking) attr ^= BLINKING;
  if (is_reversed) attr ^= REVERSED;
  if (is_underlined) {
    // Any underline style turns into none, and none turns into style 1, so flipping style 2 twice
    // ends at style 1, not 2.
    attr = (attr & UL_MASK) ? (attr & ~UL_MASK) : (attr | (1u << UL_SHIFT));
  }
  ch->ch.attr = attr | VISIBLE;
  return 1;
}

VT_EXPORT int vt_char_reverse_color(vt_char* ch) {
  if (is_single(ch)) {
    // A single-form cell that is already reversed gives 0, which tells the caller that nothing
    // changed. A chain gives 1 either way.
    if (ch->ch.attr & REVERSED) return 0;
    ch->ch.attr |= REVERSED;
    return 1;
  }
  unsigned int n = num_of_elements(ch->multi_ch);
  for (unsigned int i = 0; i < n; i++) ch->multi_ch[i].ch.attr |= REVERSED;
  return 1;
}

VT_EXPORT int vt_char_restore_color(vt_char* ch) {
  if (is_single(ch)) {
    if (!(ch->ch.attr & REVERSED)) return 0;
    ch->ch.attr &= ~REVERSED;
    return 1;
  }
  unsigned int n = num_of_elements(ch->multi_ch);
  for (unsigned int i = 0; i < n; i++) ch->multi_ch[i].ch.attr &= ~REVERSED;
  return 1;
}

// Stores the position in the colour fields, so the cell's own colours are lost: the offset goes
// into the background's low 8 bits and the width into the foreground's. An offset of -3 is kept as
// 0xFD, and vt_char_get_offset turns it back into -3 through int8_t.
VT_EXPORT int vt_char_set_position(vt_char* ch, int offset, unsigned int width) {
  if (!is_positioned(ch)) return 0;
  ch->ch.attr2 = (ch->ch.attr2 & ~BG_MASK) | (static_cast<uint32_t>(offset) & 0xFF);
  ch->ch.attr = (ch->ch.attr & ~FG_MASK) | ((width & 0xFF) << FG_SHIFT);
  return 1;
}

VT_EXPORT int vt_char_get_offset(const vt_char* ch) {
  if (!is_positioned(ch)) return 0;
  return static_cast<int8_t>(ch->ch.attr2 & 0xFF);
}

VT_EXPORT unsigned int vt_char_get_width(const vt_char* ch) {
  if (!is_positioned(ch)) return 0;
  return ch->ch.attr >> FG_SHIFT;
}

VT_EXPORT vt_char* vt_sp_ch(void) {
  // Static storage starts as zero and set_single sets SINGLE and VISIBLE, so no bits under
  // ATTR_MASK means the cell is not filled in yet. All callers share this cell, and a change made
  // through the pointer reaches every one of them.
  if ((sp_ch.ch.attr & ATTR_MASK) == 0) {
    set_single(&sp_ch, ' ', US_ASCII, 0, 0, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
  }
  return &sp_ch;
}

VT_EXPORT vt_char* vt_nl_ch(void) {
  if ((nl_ch.ch.attr & ATTR_MASK) == 0) {
    set_single(&nl_ch, '\n', US_ASCII, 0, 0, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
  }
  return &nl_ch;
}

}  // extern "C"

// OpenType glue: the script and feature settings, the host's shape and font
// callbacks, and the grouping of a line's cells into glyph positions.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_ot_layout.h>
#include <ombu/bl_mem.h>

#include <cstring>

#include "cell_bits.h"
#include "cell_readers.h"
#include "layout_internal.h"
#include "scratch.h"

using namespace cellcore;

namespace {

const char kDefaultScript[] = "latn";
const char kDefaultFeatures[] = "liga,clig,dlig,hlig,rlig";

// The value points either at one of the static defaults or at a heap copy owned by this entry. The
// is_copy flag tells which, so that only a copy is ever freed.
struct setting {
  const char* value;
  bool is_copy;
};
// Element 0 is handed to the shape function as the script and element 1 as the feature list, so
// the order here must match the index values callers pass.
setting settings[2] = {{kDefaultScript, false}, {kDefaultFeatures, false}};

vt_ot_layout_shape_func_t shape_func = nullptr;
vt_ot_layout_get_font_func_t get_font_func = nullptr;

constexpr int kNoFont = -1;

}  // namespace

namespace cellcore {

// Walks the positions, subtracting the cells each one holds, until cell i is used up. With counts
// {1, 2, 1}, i = 2 becomes 1 and then -1, which gives position 1. An index past the last cell
// gives the number of positions. Without substitution the index is returned unchanged.
int ot_layout_logical_to_visual(const vt_ot_layout_state* state, int i) {
  if (state->size == 0 || !state->substituted || i <= 0) return i;
  for (int k = 0; k < state->size; k++) {
    i -= state->num_chars_array[k];
    if (i < 0) return k;
    if (i == 0) return k + 1;
  }
  return state->size;
}

}  // namespace cellcore

extern "C" {

// The default goes in before the new value is looked at, so a null value, a script that is not
// exactly four bytes long or a failed allocation all leave the default in force. An earlier copy
// is freed here, so a pointer to it must not be kept across this call.
VT_EXPORT void vt_set_ot_layout_attr(const char* value, int index) {
  if (index < 0 || index > 1) return;
  setting& s = settings[index];
  if (s.is_copy) bl_free(const_cast<char*>(s.value));
  s.is_copy = false;
  const char* def = index == VT_OT_LAYOUT_SCRIPT ? kDefaultScript : kDefaultFeatures;
  s.value = def;
  if (!value) return;
  if (index == VT_OT_LAYOUT_SCRIPT && std::strlen(value) != 4) return;
  size_t len = std::strlen(value) + 1;
  char* copy = static_cast<char*>(bl_malloc(len));
  if (!copy) return;
  std::memcpy(copy, value, len);
  s.value = copy;
  s.is_copy = true;
}

VT_EXPORT void vt_ot_layout_set_shape_func(vt_ot_layout_shape_func_t shape,
                                           vt_ot_layout_get_font_func_t get_font) {
  shape_func = shape;
  get_font_func = get_font;
}

VT_EXPORT uint32_t vt_ot_layout_shape(void* font, uint32_t* shaped, uint32_t shaped_len,
                                      int8_t* offsets, uint8_t* widths, uint32_t* cmapped,
                                      const uint32_t* src, uint32_t src_len) {
  if (!shape_func) return 0;
  return shape_func(font, shaped, shaped_len, offsets, widths, cmapped, src, src_len,
                    settings[0].value, settings[1].value);
}

VT_EXPORT void* vt_ot_layout_get_font(void* term, vt_font_t font) {
  return get_font_func ? get_font_func(term, font) : nullptr;
}

// The zeroed state has no positions, no array and a null term. The caller fills in term, which
// vt_ot_layout passes to the font callback.
VT_EXPORT vt_ot_layout_state* vt_ot_layout_new(void) {
  return static_cast<vt_ot_layout_state*>(bl_calloc(1, sizeof(vt_ot_layout_state)));
}

VT_EXPORT int vt_ot_layout_delete(vt_ot_layout_state* state) {
  if (!state) return 1;
  bl_free(state->num_chars_array);
  bl_free(state);
  return 1;
}

// Only the count is cleared; the array stays allocated until the next layout resizes it or the
// state is deleted.
VT_EXPORT int vt_ot_layout_reset(vt_ot_layout_state* state) {
  state->size = 0;
  return 1;
}

// Returns 1 when copied, 0 when memory runs out, with dst unchanged, and -1 when dst itself was
// deleted because src has no substitution. After -1 the caller must drop its pointer to dst.
VT_EXPORT int vt_ot_layout_copy(vt_ot_layout_state* dst, vt_ot_layout_state* src,
                                int drop_needless) {
  if (drop_needless && !src->substituted) {
    vt_ot_layout_delete(dst);
    return -1;
  }
  if (src->size == 0) {
    bl_free(dst->num_chars_array);
    dst->num_chars_array = nullptr;
  } else {
    // The new array is filled before the old one is freed, which is what keeps dst whole on
    // failure.
    auto* arr = static_cast<uint8_t*>(bl_malloc(src->size));
    if (!arr) return 0;
    std::memcpy(arr, src->num_chars_array, src->size);
    bl_free(dst->num_chars_array);
    dst->num_chars_array = arr;
  }
  dst->term = src->term;
  dst->size = src->size;
  dst->substituted = src->substituted;
  return 1;
}

// Cells with the same font form a run, which is shaped again from its start after each cell; the
// change in glyph count decides which position the cell joins. For a two-letter ligature the first
// cell opens a position and the second leaves the count at 1, so that position holds 2 cells.
// Returns 1 on success, 0 on failure, -1 for right-to-left text and -2 for ISCII. Unless it
// returns 1, size and num_chars_array keep their old contents.
VT_EXPORT int vt_ot_layout(vt_ot_layout_state* state, vt_char* cells, unsigned int len) {
  state->substituted = 0;

  // Every code of the line (a base and up to seven combining characters per
  // cell), and every glyph position the shape function may report.
  size_t max_codes = static_cast<size_t>(len) * (VT_MAX_COMB_SIZE + 1) + 1;
  uint32_t shaped_len = static_cast<uint32_t>(len) * VT_MAX_COMB_SIZE + 1;
  size_t max_pos = static_cast<size_t>(shaped_len) + len;
  scratch<uint32_t, 1024> codes(max_codes);
  // Sized by codes rather than by shaped_len, because the whole run is copied in before shaping:
  // one cell can give 8 codes while shaped_len for it is also 8, and longer rows need more.
  scratch<uint32_t, 1024> shaped(max_codes);
  scratch<int8_t, 1024> offsets(max_codes);
  scratch<uint8_t, 1024> widths(max_codes);
  scratch<unsigned int, 1024> pos(max_pos);
  if (!codes || !shaped || !offsets || !widths || !pos) return 0;

  // The bidirectional plug-in is asked about shaped codes only, so a row
  // without a shaped run never loads it (nor reports it missing).
  vt_bidi_is_rtl_char_func_t is_rtl = nullptr;
  // Kept apart from is_rtl so that a null answer is remembered too and the load is tried once per
  // call.
  bool asked_bidi = false;

  long cur_font = kNoFont;
  void* handle = nullptr;
  uint32_t run_len = 0;
  // The glyph count of the run after the previous cell; p is the last position filled in the whole
  // line, so it is not reset between runs.
  uint32_t g = 0;
  long p = -1;

  // An equal glyph count does not prove that nothing changed, since one glyph may replace another,
  // so the ids are compared as well.
  auto close_run = [&]() {
    if (!handle) return;
    if (g != run_len) {
      state->substituted = 1;
      return;
    }
    for (uint32_t i = 0; i < run_len; i++) {
      if (shaped[i] != codes[i]) {
        state->substituted = 1;
        return;
      }
    }
  };

  for (unsigned int i = 0; i < len; i++) {
    vt_char* cell = &cells[i];
    vt_font_t font = vt_char_font(cell);
    // ASCII other than the space joins the Unicode run of the same style, because only the low
    // nine charset bits are replaced. A space keeps its charset, gets no font handle and so ends
    // the run.
    if (VT_FONT_CS(font) == US_ASCII && vt_char_code(cell) != 0x20) {
      font = (font & ~0x1FFu) | ISO10646_UCS4;
    }
    if (static_cast<long>(font) != cur_font) {
      // Must come before the resets below, as it judges the old run by its handle, g and run_len.
      close_run();
      cur_font = static_cast<long>(font);
      run_len = 0;
      g = 0;
      handle = (VT_FONT_CS(font) == ISO10646_UCS4 && get_font_func)
                   ? get_font_func(state->term, font)
                   : nullptr;
    }

    if (!handle) {
      int cs = vt_char_cs(cell);
      if (is_iscii_cs(cs)) return -2;
      if (static_cast<size_t>(p + 1) >= max_pos) return 0;
      pos[++p] = 1;
      continue;
    }

    unsigned int num_comb = 0;
    vt_char* comb = vt_get_combining_chars(cell, &num_comb);
    uint32_t first = run_len;
    codes[run_len++] = vt_char_code(cell);
    for (unsigned int j = 0; j < num_comb; j++) codes[run_len++] = vt_char_code(&comb[j]);
    // The direction check has to precede the shaping calls, since the first of them may overwrite
    // a code in place with a glyph id.
    if (!asked_bidi) {
      asked_bidi = true;
      is_rtl = reinterpret_cast<vt_bidi_is_rtl_char_func_t>(
          vt_load_layout_bidi_func(VT_BIDI_IS_RTL_CHAR));
    }
    if (is_rtl) {
      for (uint32_t j = first; j < run_len; j++) {
        if (is_rtl(codes[j])) return -1;
      }
    }

    vt_ot_layout_shape(handle, nullptr, 0, nullptr, nullptr, &codes[run_len - 1],
                       &codes[run_len - 1], 1);
    // Glyph ids the shape function writes are compared with the codes when
    // the run closes; one that writes none leaves the run unchanged.
    std::memcpy(shaped.get(), codes.get(), sizeof(uint32_t) * run_len);
    uint32_t n = vt_ot_layout_shape(handle, shaped.get(), shaped_len, offsets.get(), widths.get(),
                                    codes.get(), nullptr, run_len);
    // The callback's count is cut to the buffer size before it is used for positions or kept in g.
    if (n > shaped_len) n = shaped_len;

    if (n < g) {
      if (n == 0) return 0;
      // Fewer glyphs than before means that earlier positions merge. With positions {1, 1}, g = 2
      // and n = 1, target is 0 and position 0 ends up with 1 + 1 + 1 = 3 cells. As n is at least 1
      // here, the merge stays inside the current run.
      long target = p - static_cast<long>(g - n);
      if (target < 0) return 0;
      for (long q = target + 1; q <= p; q++) pos[target] += pos[q];
      p = target;
      pos[p]++;
    } else if (n == g) {
      // Reached without a position only when the first cell of the line shapes to no glyph.
      if (p < 0) {
        p = 0;
        pos[0] = 1;
      } else {
        pos[p]++;
      }
    } else {
      // The cell is counted on the first new position and any further ones get 0, so the counts
      // still add up to the number of cells. Going from 1 glyph to 3 appends 1 and 0.
      if (static_cast<size_t>(p + 1 + (n - g)) > max_pos) return 0;
      pos[++p] = 1;
      for (uint32_t j = 0; j + 1 < n - g; j++) pos[++p] = 0;
    }
    g = n;
  }
  close_run();

  size_t size = static_cast<size_t>(p + 1);
  if (size > 0xFFFF) return 0;
  for (size_t k = 0; k < size; k++) {
    if (pos[k] > 0xFF) return 0;  // a position cannot record that many cells
  }
  // The array is reallocated only when the count changes or there is no array yet. Nothing in the
  // state is altered before the allocation succeeds, so a failure leaves the old positions usable.
  if (size != state->size || (size > 0 && !state->num_chars_array)) {
    size_t alloc = size > len ? size : len;
    if (alloc == 0) {
      bl_free(state->num_chars_array);
      state->num_chars_array = nullptr;
    } else {
      auto* arr = static_cast<uint8_t*>(bl_realloc(state->num_chars_array, alloc));
      if (!arr) return 0;
      state->num_chars_array = arr;
    }
  }
  for (size_t k = 0; k < size; k++) state->num_chars_array[k] = static_cast<uint8_t>(pos[k]);
  state->size = static_cast<uint16_t>(size);
  return 1;
}

}  // extern "C"

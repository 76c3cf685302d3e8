// Random edits of rows: fills, overwrites, clears, boundaries, copies and
// the OpenType drawing cycle over narrow, double-width, zero-width and
// combining cells, on rows of every small capacity (including none). The
// rows must never hold more cells than their capacity; the sanitizers catch
// any write outside the cells, leak or double free.
#include <cellcore/vt_line.h>
#include <cellcore/vt_ot_layout.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct reader {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (n == 0) return 0;
    n--;
    return *p++;
  }
};

// A cell from one byte: its kind and its code.
void make_cell(vt_char* ch, uint8_t b, uint8_t extra) {
  switch (b % 6) {
    case 0:
      vt_char_set(ch, 'a' + b % 26, US_ASCII, 0, 0, 496, 497, 0, 0, 0, 0, 0);
      break;
    case 1:
      vt_char_set(ch, 0x4E00 + b, ISO10646_UCS4, 1, 0, 1, 2, 1, 0, 0, 0, 0);
      break;
    case 2:
      vt_char_set(ch, 0x200C + b % 4, ISO10646_UCS4, 0, 0, 1, 2, 0, 0, 0, 0, 0);
      break;
    case 3:
      vt_char_copy(ch, vt_sp_ch());
      break;
    case 4:
      vt_char_set(ch, 0x5D0 + b % 27, ISO10646_UCS4, 0, 0, 1, 2, 0, 0, 0, 0, 0);
      break;
    default:
      vt_char_set(ch, 'f' + b % 4, ISO10646_UCS4, 0, 0, 1, 2, 0, 0, 0, 0, 0);
      for (unsigned int i = 0; i < extra % 10u; i++) {
        vt_char_combine(ch, 0x300 + i, ISO10646_UCS4, 0, 1, 1, 2, 0, 0, 0, 0, 0);
      }
      break;
  }
}

// Ligatures of equal neighbours, an extra glyph after 'g', marks attached.
uint32_t shape(void*, uint32_t* shaped, uint32_t shaped_len, int8_t*, uint8_t*, uint32_t* cmapped,
               const uint32_t* src, uint32_t src_len, const char*, const char*) {
  if (cmapped && src) return src_len;
  const uint32_t* in = cmapped ? cmapped : src;
  uint32_t n = 0;
  for (uint32_t i = 0; i < src_len; i++) {
    if (in[i] >= 0x300 && in[i] < 0x370) continue;
    if (i > 0 && in[i] == in[i - 1]) continue;
    n += in[i] == 'g' ? 2 : 1;
  }
  return n;
}

void* font(void* term, vt_font_t) { return term; }

void check(const vt_line* l) {
  if (l->num_of_filled_chars > l->num_of_chars) abort();
  for (int i = 0; i < l->num_of_filled_chars; i++) (void)vt_char_code(&l->chars[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader in{data, size};
  int term = 0;
  vt_ot_layout_set_shape_func(shape, font);
  vt_line lines[2];
  vt_line_init(&lines[0], in.byte() % 24);
  vt_line_init(&lines[1], in.byte() % 24);
  vt_char cells[8];
  vt_str_init(cells, 8);

  for (int steps = 0; in.n > 0 && steps < 200; steps++) {
    uint8_t op = in.byte();
    vt_line* l = &lines[op >> 7];
    int beg = in.byte() % 28;
    uint8_t a = in.byte();
    uint8_t b = in.byte();
    switch (op % 13) {
      case 0:
        make_cell(&cells[0], a, b);
        vt_line_fill(l, &cells[0], beg, b % 30);
        break;
      case 1: {
        unsigned int n = a % 9;
        for (unsigned int i = 0; i < n && i < 8; i++) make_cell(&cells[i], in.byte(), in.byte());
        if (n > 8) n = 8;
        vt_line_overwrite(l, beg, cells, n, vt_str_cols(cells, n));
        break;
      }
      case 2:
        vt_line_clear(l, beg);
        break;
      case 3:
        make_cell(&cells[0], a, b);
        vt_line_clear_with(l, beg, &cells[0]);
        break;
      case 4:
        vt_line_reset(l);
        break;
      case 5:
        vt_line_break_boundary(l, a % 30);
        break;
      case 6:
        vt_line_set_modified(l, beg - 2, a % 30 - 2);
        break;
      case 7: {
        int rest;
        int i = vt_convert_col_to_char_index(l, &rest, a % 60, b & 2);
        (void)vt_convert_char_index_to_col(l, i, b & 2);
        (void)vt_line_get_num_of_redrawn_chars(l, b & 1);
        break;
      }
      case 8:
        vt_line_copy(&lines[0], &lines[1]);
        break;
      case 9:
        vt_line_swap(&lines[0], &lines[1]);
        break;
      case 10: {
        vt_line clone;
        vt_line_clone(&clone, l, a % 24);
        check(&clone);
        vt_line_swap(&clone, l);
        vt_line_final(&clone);
        break;
      }
      case 11:
        if (vt_line_ctl_render(l, 0, nullptr, &term) > 0 && l->layout_type == VT_LINE_OT_LAYOUT) {
          vt_line_ctl_visual(l);
          check(l);
          vt_line_ctl_logical(l);
        }
        break;
      default: {
        vt_char* c = vt_char_at(l, beg);
        if (c) {
          vt_char_combine(c, 0x300 + a % 0x40, ISO10646_UCS4, 0, 1, 1, 2, 0, 0, 0, 0, 0);
          vt_line_reverse_color(l, beg);
        }
        break;
      }
    }
    check(l);
    // Visual order may enlarge a row for extra glyph positions, and the next
    // fills then use the room; start such a row afresh so that rows stay
    // small and each input stays quick (shaping a run is quadratic in it).
    if (l->num_of_chars > 64) {
      vt_line_final(l);
      vt_line_init(l, 24);
    }
  }
  vt_str_final(cells, 8);
  vt_line_final(&lines[0]);
  vt_line_final(&lines[1]);
  vt_ot_layout_set_shape_func(nullptr, nullptr);
  return 0;
}

// Test rows for layout_bidi: a vt_line built from code points, driven through
// the core's drawing cycle, and read back cell by cell.
//
// Short rows are written in a compact notation: lower-case ASCII and
// punctuation are themselves, upper-case A..V are the Hebrew letters
// alef..tav (U+05D0 + n), and any other character is given as a code point.
#pragma once
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bidi_state.h"

inline std::vector<uint32_t> hebrew_row(const std::string& text) {
  std::vector<uint32_t> codes;
  for (unsigned char c : text) codes.push_back(c >= 'A' && c <= 'V' ? 0x05D0 + (c - 'A') : c);
  return codes;
}

inline void set_cell(vt_char* ch, uint32_t code, ef_charset cs, vt_color_t fg = VT_FG_COLOR) {
  vt_char_init(ch);
  vt_char_set(ch, code, cs, 0, 0, fg, VT_BG_COLOR, 0, 0, 0, 0, 0);
}

// ASCII goes into US_ASCII cells as a host would put it, everything else
// into Unicode cells.
inline ef_charset charset_of(uint32_t code) { return code < 0x80 ? US_ASCII : ISO10646_UCS4; }

class test_row {
 public:
  // With tag_with_index, cell i carries i as its foreground colour, so the
  // visual row tells where each logical cell went.
  explicit test_row(const std::vector<uint32_t>& codes, bool tag_with_index = false)
      : codes_(codes) {
    std::vector<vt_char> cells(codes.size());
    for (size_t i = 0; i < codes.size(); i++) {
      set_cell(&cells[i], codes[i], charset_of(codes[i]),
               tag_with_index ? static_cast<vt_color_t>(i) : VT_FG_COLOR);
    }
    init(cells);
  }
  explicit test_row(std::vector<vt_char>& cells) { init(cells); }
  ~test_row() { vt_line_final(&line_); }
  test_row(const test_row&) = delete;
  test_row& operator=(const test_row&) = delete;

  vt_line* line() { return &line_; }
  int size() const { return line_.num_of_filled_chars; }

  std::vector<uint32_t> codes() {
    std::vector<uint32_t> v;
    for (int i = 0; i < size(); i++) v.push_back(vt_char_code(vt_char_at(&line_, i)));
    return v;
  }
  std::vector<int> tags() {
    std::vector<int> v;
    for (int i = 0; i < size(); i++) v.push_back(vt_char_fg_color(vt_char_at(&line_, i)));
    return v;
  }
  // Whether every cell holds its original code and tag again.
  bool is_logical_original() {
    if (size() != static_cast<int>(codes_.size())) return false;
    for (int i = 0; i < size(); i++) {
      vt_char* ch = vt_char_at(&line_, i);
      if (vt_char_code(ch) != codes_[i] || vt_char_fg_color(ch) != i) return false;
    }
    return true;
  }

  const layout_bidi::vt_bidi_state* state() const {
    return line_.layout_type == VT_LINE_BIDI
               ? static_cast<const layout_bidi::vt_bidi_state*>(line_.layout_state)
               : nullptr;
  }
  // The state's visual order; empty when no reordering is in effect.
  std::vector<int> order() const {
    const auto* st = state();
    if (!st) return {};
    return std::vector<int>(st->visual_order, st->visual_order + st->size);
  }
  bool has_rtl_text() const { return state() && (state()->rtl_state & layout_bidi::RTL_TEXT); }

 private:
  void init(std::vector<vt_char>& cells) {
    vt_line_init(&line_, cells.empty() ? 1 : cells.size());
    vt_line_overwrite(&line_, 0, cells.data(), cells.size(),
                      vt_str_cols(cells.data(), cells.size()));
    vt_str_final(cells.data(), cells.size());
  }

  vt_line line_{};
  std::vector<uint32_t> codes_;
};

template <typename F>
F bidi_slot(int index) {
  return reinterpret_cast<F>(vt_load_layout_bidi_func(index));
}

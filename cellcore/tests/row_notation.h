// A row written as text, for table-driven row tests: a lower-case letter or
// digit is a narrow cell, an upper-case letter a double-width cell, '_' the
// space cell, '~' a zero-width cell (U+200D), and '^' after a cell adds a
// combining acute accent to it. Read back, any other element of a
// combining chain shows as '+' followed by its letter.
#pragma once
#include <cellcore/vt_line.h>

#include <string>
#include <vector>

namespace cellcore_test {

inline std::vector<vt_char> cells_of(const std::string& spec) {
  std::vector<vt_char> cells;
  for (char c : spec) {
    if (c == '^') {
      vt_char_combine(&cells.back(), 0x301, ISO10646_UCS4, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0,
                      0, 0);
      continue;
    }
    vt_char ch;
    vt_char_init(&ch);
    if (c == '_') {
      vt_char_copy(&ch, vt_sp_ch());
    } else if (c == '~') {
      vt_char_set(&ch, 0x200D, ISO10646_UCS4, 0, 0, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
    } else {
      bool wide = c >= 'A' && c <= 'Z';
      vt_char_set(&ch, static_cast<unsigned char>(c), wide ? ISO10646_UCS4 : US_ASCII, wide, 0,
                  VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
    }
    cells.push_back(ch);
  }
  return cells;
}

inline void free_cells(std::vector<vt_char>& cells) {
  vt_str_final(cells.data(), static_cast<unsigned int>(cells.size()));
  cells.clear();
}

inline std::string text_of(const vt_char* cells, unsigned int n) {
  std::string s;
  for (unsigned int i = 0; i < n; i++) {
    uint32_t code = vt_char_code(&cells[i]);
    if (vt_char_cols(&cells[i]) == 0)
      s += '~';
    else if (code == 0x20)
      s += '_';
    else if (code == 0)
      s += '0';
    else
      s += static_cast<char>(code);
    unsigned int num_comb;
    vt_char* comb = vt_get_combining_chars(const_cast<vt_char*>(&cells[i]), &num_comb);
    for (unsigned int j = 0; j < num_comb; j++) {
      uint32_t c = vt_char_code(&comb[j]);
      if (c == 0x301) {
        s += '^';
      } else {
        s += '+';
        s += static_cast<char>(c);
      }
    }
  }
  return s;
}

inline std::string text_of(vt_line* line) {
  return text_of(line->chars, line->num_of_filled_chars);
}

// Initialises `line` with `cap` cells holding `spec`, drawn (unmodified).
inline void make_row(vt_line* line, const std::string& spec, unsigned int cap) {
  vt_line_init(line, cap);
  std::vector<vt_char> cells = cells_of(spec);
  vt_line_overwrite(line, 0, cells.data(), static_cast<unsigned int>(cells.size()),
                    vt_str_cols(cells.data(), static_cast<unsigned int>(cells.size())));
  free_cells(cells);
  vt_line_set_updated(line);
}

}  // namespace cellcore_test

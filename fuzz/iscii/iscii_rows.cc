// Random ISCII bytes through the converter (tiny and long runs, every
// charset) and, as rows of ISCII, Latin and Unicode cells, through the
// drawing cycle with the real layout_iscii plug-in: render, visual order,
// glyph codes into destinations of every small size, logical order. The row
// must come back cell for cell; the sanitizers catch any write outside a
// buffer.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "iscii_convert.h"

namespace {

struct want {
  int cs;
  uint32_t code;
  unsigned ncomb;
};

void check_row(vt_line* l, const std::vector<want>& cells) {
  if (l->num_of_filled_chars != cells.size()) abort();
  for (size_t i = 0; i < cells.size(); i++) {
    vt_char* ch = &l->chars[i];
    unsigned n = 0;
    vt_get_combining_chars(ch, &n);
    if (vt_char_cs(ch) != cells[i].cs || vt_char_code(ch) != cells[i].code || n != cells[i].ncomb) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int cs = 240 + data[0] % 11;

  // The converter on the whole input and on a tiny prefix.
  for (size_t len : {size - 1, std::min<size_t>(size - 1, 3)}) {
    layout_iscii::byte_buf out;
    if (!layout_iscii::convert(cs, data + 1, len, out)) abort();
  }

  // A row: bytes from 0xA0 on are ISCII cells, 0x80..0x9F Unicode letters,
  // 0x01 combines the next byte into the cell before, others are Latin.
  std::vector<vt_char> cells;
  std::vector<want> wanted;
  for (size_t i = 1; i < size && cells.size() < 600; i++) {
    uint8_t b = data[i];
    if (b == 0x01 && i + 1 < size && !cells.empty() && wanted.back().ncomb < VT_MAX_COMB_SIZE &&
        wanted.back().cs == cs) {
      vt_char_combine(&cells.back(), data[++i], static_cast<ef_charset>(cs), 0, 1, 1, 2, 0, 0, 0, 0,
                      0);
      wanted.back().ncomb++;
      continue;
    }
    vt_char ch;
    vt_char_init(&ch);
    int c = b >= 0xA0 ? cs : b >= 0x80 ? ISO10646_UCS4 : US_ASCII;
    uint32_t code = b >= 0x80 && b < 0xA0 ? 0x0900 + b : (b ? b : 'x');
    vt_char_set(&ch, code, static_cast<ef_charset>(c), 0, 0, 1, 2, 0, 0, 0, 0, 0);
    cells.push_back(ch);
    wanted.push_back({c, code, 0});
  }
  if (cells.empty()) return 0;

  vt_line line;
  vt_line_init(&line, cells.size());
  vt_line_overwrite(&line, 0, cells.data(), cells.size(), vt_str_cols(cells.data(), cells.size()));
  vt_str_final(cells.data(), cells.size());
  check_row(&line, wanted);

  auto shape = reinterpret_cast<vt_iscii_shape_func_t>(vt_load_layout_iscii_func(VT_ISCII_SHAPE));
  for (int round = 0; round < 2; round++) {
    if (vt_line_ctl_render(&line, 0, nullptr, nullptr) && line.layout_type == VT_LINE_ISCII) {
      vt_line_ctl_visual(&line);
      unsigned n = line.num_of_filled_chars;
      for (unsigned dst_len : {1u, 2u, 5u, n}) {
        std::vector<vt_char> dst(dst_len);
        vt_str_init(dst.data(), dst_len);
        if (shape && shape(dst.data(), dst_len, line.chars, n) > dst_len) abort();
        vt_str_final(dst.data(), dst_len);
      }
      vt_line_ctl_logical(&line);
      check_row(&line, wanted);
    }
    vt_line_set_modified_all(&line);
    line.is_modified = VT_LINE_MODIFIED_RELAYOUT;
  }
  vt_line_final(&line);
  return 0;
}

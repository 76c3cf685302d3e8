// Rows: editing with the double-width splitting rules, modified-range
// tracking and the conversions between cell indexes and columns.
#include <cellcore/vt_line.h>
#include <cellcore/vt_layout.h>
#include <ombu/bl_mem.h>

#include <cstring>

#include "cell_bits.h"
#include "layout_internal.h"

using namespace cellcore;

namespace {

// Edits a row's cells in place while keeping each surviving cell in its screen column, and records
// which columns need redrawing. Cell indexes and columns differ once a cell is two columns wide,
// so edits measure the cells they cover, pad a split cell with spaces, shift the tail, and then
// write the new cells. The modified range is stored in columns and turned back into cell indexes
// by walk_cols when read. Edits that replace or cut text finish by setting
// VT_LINE_MODIFIED_RELAYOUT; colour changes only widen the range.
inline int filled(const vt_line* line) { return line->num_of_filled_chars; }

// Walks cells 0 .. n-2 subtracting their widths from col and returns the
// first cell whose width exceeds what remains (col then holds the offset
// inside it); without one, the last filled cell (0 for an empty row) with
// what remains. Blocks of single-form cells that lie wholly before the
// column are skipped with one branchless sum: the render of every redrawn
// row in bidirectional layout converts its modified columns this way.
int walk_cols(const vt_char* chars, int n, int& col) {
  // Cells are tested eight at a time up to last, which is never subtracted, so a column past the
  // row's end still yields the last cell.
  constexpr int kBlock = 8;
  const int last = n > 0 ? n - 1 : 0;
  const uint32_t wide_bit = use_multi_col_char ? 1 : 0;
  int i = 0;
  while (i < last) {
    if (i + kBlock <= last) {
      uint32_t all_single = SINGLE;
      int sum = 0;
      for (int k = 0; k < kBlock; k++) {
        uint32_t attr = chars[i + k].ch.attr;
        all_single &= attr;
        sum += static_cast<int>(single_cols(attr, wide_bit));
      }
      // If the whole block's width fits in col, so does every prefix of it, and the cell-by-cell
      // walk could not have stopped inside. With eight one-column cells and col 20, the block is
      // skipped and col becomes 12.
      if (all_single && sum <= col) {
        col -= sum;
        i += kBlock;
        continue;
      }
    }
    // A block that cannot be skipped is walked singly, then the next block gets the fast test
    // again.
    int stop = i + kBlock < last ? i + kBlock : last;
    for (; i < stop; i++) {
      int w = static_cast<int>(cols_of(&chars[i]));
      if (w > col) return i;
      col -= w;
    }
  }
  return last;
}

// Cell holding the column col: the first whose width exceeds what remains,
// else the last filled cell.
int col_to_cell(const vt_line* line, int col) { return walk_cols(line->chars, filled(line), col); }

void put_spaces(vt_line* line, int at, int count) {
  for (int i = 0; i < count; i++) vt_char_copy(&line->chars[at + i], vt_sp_ch());
}

}  // namespace

extern "C" {

VT_EXPORT int vt_line_init(vt_line* line, unsigned int num_of_chars) {
  // Zeroing comes first so that a failed init still leaves a row with no cells and a capacity of
  // 0. Any buffer the row already held is forgotten, not freed, so call this only on a row that
  // owns nothing. The size limit comes from the 16-bit counts.
  std::memset(line, 0, sizeof(*line));
  if (num_of_chars > 0xFFFF) return 0;
  vt_char* chars = vt_str_new(num_of_chars);
  if (!chars) return 0;
  line->chars = chars;
  line->num_of_chars = static_cast<uint16_t>(num_of_chars);
  return 1;
}

VT_EXPORT int vt_line_final(vt_line* line) {
  layout_release(line);
  if (line->chars) {
    // The delete needs the original capacity, so num_of_chars is cleared only afterwards.
    vt_str_delete(line->chars, line->num_of_chars);
    line->chars = nullptr;
  }
  line->num_of_chars = 0;
  line->num_of_filled_chars = 0;
  return 1;
}

// Copies into the buffer dst already has: its capacity stays, and cells of src beyond it are
// dropped. The layout follows last because it relies on the copied cells.
static void line_copy(vt_line* dst, vt_line* src, bool drop_needless) {
  unsigned int n = src->num_of_filled_chars;
  if (n > dst->num_of_chars) n = dst->num_of_chars;
  vt_str_copy(dst->chars, src->chars, n);
  dst->num_of_filled_chars = static_cast<uint16_t>(n);
  dst->beg_of_modified_col =
      src->beg_of_modified_col > dst->num_of_chars ? dst->num_of_chars : src->beg_of_modified_col;
  dst->end_of_modified_col =
      src->end_of_modified_col > dst->num_of_chars ? dst->num_of_chars : src->end_of_modified_col;
  dst->is_modified = src->is_modified;
  dst->is_continued_to_next = src->is_continued_to_next;
  dst->size_attr = src->size_attr;
  layout_copy(dst, src, drop_needless);
}

// Allocates dst afresh, so dst must not own cells yet; vt_line_copy is the one for a row that is
// already initialised.
VT_EXPORT int vt_line_clone(vt_line* dst, vt_line* src, unsigned int num_of_chars) {
  vt_line_init(dst, num_of_chars);
  line_copy(dst, src, true);
  return 1;
}

VT_EXPORT int vt_line_copy(vt_line* dst, vt_line* src) {
  line_copy(dst, src, false);
  return 1;
}

// Exchanges the structs, so the cell buffers change owner without any cell being copied.
VT_EXPORT int vt_line_swap(vt_line* a, vt_line* b) {
  vt_line tmp = *a;
  *a = *b;
  *b = tmp;
  return 1;
}

// Both rows then point at the same cell buffer, while counts and flags are separate copies. Pass
// only one of them to vt_line_final, or the buffer is freed twice. What dst held before is not
// released.
VT_EXPORT int vt_line_share(vt_line* dst, vt_line* src) {
  *dst = *src;
  return 1;
}

VT_EXPORT vt_char* vt_char_at(vt_line* line, int index) {
  if (index < 0 || index >= filled(line)) return nullptr;
  return &line->chars[index];
}

VT_EXPORT int vt_line_is_empty(const vt_line* line) { return filled(line) == 0; }

// Gives 0 for an empty row as well as for a row of one cell, so use vt_line_is_empty to tell them
// apart.
VT_EXPORT int vt_line_end_char_index(const vt_line* line) {
  return filled(line) == 0 ? 0 : filled(line) - 1;
}

VT_EXPORT unsigned int vt_line_get_num_of_filled_cols(const vt_line* line) {
  return str_cols(line->chars, line->num_of_filled_chars);
}

// Takes an inclusive range of cells and stores an inclusive range of columns, computed from the
// cells as they are now. Edits that shorten the row must therefore call it before they cut. An
// existing range is only ever widened.
VT_EXPORT int vt_line_set_modified(vt_line* line, int beg, int end) {
  if (beg > end) return 0;
  int n = filled(line);
  if (beg < 0) beg = 0;
  if (beg >= n) beg = n > 0 ? n - 1 : 0;
  int beg_col = static_cast<int>(str_cols(line->chars, static_cast<unsigned int>(beg)));
  int end_col;
  // An end at or past the filled cells means the rest of the row, including columns where text has
  // just vanished.
  if (end >= n) {
    end_col = 2 * line->num_of_chars;
  } else if (end < beg) {
    end_col = beg_col;
  } else {
    int w = static_cast<int>(str_cols(line->chars + beg, static_cast<unsigned int>(end - beg + 1)));
    // The minus one makes the end inclusive: with cell widths 1, 2, 1 and beg = end = 1, beg_col
    // is 1, w is 2 and end_col is 2, the second half of the wide cell.
    end_col = beg_col + w - (w > 0 ? 1 : 0);
  }
  if (line->is_modified) {
    if (beg_col < line->beg_of_modified_col)
      line->beg_of_modified_col = static_cast<uint16_t>(beg_col);
    if (end_col > line->end_of_modified_col)
      line->end_of_modified_col = static_cast<uint16_t>(end_col);
  } else {
    line->beg_of_modified_col = static_cast<uint16_t>(beg_col);
    line->end_of_modified_col = static_cast<uint16_t>(end_col);
    line->is_modified = VT_LINE_MODIFIED;
  }
  return 1;
}

VT_EXPORT int vt_line_set_modified_all(vt_line* line) {
  line->beg_of_modified_col = 0;
  line->end_of_modified_col = static_cast<uint16_t>(2 * line->num_of_chars);
  // A pending VT_LINE_MODIFIED_RELAYOUT is kept, since replacing it would lose the layout request.
  if (line->is_modified == 0) line->is_modified = VT_LINE_MODIFIED;
  return 1;
}

VT_EXPORT int vt_line_set_updated(vt_line* line) {
  line->is_modified = 0;
  line->beg_of_modified_col = 0;
  line->end_of_modified_col = 0;
  return 1;
}

VT_EXPORT int vt_line_is_modified(const vt_line* line) { return line->is_modified; }

VT_EXPORT int vt_line_get_beg_of_modified(const vt_line* line) {
  return col_to_cell(line, line->beg_of_modified_col);
}

VT_EXPORT int vt_line_get_end_of_modified(const vt_line* line) {
  return col_to_cell(line, line->end_of_modified_col);
}

VT_EXPORT unsigned int vt_line_get_num_of_redrawn_chars(const vt_line* line, int to_end) {
  if (filled(line) == 0) return 0;
  int beg = vt_line_get_beg_of_modified(line);
  if (to_end) return static_cast<unsigned int>(filled(line) - beg);
  int end = vt_line_get_end_of_modified(line);
  return end < beg ? 0 : static_cast<unsigned int>(end - beg + 1);
}

// The end column is inclusive, so adding one turns it into a column count: five filled columns
// with an end of 4 compare as 5 <= 5.
VT_EXPORT int vt_line_is_cleared_to_end(const vt_line* line) {
  return vt_line_get_num_of_filled_cols(line) <=
         static_cast<unsigned int>(line->end_of_modified_col) + 1;
}

VT_EXPORT int vt_line_is_continued_to_next(const vt_line* line) {
  return line->is_continued_to_next;
}

VT_EXPORT int vt_line_set_continued_to_next(vt_line* line, int flag) {
  line->is_continued_to_next = flag ? 1 : 0;
  return 1;
}

VT_EXPORT int vt_line_set_size_attr(vt_line* line, int attr) {
  if (line->size_attr != static_cast<int8_t>(attr)) {
    line->size_attr = static_cast<int8_t>(attr);
    vt_line_set_modified_all(line);
  }
  return 1;
}

VT_EXPORT int vt_line_reverse_color(vt_line* line, int index) {
  vt_char* ch = vt_char_at(line, index);
  if (!ch) return 0;
  // The range grows only when the cell's colour really changed; the return value 1 just says that
  // the index was valid.
  if (vt_char_reverse_color(ch)) vt_line_set_modified(line, index, index);
  return 1;
}

VT_EXPORT int vt_line_restore_color(vt_line* line, int index) {
  vt_char* ch = vt_char_at(line, index);
  if (!ch) return 0;
  if (vt_char_restore_color(ch)) vt_line_set_modified(line, index, index);
  return 1;
}

// Appends up to size spaces after the filled cells and returns how many fitted. Without a layout
// it leaves the modified range alone.
VT_EXPORT unsigned int vt_line_break_boundary(vt_line* line, unsigned int size) {
  unsigned int n = line->num_of_filled_chars;
  // Compared without forming n + size, which a huge size would wrap.
  if (size > static_cast<unsigned int>(line->num_of_chars) - n) size = line->num_of_chars - n;
  if (size == 0) return 0;
  if (line->layout_type != VT_LINE_NO_LAYOUT && line->is_modified != VT_LINE_MODIFIED_RELAYOUT) {
    // Marked before the count grows, so the range starts at the old last cell. The flag is set
    // afterwards because vt_line_set_modified itself records only VT_LINE_MODIFIED.
    vt_line_set_modified(line, vt_line_end_char_index(line), line->num_of_chars);
    line->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  }
  put_spaces(line, static_cast<int>(n), static_cast<int>(size));
  line->num_of_filled_chars = static_cast<uint16_t>(n + size);
  return size;
}

// Fails when the row is too short, yet the row is still padded to its capacity: with 78 of 80
// cells filled, index 85 needs 8 spaces, gets 2 and returns 0.
VT_EXPORT int vt_line_assure_boundary(vt_line* line, int char_index) {
  if (char_index < filled(line)) return 1;
  unsigned int need = static_cast<unsigned int>(char_index - filled(line) + 1);
  return vt_line_break_boundary(line, need) == need;
}

VT_EXPORT int vt_line_fill(vt_line* line, const vt_char* ch, int beg, unsigned int num) {
  if (num == 0) return 1;
  int cap = line->num_of_chars;
  if (beg < 0 || beg >= cap) return 0;
  if (beg > 0) vt_line_assure_boundary(line, beg - 1);
  if (num > static_cast<unsigned int>(cap - beg)) num = static_cast<unsigned int>(cap - beg);
  int count = static_cast<int>(num);

  // Columns the fill will cover. The loop consumes old cells that fit in them entirely and stops
  // at one that sticks out.
  int left = count * static_cast<int>(cols_of(ch));
  int i = beg;
  int n = filled(line);
  while (i < n) {
    int w = static_cast<int>(cols_of(&line->chars[i]));
    if (w > left) break;
    left -= w;
    i++;
  }

  int p = 0;
  if (i >= n) {
    for (int j = 0; j < count; j++) vt_char_copy(&line->chars[beg + j], ch);
    line->num_of_filled_chars = static_cast<uint16_t>(beg + count);
  } else {
    // Cell i is not wholly covered; when its first column is, a space keeps
    // its second column.
    p = left > 0 ? 1 : 0;
    // One single-width fill over a double-width cell leaves left at 1, so p is 1: the new cell and
    // a space replace the old one, and the cells after it stay in their columns.
    int first_kept = i + p;
    int dest = beg + count + p;
    int kept = 0;
    if (dest > cap) {
      p = cap - beg - count;
    } else {
      kept = n - first_kept;
      if (kept > cap - dest) kept = cap - dest;
      if (kept < 0) kept = 0;
      // The tail moves before the fill is written, because the fill and its space may land on
      // cells that are still to be kept.
      vt_str_copy(&line->chars[dest], &line->chars[first_kept], static_cast<unsigned int>(kept));
    }
    for (int j = 0; j < count; j++) vt_char_copy(&line->chars[beg + j], ch);
    put_spaces(line, beg + count, p);
    line->num_of_filled_chars = static_cast<uint16_t>(beg + count + p + kept);
  }
  vt_line_set_modified(line, beg, beg + count + p);
  // Must follow vt_line_set_modified, which would otherwise take the row as already modified and
  // merge with the zeroed range left by vt_line_set_updated.
  line->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  return 1;
}

VT_EXPORT int vt_line_clear_with(vt_line* line, int char_index, const vt_char* ch) {
  line->is_continued_to_next = 0;
  if (char_index < 0 || char_index > line->num_of_chars) return 0;
  unsigned int used = str_cols(line->chars, static_cast<unsigned int>(char_index));
  unsigned int w = cols_of(ch);
  if (w == 0) return 0;  // a fill character must take a column
  if (used >= line->num_of_chars) return 1;
  // Rounds down so the last fill character never crosses the row's width: 80 columns with 75 used
  // and a width of 2 give 2 characters.
  unsigned int count = (line->num_of_chars - used) / w;
  if (count == 0) return 1;
  if (char_index >= line->num_of_chars) return 0;
  return vt_line_fill(line, ch, char_index, count);
}

// cols must be the width of chars, since the old cells to replace are measured by it and not by
// the characters themselves. The row is padded with spaces first when beg lies past its end.
VT_EXPORT int vt_line_overwrite(vt_line* line, int beg, const vt_char* chars, unsigned int len,
                                unsigned int cols) {
  if (len == 0) return 1;
  int cap = line->num_of_chars;
  if (beg < 0 || beg >= cap) return 0;
  if (len > static_cast<unsigned int>(cap - beg)) len = static_cast<unsigned int>(cap - beg);
  int count = static_cast<int>(len);
  if (beg > 0) vt_line_assure_boundary(line, beg - 1);

  int n = filled(line);
  int start = static_cast<int>(str_cols(line->chars, static_cast<unsigned int>(beg)));
  // Columns past the row's width all mean "to the end" (and a huge count
  // must not overflow the sum).
  if (cols > static_cast<unsigned int>(cap)) cols = static_cast<unsigned int>(cap);
  int stop = start + static_cast<int>(cols);
  int p = 0;
  int first_kept = n;  // nothing kept
  if (stop < cap && n > 0) {
    int rest;
    // For widths 1, 2, 1, writing one column at cell 1 gives stop 2, k 1 and rest 1. The wide cell
    // loses its first half, so p is 1 and keeping starts at cell 2.
    int k = vt_convert_col_to_char_index(line, &rest, stop, 0);
    if (rest == 0) {
      first_kept = k;
    } else {
      int w = static_cast<int>(cols_of(&line->chars[k]));
      if (w > rest) p = w - rest;  // k straddles stop: spaces keep its other columns
      first_kept = k + 1;
    }
  }
  int dest = beg + count + p;
  int kept = 0;
  if (dest >= cap) {
    p = cap - beg - count;
  } else {
    kept = n - first_kept;
    if (kept > cap - dest) kept = cap - dest;
    if (kept < 0) kept = 0;
    vt_str_copy(&line->chars[dest], &line->chars[first_kept], static_cast<unsigned int>(kept));
  }
  put_spaces(line, beg + count, p);
  vt_str_copy(&line->chars[beg], chars, len);
  line->num_of_filled_chars = static_cast<uint16_t>(beg + count + p + kept);
  vt_line_set_modified(line, beg, beg + count + p - 1);
  line->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  return 1;
}

VT_EXPORT int vt_line_clear(vt_line* line, int char_index) {
  if (char_index < 0 || char_index >= filled(line)) return 0;
  // The range is taken while the old cells still count. Clearing ten single cells from index 4
  // marks columns 4 to 9, then leaves five cells, the last a space.
  vt_line_set_modified(line, char_index, vt_line_end_char_index(line));
  line->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  vt_char_copy(&line->chars[char_index], vt_sp_ch());
  line->num_of_filled_chars = static_cast<uint16_t>(char_index + 1);
  line->is_continued_to_next = 0;
  line->size_attr = 0;
  return 1;
}

VT_EXPORT int vt_line_reset(vt_line* line) {
  if (filled(line) == 0) return 1;
  // Marking must precede zeroing the count, as the old text's columns can no longer be computed
  // afterwards.
  vt_line_set_modified(line, 0, vt_line_end_char_index(line));
  line->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  line->num_of_filled_chars = 0;
  layout_reset(line);
  line->is_continued_to_next = 0;
  line->size_attr = 0;
  return 1;
}

VT_EXPORT unsigned int vt_line_get_num_of_filled_chars_except_spaces_with_func(
    vt_line* line, int (*equal)(const vt_char*, const vt_char*)) {
  int n = filled(line);
  if (n == 0) return 0;
  // Trailing spaces of a row that runs on into the next lie inside the joined text, so they count.
  if (line->is_continued_to_next) return static_cast<unsigned int>(n);
  if (line->layout_type == VT_LINE_BIDI && vt_line_is_rtl(line))
    return static_cast<unsigned int>(n);
  vt_char* sp = vt_sp_ch();
  while (n > 0 && equal(&line->chars[n - 1], sp)) n--;
  return static_cast<unsigned int>(n);
}

VT_EXPORT int vt_convert_char_index_to_col(const vt_line* line, int char_index, int flags) {
  if (line->num_of_chars == 0) return 0;
  if (char_index >= line->num_of_chars) char_index = line->num_of_chars - 1;
  if (char_index < 0) char_index = 0;
  int n = filled(line);
  if ((flags & VT_BREAK_BOUNDARY) && char_index >= n) {
    // Each cell missing past the filled ones counts as one column: widths 1, 2, 1 and index 5 give
    // 4 + (5 - 3) = 6. Without the flag the result is the last cell's first column.
    return static_cast<int>(vt_line_get_num_of_filled_cols(line)) + (char_index - n);
  }
  if (n == 0) return 0;
  int upto = char_index < n - 1 ? char_index : n - 1;
  return static_cast<int>(str_cols(line->chars, static_cast<unsigned int>(upto)));
}

VT_EXPORT int vt_convert_col_to_char_index(const vt_line* line, int* rest, int col, int flags) {
  int n = filled(line);
  int i = walk_cols(line->chars, n, col);
  if (i + 1 < n) {
    if (rest) *rest = col;
    return i;
  }
  // Past the end, the leftover columns become single-width cells: three single cells and col 5
  // leave i at 2 with 3 over, giving index 5 and rest 0.
  if (flags & VT_BREAK_BOUNDARY) {
    i += col;
    col = 0;
  }
  if (rest) *rest = col;
  return i;
}

}  // extern "C"

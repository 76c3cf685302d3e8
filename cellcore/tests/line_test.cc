// Strings and rows: the fill and overwrite splitting rules, modified ranges,
// index/column conversion, clearing, copying and bounds.
#include <cellcore/vt_line.h>
#include <gtest/gtest.h>

#include "row_notation.h"

using namespace cellcore_test;

namespace {

// Ties a vt_line to its scope: the constructor builds it from row notation and the destructor
// finalises it. The implicit copy would share the cell array and finalise it twice, so a row stays
// a local and is handed on through get().
struct row {
  vt_line l;
  row(const std::string& spec, unsigned int cap) { make_row(&l, spec, cap); }
  ~row() { vt_line_final(&l); }
  vt_line* operator->() { return &l; }
  vt_line* get() { return &l; }
};

// Both ends are inclusive and count columns, not cells. In the Fill table the range also takes in
// the cell after the written ones: filling one x at cell 1 of "ABC" gives "Ax_C" and {2, 5}, up to
// the last column of C. In the Overwrite table it ends at the last column rewritten, filler spaces
// included.
struct modified_range {
  int beg, end;
};

TEST(Line, Fill) {
  struct Case {
    const char* row;
    unsigned int cap;
    int beg;
    unsigned int num;
    const char* ch;
    int result;
    const char* expected;
    modified_range mod;  // columns; end 2 * cap: to the end of the row
  } cases[] = {
      {"Ab", 10, 0, 2, "x", 1, "xxb", {0, 2}},   // wide cell consumed, b kept
      {"Ab", 10, 0, 3, "x", 1, "xxx", {0, 20}},  // b consumed as well
      {"Ab", 10, 0, 1, "x", 1, "x_b", {0, 2}},   // half-covered wide cell: a filler space
      {"ABC", 10, 1, 1, "x", 1, "Ax_C", {2, 5}},
      {"AB", 4, 0, 1, "x", 1, "x_B", {0, 3}},       // a row full of wide cells
      {"abcd", 4, 2, 5, "x", 1, "abxx", {2, 8}},    // clamped to the capacity
      {"abcd", 6, 0, 1, "W", 1, "Wcd", {0, 2}},     // a wide fill covers two narrow cells
      {"a~b", 10, 0, 1, "x", 1, "xb", {0, 1}},      // a zero-width cell that follows goes too
      {"a^b^c", 10, 0, 1, "x", 1, "xb^c", {0, 1}},  // combining cells move with their chains
      {"ab", 10, 4, 1, "x", 1, "ab__x", {4, 20}},   // spaces bridge the gap
      {"ab", 10, 0, 0, "x", 1, "ab", {0, 0}},
      {"ab", 4, 4, 1, "x", 0, "ab", {0, 0}},  // start outside the row
      {"abcd", 4, 1, 1, "W", 1, "aWd", {1, 3}},
  };
  // Each case gets a fresh row, because the modified range only grows while a row is in use, and
  // marks from one case would leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " fill " + c.ch + " at " + std::to_string(c.beg));
    row r(c.row, c.cap);
    std::vector<vt_char> ch = cells_of(c.ch);
    EXPECT_EQ(vt_line_fill(r.get(), &ch[0], c.beg, c.num), c.result);
    EXPECT_EQ(text_of(r.get()), c.expected);
    EXPECT_LE(r->num_of_filled_chars, r->num_of_chars);
    // Success alone does not mean a change: a fill of zero cells returns 1 but must leave the row
    // unmarked, so both conditions are needed before a range is expected.
    if (c.result && c.num) {
      EXPECT_EQ(vt_line_is_modified(r.get()), 2);
      EXPECT_EQ(r->beg_of_modified_col, c.mod.beg);
      EXPECT_EQ(r->end_of_modified_col, c.mod.end);
    } else {
      EXPECT_EQ(vt_line_is_modified(r.get()), 0);
    }
    free_cells(ch);
  }
}

// What has to hold is that cells after the written columns keep their column. In "ABC" an x at
// cell 0 covers one of the two columns of A, so the other becomes a space and B still starts at
// column 2. In "abcdef" a wide X at cell 1 uses up b and c.
TEST(Line, Overwrite) {
  struct Case {
    const char* row;
    unsigned int cap;
    int beg;
    const char* cells;
    int result;
    const char* expected;
    modified_range mod;
  } cases[] = {
      {"ab", 10, 1, "x", 1, "ax", {1, 1}},         // the last cell replaced
      {"a", 10, 0, "x", 1, "x", {0, 0}},           // the only cell replaced
      {"abcdef", 10, 1, "X", 1, "aXdef", {1, 2}},  // a wide cell over two narrow ones
      {"ABC", 10, 0, "x", 1, "x_BC", {0, 1}},      // straddled wide cell: a filler space
      {"aBc", 10, 1, "x", 1, "ax_c", {1, 2}},
      {"abC", 4, 2, "x", 1, "abx_", {2, 3}},     // wide cell at the end of a full row
      {"abcd", 4, 2, "xyz", 1, "abxy", {2, 3}},  // what does not fit is dropped
      {"abcd", 4, 4, "x", 0, "abcd", {0, 0}},    // start at the capacity
      {"ab", 10, 4, "x", 1, "ab__x", {4, 4}},
      {"ab", 10, 0, "", 1, "ab", {0, 0}},
      {"a^b^c^", 10, 1, "x^", 1, "a^x^c^", {1, 1}},
      {"abcd", 10, 0, "XY", 1, "XY", {0, 3}},
      {"abcdef", 10, 2, "X", 1, "abXef", {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " overwrite " + c.cells + " at " + std::to_string(c.beg));
    row r(c.row, c.cap);
    std::vector<vt_char> cells = cells_of(c.cells);
    unsigned int n = static_cast<unsigned int>(cells.size());
    // The column count is derived from the cells here, so the two always agree; counts that
    // contradict the cells are covered by OverwriteWithHugeColumnCounts.
    EXPECT_EQ(vt_line_overwrite(r.get(), c.beg, cells.data(), n, vt_str_cols(cells.data(), n)),
              c.result);
    EXPECT_EQ(text_of(r.get()), c.expected);
    // An empty cell string is accepted with result 1 yet writes nothing, so the row must stay
    // unmarked.
    if (c.result && n) {
      EXPECT_EQ(vt_line_is_modified(r.get()), 2);
      EXPECT_EQ(r->beg_of_modified_col, c.mod.beg);
      EXPECT_EQ(r->end_of_modified_col, c.mod.end);
    } else {
      EXPECT_EQ(vt_line_is_modified(r.get()), 0);
    }
    free_cells(cells);
  }
}

// Steps build on one row whose cells start at columns 0, 1, 3 and 4, B taking columns 1 and 2.
// Flag 1 means marked for redrawing, 2 that the content changed; vt_line_set_updated clears both
// between groups, so each group sees only its own marks.
TEST(Line, ModifiedTracking) {
  row r("aBcd", 10);
  // A range whose start lies after its end is refused and leaves the row unmarked.
  EXPECT_EQ(vt_line_set_modified(r.get(), 5, 3), 0);
  EXPECT_EQ(vt_line_is_modified(r.get()), 0);

  EXPECT_EQ(vt_line_set_modified(r.get(), 2, 2), 1);
  EXPECT_EQ(vt_line_is_modified(r.get()), 1);
  EXPECT_EQ(r->beg_of_modified_col, 3);
  EXPECT_EQ(r->end_of_modified_col, 3);
  EXPECT_EQ(vt_line_get_beg_of_modified(r.get()), 2);
  EXPECT_EQ(vt_line_get_end_of_modified(r.get()), 2);
  EXPECT_EQ(vt_line_get_num_of_redrawn_chars(r.get(), 0), 1u);
  // With the last argument set, the count runs on to the last filled cell: cells 2 and 3, not just
  // the marked cell 2.
  EXPECT_EQ(vt_line_get_num_of_redrawn_chars(r.get(), 1), 2u);
  EXPECT_FALSE(vt_line_is_cleared_to_end(r.get()));

  // Cell 1 covers columns 1 to 2. The start moves down to 1, but the end stays at 3, since a new
  // mark never shrinks the old range.
  vt_line_set_modified(r.get(), 1, 1);  // the range grows
  EXPECT_EQ(r->beg_of_modified_col, 1);
  EXPECT_EQ(r->end_of_modified_col, 3);
  EXPECT_EQ(vt_line_get_beg_of_modified(r.get()), 1);
  // The end column becomes twice the capacity, 2 * 10 = 20, which no filled cell reaches. Turned
  // back into an index it still gives the last filled cell, 3.
  vt_line_set_modified(r.get(), 3, 99);  // past the filled cells: to the end of the row
  EXPECT_EQ(r->end_of_modified_col, 20);
  EXPECT_EQ(vt_line_get_end_of_modified(r.get()), 3);
  EXPECT_TRUE(vt_line_is_cleared_to_end(r.get()));
  EXPECT_EQ(vt_line_is_modified(r.get()), 1);  // marking never sets 2

  vt_line_set_updated(r.get());
  EXPECT_EQ(vt_line_is_modified(r.get()), 0);
  EXPECT_EQ(r->end_of_modified_col, 0);
  vt_line_set_modified_all(r.get());
  EXPECT_EQ(vt_line_is_modified(r.get()), 1);
  EXPECT_EQ(r->end_of_modified_col, 20);
  // The stronger flag is planted by hand to show that marking the whole row does not lower 2 to 1,
  // which would lose the record of a content change.
  r->is_modified = 2;
  vt_line_set_modified_all(r.get());
  EXPECT_EQ(vt_line_is_modified(r.get()), 2);

  vt_line_set_updated(r.get());
  // The size is already 0, so setting it again is no change and must not cause a redraw; the 2
  // that follows is one.
  vt_line_set_size_attr(r.get(), 0);
  EXPECT_EQ(vt_line_is_modified(r.get()), 0);
  vt_line_set_size_attr(r.get(), 2);
  EXPECT_EQ(vt_line_is_modified(r.get()), 1);

  vt_line_set_updated(r.get());
  // Cell 4 is just past the four filled cells, so there is nothing to reverse.
  EXPECT_EQ(vt_line_reverse_color(r.get(), 4), 0);
  EXPECT_EQ(vt_line_reverse_color(r.get(), 2), 1);
  EXPECT_EQ(r->beg_of_modified_col, 3);
  // The marks of the first reversal are cleared, as otherwise the second call could not be seen to
  // add none.
  vt_line_set_updated(r.get());
  EXPECT_EQ(vt_line_reverse_color(r.get(), 2), 1);  // already reversed: nothing marked
  EXPECT_EQ(vt_line_is_modified(r.get()), 0);
  EXPECT_EQ(vt_line_restore_color(r.get(), 2), 1);
  EXPECT_EQ(vt_line_is_modified(r.get()), 1);
}

// With flags 0 a position past the text is held at the last filled cell. With flags 2 it runs on,
// each missing cell counting as one column: "aBc" is 4 columns wide, so index 5 gives 4 + 2 = 6.
// Index 99 is first lowered to the last cell of the row, 9, giving 4 + 6 = 10.
TEST(Line, IndexConversion) {
  row r("aBc", 10);
  struct ToCol {
    int index, flags, col;
  } to_col[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 3},   {3, 0, 3},
                {3, 2, 4}, {5, 2, 6}, {99, 2, 10}, {99, 0, 3}};
  for (const ToCol& c : to_col) {
    EXPECT_EQ(vt_convert_char_index_to_col(r.get(), c.index, c.flags), c.col)
        << c.index << " flags " << c.flags;
  }
  // The rest is how far the column lies beyond the start of the cell found. Column 5 of "aBc" is 2
  // past the last cell, which starts at 3: flags 0 reports index 2, rest 2, while flags 2 moves
  // the rest into the index, giving 4, rest 0.
  struct ToIndex {
    const char* row;
    int col, flags, index, rest;
  } to_index[] = {
      {"aBc", 0, 0, 0, 0}, {"aBc", 1, 0, 1, 0}, {"aBc", 2, 0, 1, 1}, {"aBc", 3, 0, 2, 0},
      {"aBc", 5, 0, 2, 2}, {"aBc", 5, 2, 4, 0}, {"ab", 5, 0, 1, 4},  {"ab", 5, 2, 5, 0},
      {"", 3, 0, 0, 3},    {"", 3, 2, 3, 0},
  };
  for (const ToIndex& c : to_index) {
    row x(c.row, 10);
    // Starts at a value no case expects, so a call that never stores the rest fails.
    int rest = -1;
    EXPECT_EQ(vt_convert_col_to_char_index(x.get(), &rest, c.col, c.flags), c.index)
        << c.row << " col " << c.col;
    EXPECT_EQ(rest, c.rest) << c.row << " col " << c.col;
  }
  row empty("", 10);
  EXPECT_EQ(vt_convert_char_index_to_col(empty.get(), 4, 0), 0);
  EXPECT_EQ(vt_convert_char_index_to_col(empty.get(), 4, 2), 4);
}

TEST(Line, ColumnWalksAgreeWithCellWidthsOnRandomRows) {
  // Column sums and column-to-cell walks skip whole blocks of single-form
  // cells; rows mixing narrow, wide, zero-width and combining cells at
  // every offset must give what adding up vt_char_cols cell by cell gives,
  // with double-width cells counted as two columns or as one.
  const char pieces[] = {'a', 'b', 'A', 'B', '~', '_'};
  // The fixed seed makes every run build the same rows, so a failure can be repeated.
  uint32_t seed = 2024;
  // A linear congruential generator relying on unsigned wrap-around. The result is taken from the
  // upper bits because the low bits of such a generator repeat after short periods.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int multi_col = 1; multi_col >= 0; multi_col--) {
    vt_set_use_multi_col_char(multi_col);
    for (int round = 0; round < 400; round++) {
      std::string spec;
      // At most 39 cells, so even a row of wide cells, 78 columns, fits the capacity of 80. Length
      // 0 is possible and covers the empty row.
      int len = static_cast<int>(next(40));
      for (int i = 0; i < len; i++) {
        // Every fourth round draws from all six pieces; the others use just the first three,
        // narrow and wide letters, which leaves long runs without zero-width cells.
        spec += pieces[next(round % 4 == 0 ? 6 : 3)];  // some rows without zero-width cells
        // A combining mark joins the cell before it and adds none. Every third round has many (1
        // in 8), the others few (1 in 100), so that both short and long stretches of single-form
        // cells occur.
        if (next(round % 3 == 0 ? 8 : 100) == 0 && spec.back() != '~') spec += '^';
      }
      row r(spec, 80);
      const int n = r->num_of_filled_chars;
      // The reference widths come from one call per cell, independent of the block walks under
      // test. They follow the current multi-column setting, so they are read again for each row.
      std::vector<int> widths(n);
      for (int i = 0; i < n; i++) widths[i] = static_cast<int>(vt_char_cols(&r->chars[i]));
      std::string where = spec + (multi_col ? "" : " (one column each)");

      int sum = 0;
      // Runs to n inclusive so that the whole row is checked as a prefix too; the guard keeps the
      // sum from reading past the last width.
      for (int i = 0; i <= n; i++) {
        ASSERT_EQ(static_cast<int>(vt_str_cols(r->chars, i)), sum) << where << " prefix " << i;
        if (i < n) sum += widths[i];
      }
      ASSERT_EQ(static_cast<int>(vt_line_get_num_of_filled_cols(r.get())), sum) << where;

      // Goes one column beyond twice the capacity, the largest value a modified range takes.
      for (int col = 0; col <= 2 * 80 + 1; col++) {
        // Plain model of the walk. The loop leaves out the last cell, which takes whatever is
        // left: widths 1, 2, 1 and column 5 give cell 2, rest 2. A zero-width cell is never chosen
        // before the last, since 0 > left cannot hold; the walk moves on to the next cell.
        int expect = n > 0 ? n - 1 : 0, left = col;
        for (int i = 0; i + 1 < n; i++) {
          if (widths[i] > left) {
            expect = i;
            break;
          }
          left -= widths[i];
        }
        // False when the walk ended on the last cell or the row is empty; flags 2 then adds the
        // rest to the index. This holds inside a wide last cell too: for "A" counted as two
        // columns, column 1 gives index 1, rest 0.
        bool found = expect + 1 < n;
        int rest = -1;
        ASSERT_EQ(vt_convert_col_to_char_index(r.get(), &rest, col, 0), expect)
            << where << " col " << col;
        ASSERT_EQ(rest, left) << where << " col " << col;
        ASSERT_EQ(vt_convert_col_to_char_index(r.get(), &rest, col, 2),
                  found ? expect : expect + left)
            << where << " col " << col;
        ASSERT_EQ(rest, found ? left : 0) << where << " col " << col;
        // The range is planted directly, as the getters must turn any stored column into a cell
        // just as the flags 0 conversion does.
        r->beg_of_modified_col = static_cast<uint16_t>(col);
        r->end_of_modified_col = static_cast<uint16_t>(col);
        ASSERT_EQ(vt_line_get_beg_of_modified(r.get()), expect) << where << " col " << col;
        ASSERT_EQ(vt_line_get_end_of_modified(r.get()), expect) << where << " col " << col;
      }
    }
  }
  // The setting belongs to no single row, so it is put back for the tests that follow.
  vt_set_use_multi_col_char(1);
}

TEST(Line, ClearResetAndBoundaries) {
  {
    row r("abcd", 10);
    vt_line_set_continued_to_next(r.get(), 1);
    vt_line_set_size_attr(r.get(), 3);
    EXPECT_EQ(vt_line_clear(r.get(), 7), 0);
    EXPECT_EQ(text_of(r.get()), "abcd");
    // Clearing from a filled cell leaves one space there, hence "ab_" and not "ab". It also drops
    // the continuation and the size, which the refused call at index 7 leaves alone.
    EXPECT_EQ(vt_line_clear(r.get(), 2), 1);
    EXPECT_EQ(text_of(r.get()), "ab_");
    EXPECT_FALSE(vt_line_is_continued_to_next(r.get()));
    EXPECT_EQ(r->size_attr, 0);
    EXPECT_EQ(vt_line_is_modified(r.get()), 2);
  }
  {
    row r("", 10);
    vt_line_set_size_attr(r.get(), 3);
    // Setting the size has marked the row; without this the check after the reset could not tell
    // who marked it.
    vt_line_set_updated(r.get());
    vt_line_reset(r.get());
    EXPECT_EQ(r->size_attr, 3);  // an empty row is left as it is
    EXPECT_EQ(vt_line_is_modified(r.get()), 0);
    row s("ab", 10);
    vt_line_set_size_attr(s.get(), 3);
    vt_line_reset(s.get());
    EXPECT_EQ(s->size_attr, 0);
    EXPECT_TRUE(vt_line_is_empty(s.get()));
    EXPECT_EQ(vt_line_is_modified(s.get()), 2);
  }
  {
    // The rest of the row is filled with as many whole cells as fit: from cell 1 of 6 columns, 5
    // remain, which hold five x but only two W, the odd column staying empty.
    struct Case {
      const char* row;
      int index;
      const char* ch;
      int result;
      const char* expected;
    } cases[] = {
        {"abcd", 1, "x", 1, "axxxxx"},
        {"abcd", 1, "W", 1, "aWW"},
        {"abcdef", 6, "x", 1, "abcdef"},  // nothing fits
        {"ab", 9, "x", 0, "ab"},
    };
    for (const Case& c : cases) {
      row r(c.row, 6);
      vt_line_set_continued_to_next(r.get(), 1);
      std::vector<vt_char> ch = cells_of(c.ch);
      EXPECT_EQ(vt_line_clear_with(r.get(), c.index, &ch[0]), c.result) << c.row;
      EXPECT_EQ(text_of(r.get()), c.expected) << c.row;
      // Holds for the refused start as well: the continuation is dropped even when the call
      // returns 0.
      EXPECT_FALSE(vt_line_is_continued_to_next(r.get()));
      free_cells(ch);
    }
  }
  {
    row r("ab", 4);
    EXPECT_EQ(vt_line_assure_boundary(r.get(), 1), 1);
    EXPECT_EQ(vt_line_break_boundary(r.get(), 5), 2u);  // lowered to the capacity
    EXPECT_EQ(text_of(r.get()), "ab__");
    EXPECT_EQ(vt_line_break_boundary(r.get(), 1), 0u);
    EXPECT_EQ(vt_line_assure_boundary(r.get(), 3), 1);
    EXPECT_EQ(vt_line_assure_boundary(r.get(), 4), 0);  // past the capacity
    EXPECT_EQ(vt_line_is_modified(r.get()), 0);         // plain rows are not marked
    EXPECT_EQ(vt_line_get_num_of_filled_chars_except_spaces_with_func(r.get(), vt_char_code_equal),
              2u);
    // The trailing spaces of a continued row belong to text that goes on in the next row, so they
    // now count: 4 cells instead of 2.
    vt_line_set_continued_to_next(r.get(), 1);
    EXPECT_EQ(vt_line_get_num_of_filled_chars_except_spaces_with_func(r.get(), vt_char_code_equal),
              4u);
    row s("___", 4);
    EXPECT_EQ(vt_line_get_num_of_filled_chars_except_spaces_with_func(s.get(), vt_char_code_equal),
              0u);
  }
  {
    // The limit is the number of filled cells, 3, not the capacity of 4.
    row r("abc", 4);
    EXPECT_NE(vt_char_at(r.get(), 2), nullptr);
    EXPECT_EQ(vt_char_at(r.get(), 3), nullptr);
    EXPECT_EQ(vt_char_at(r.get(), -1), nullptr);
    EXPECT_EQ(vt_line_end_char_index(r.get()), 2);
    EXPECT_EQ(vt_line_get_num_of_filled_cols(r.get()), 3u);
  }
}

// A size past the room left (a host passing a negative difference) is
// lowered to the room left, however large; it never wraps around.
TEST(Line, BreakBoundaryWithHugeSizes) {
  // Adding first and comparing afterwards would wrap: 3 + 0xFFFFFFFE is 1 in 32 bits and would
  // look as if it fitted. 0x10000 covers narrowing, as its low 16 bits are zero. In each case the
  // room left, 6 - 3 = 3, is the limit.
  struct Case {
    const char* row;
    unsigned int size;
    unsigned int appended;
    const char* expected;
  } cases[] = {
      {"abc", 0xFFFFFFFFu, 3, "abc___"},
      {"abc", 0xFFFFFFFFu - 2, 3, "abc___"},  // n + size is exactly 2^32
      {"abc", 0xFFFFFFFDu + 1, 3, "abc___"},
      {"abc", 0x80000000u, 3, "abc___"},
      {"abc", 0x10000u, 3, "abc___"},
      {"", 0xFFFFFFFFu, 6, "______"},
      {"abcdef", 0xFFFFFFFFu, 0, "abcdef"},
      {"abc", 2, 2, "abc__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " + " + std::to_string(c.size));
    row r(c.row, 6);
    EXPECT_EQ(vt_line_break_boundary(r.get(), c.size), c.appended);
    EXPECT_EQ(text_of(r.get()), c.expected);
    EXPECT_LE(r.get()->num_of_filled_chars, r.get()->num_of_chars);
  }
  // A negative index turned into an unsigned count by the host.
  row r("ab", 4);
  EXPECT_EQ(vt_line_break_boundary(r.get(), static_cast<unsigned int>(-1)), 2u);
  EXPECT_EQ(text_of(r.get()), "ab__");
}

// A column count past the row's width, however large, covers the rest of
// the row when overwriting (and does not overflow).
TEST(Line, OverwriteWithHugeColumnCounts) {
  // The two cells really take 2 columns; the count decides how much old text goes. From cell 2 of
  // 6 there are 4 columns left, so any count of 4 or more removes "cdef", while 2 keeps "ef".
  struct Case {
    unsigned int cols;
    const char* expected;
  } cases[] = {
      {0xFFFFFFFFu, "abxy"}, {0x7FFFFFFFu, "abxy"}, {0x80000000u, "abxy"},
      {100, "abxy"},         {6, "abxy"},           {2, "abxyef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    row r("abcdef", 6);
    std::vector<vt_char> cells = cells_of("xy");
    EXPECT_EQ(vt_line_overwrite(r.get(), 2, cells.data(), 2, c.cols), 1);
    EXPECT_EQ(text_of(r.get()), c.expected);
    free_cells(cells);
  }
}

// A row of no cells: every edit is a no-op and nothing is read or written.
TEST(Line, ZeroSizeRow) {
  vt_line l;
  ASSERT_EQ(vt_line_init(&l, 0), 1);
  std::vector<vt_char> ch = cells_of("x");
  EXPECT_EQ(vt_line_fill(&l, &ch[0], 0, 3), 0);
  EXPECT_EQ(vt_line_overwrite(&l, 0, ch.data(), 1, 1), 0);
  EXPECT_EQ(vt_line_break_boundary(&l, 3), 0u);
  EXPECT_EQ(vt_line_assure_boundary(&l, 0), 0);
  EXPECT_EQ(vt_line_clear(&l, 0), 0);
  // Unlike the other edits this one reports success, as there is simply nothing to fill.
  EXPECT_EQ(vt_line_clear_with(&l, 0, &ch[0]), 1);
  EXPECT_EQ(vt_convert_char_index_to_col(&l, 3, 2), 0);
  EXPECT_EQ(vt_line_get_beg_of_modified(&l), 0);
  EXPECT_EQ(vt_line_get_num_of_redrawn_chars(&l, 1), 0u);
  vt_line_set_modified_all(&l);
  EXPECT_EQ(l.end_of_modified_col, 0);
  EXPECT_EQ(l.num_of_filled_chars, 0);
  free_cells(ch);
  vt_line_final(&l);
}

TEST(Str, OverlappingCopyAndCompare) {
  // The copy direction has to depend on the overlap. Moving cells 0 to 2 up by one front to back
  // would overwrite b before it was read and repeat a; moving them down needs the opposite order.
  struct Case {
    int dst, src;
    unsigned int len;
    const char* expected;
  } cases[] = {{1, 0, 3, "aab^c"}, {0, 1, 3, "b^cdd"}};
  for (const Case& c : cases) {
    std::vector<vt_char> cells = cells_of("ab^cd");
    EXPECT_EQ(vt_str_copy(&cells[c.dst], &cells[c.src], c.len), 1);
    EXPECT_EQ(text_of(cells.data(), 4), c.expected);
    free_cells(cells);  // each chain freed once: the copies are deep
  }
  std::vector<vt_char> a = cells_of("ab^c");
  std::vector<vt_char> b = cells_of("ab^c");
  // Copying a string onto itself or copying no cells returns 0, meaning nothing was done.
  EXPECT_EQ(vt_str_copy(a.data(), a.data(), 3), 0);
  EXPECT_EQ(vt_str_copy(a.data(), b.data(), 0), 0);
  // This comparison looks into the combining chains, while vt_str_equal tells apart chains stored
  // in different places even with the same content. A cell without a chain, such as the first, is
  // equal under both.
  EXPECT_TRUE(vt_str_bytes_equal(a.data(), b.data(), 3));
  EXPECT_FALSE(vt_str_equal(a.data(), b.data(), 3));  // distinct chains
  EXPECT_TRUE(vt_str_equal(a.data(), b.data(), 1));
  EXPECT_EQ(vt_str_cols(a.data(), 3), 3u);
  vt_char_set_code(&b[2], 'z');
  EXPECT_FALSE(vt_str_bytes_equal(a.data(), b.data(), 3));
  free_cells(a);
  free_cells(b);

  vt_char* s = vt_str_new(4);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(vt_char_is_null(&s[3]));
  // Gives one cell a chain, so the delete has more to release than the array itself.
  vt_char_combine(&s[1], 0x301, ISO10646_UCS4, 0, 1, 0, 0, 0, 0, 0, 0, 0);
  vt_str_delete(s, 4);
  EXPECT_EQ(__vt_str_init(nullptr, 3), nullptr);
  // This array did not come from vt_str_new, so it is finalised, which releases what its cells
  // hold, and not deleted.
  vt_char* t = vt_str_alloca(3);
  EXPECT_TRUE(vt_char_is_null(&t[2]));
  vt_str_final(t, 3);
}

TEST(Line, CopyCloneSwapShare) {
  row src("aB^cd", 10);
  vt_line_set_modified(src.get(), 0, 99);
  vt_line_set_continued_to_next(src.get(), 1);
  src->size_attr = 2;

  // The target of a copy must be initialised first and keeps its own capacity, whereas a clone
  // sets up its target with the capacity asked for.
  vt_line small;
  vt_line_init(&small, 3);
  EXPECT_EQ(vt_line_copy(&small, src.get()), 1);
  EXPECT_EQ(text_of(&small), "aB^c");  // cut to the capacity
  // The source range ran to column 20; in the copy it is cut to the last column of the three cells
  // kept, a at 0, B at 1 and 2, c at 3.
  EXPECT_EQ(small.end_of_modified_col, 3);
  EXPECT_EQ(small.is_modified, 1);
  EXPECT_EQ(small.is_continued_to_next, 1);
  EXPECT_EQ(small.size_attr, 2);

  vt_line clone;
  EXPECT_EQ(vt_line_clone(&clone, src.get(), 20), 1);
  EXPECT_EQ(text_of(&clone), "aB^cd");
  // Each row owns its chains; sharing one would free it twice when both rows are finalised.
  EXPECT_NE(clone.chars[1].multi_ch, src->chars[1].multi_ch);
  EXPECT_EQ(clone.num_of_chars, 20);

  // The swap exchanges the cell arrays together with their capacities, so small now owns the 20
  // cells and clone the 3.
  vt_line_swap(&small, &clone);
  EXPECT_EQ(text_of(&small), "aB^cd");
  EXPECT_EQ(small.num_of_chars, 20);
  EXPECT_EQ(clone.num_of_chars, 3);

  vt_line shared;
  vt_line_share(&shared, &small);
  EXPECT_EQ(shared.chars, small.chars);
  vt_line_final(&small);  // only one of a shared pair is finalised
  vt_line_final(&clone);
}

}  // namespace

// The screen ring: rows, scrolling both ways and resizing with slide.
#include <cellcore/vt_model.h>
#include <gtest/gtest.h>

#include <string>

#include "row_notation.h"

using namespace cellcore_test;

namespace {

// Writes one letter per row: row r holds letters[r] ('.' leaves it empty).
void fill_rows(vt_model* m, const std::string& letters) {
  for (size_t r = 0; r < letters.size(); r++) {
    // A skipped row is never written, so it stays as empty as it was before the call.
    if (letters[r] == '.') continue;
    std::vector<vt_char> c = cells_of(std::string(1, letters[r]));
    vt_line_overwrite(vt_model_get_line(m, static_cast<int>(r)), 0, c.data(), 1, 1);
    free_cells(c);
  }
}

std::string rows_of(vt_model* m) {
  std::string s;
  // Rows are read through vt_model_get_line, so the string follows the ring's current order and
  // not the storage order of m->lines.
  for (int r = 0; r < m->num_of_rows; r++) {
    vt_line* l = vt_model_get_line(m, r);
    s += vt_line_is_empty(l) ? "." : text_of(l);
  }
  return s;
}

TEST(Model, InitAndRows) {
  vt_model m;
  EXPECT_EQ(vt_model_init(&m, 0, 5), 0);
  vt_model_final(&m);
  EXPECT_EQ(vt_model_init(&m, 10, 0), 0);
  vt_model_final(&m);
  ASSERT_EQ(vt_model_init(&m, 10, 5), 1);
  EXPECT_EQ(vt_model_end_row(&m), 4);
  EXPECT_EQ(vt_model_get_line(&m, -1), nullptr);
  EXPECT_EQ(vt_model_get_line(&m, 5), nullptr);
  EXPECT_EQ(vt_model_get_line(&m, 0)->num_of_chars, 10);
  EXPECT_EQ(vt_model_get_num_of_filled_rows(&m), 0u);
  fill_rows(&m, "...d.");
  // The count runs up to the last filled row: 'd' sits in row 3, so the three empty rows above it
  // count too and the result is 4.
  EXPECT_EQ(vt_model_get_num_of_filled_rows(&m), 4u);
  vt_model_reset(&m);
  EXPECT_EQ(vt_model_get_num_of_filled_rows(&m), 0u);
  EXPECT_EQ(vt_line_is_modified(vt_model_get_line(&m, 3)), 0);
  vt_model_final(&m);
}

TEST(Model, Scrolling) {
  struct Case {
    bool up;
    unsigned int size;
    const char* expected;
  } steps[] = {
      {true, 2, "cdeab"},  {false, 2, "abcde"}, {true, 7, "abcde"},  // a full rotation
      {false, 1, "eabcd"}, {true, 4, "deabc"},  {false, 99, "deabc"},
  };
  vt_model m;
  ASSERT_EQ(vt_model_init(&m, 4, 5), 1);
  fill_rows(&m, "abcde");
  // All steps act on one model, so each expected string builds on the previous one: "eabcd"
  // scrolled up by 4 gives "deabc". A size above the row count is not taken modulo 5: up 7 would
  // then give "cdeab", but the order is expected to stay.
  for (const Case& s : steps) {
    (s.up ? vt_model_scroll_upward : vt_model_scroll_downward)(&m, s.size);
    EXPECT_EQ(rows_of(&m), s.expected) << (s.up ? "up " : "down ") << s.size;
    EXPECT_LT(m.beg_row, 5u);
  }
  vt_model_final(&m);
}

TEST(Model, Resize) {
  struct Case {
    unsigned int cols, rows;
    int result;
    unsigned int slide;
    const char* expected;
  } cases[] = {
      {4, 2, 1, 2, "cd"},                               // top rows dropped
      {4, 8, 1, 0, "abcd...."},                         // rows added
      {4, 5, 0, 99, "abcd."},                           // same size
      {0, 5, 0, 99, "abcd."},   {1, 5, 1, 0, "abcd."},  // narrower rows keep what fits
  };
  for (const Case& c : cases) {
    vt_model m;
    ASSERT_EQ(vt_model_init(&m, 4, 5), 1);
    fill_rows(&m, "abcd.");
    vt_model_scroll_upward(&m, 0);
    // 99 is a marker: if it is still there after the call, resize left slide alone, as expected
    // for the cases with result 0. When 4 filled rows are cut to 2, slide becomes 2.
    unsigned int slide = 99;
    EXPECT_EQ(vt_model_resize(&m, &slide, c.cols, c.rows), c.result);
    EXPECT_EQ(slide, c.slide);
    EXPECT_EQ(rows_of(&m), c.expected);
    if (c.result) {
      EXPECT_EQ(m.beg_row, 0u);
      EXPECT_EQ(m.num_of_cols, c.cols);
      for (int r = 0; r < m.num_of_rows; r++) {
        EXPECT_EQ(vt_model_get_line(&m, r)->num_of_chars, c.cols);
        EXPECT_NE(vt_line_is_modified(vt_model_get_line(&m, r)), 0);
      }
    }
    vt_model_final(&m);
  }

  // A rotated ring is re-based so that row 0 is stored first.
  vt_model m;
  ASSERT_EQ(vt_model_init(&m, 4, 3), 1);
  fill_rows(&m, "abc");
  vt_model_scroll_upward(&m, 1);  // rows: b c a
  EXPECT_EQ(vt_model_resize(&m, nullptr, 6, 3), 1);
  // Reads the storage directly, because rows_of gives the same text whether the ring is still
  // rotated or not.
  EXPECT_EQ(text_of(&m.lines[0]), "b");
  EXPECT_EQ(rows_of(&m), "bca");
  vt_model_final(&m);

  vt_model empty;
  ASSERT_EQ(vt_model_init(&empty, 4, 3), 1);
  EXPECT_EQ(vt_model_resize(&empty, nullptr, 8, 8), 0);  // no filled row
  EXPECT_EQ(empty.num_of_cols, 4);
  vt_model_final(&empty);
}

}  // namespace

// Allocation failures: this program replaces the C allocator so that the
// n-th allocation from now fails, and checks that every cell, row and
// screen stays valid and unchanged as documented. (Built without the
// sanitizers, which own the allocator.)
#include <cellcore/vt_model.h>
#include <cellcore/vt_ot_layout.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "row_notation.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
int allocations_until_failure = -1;  // -1: never fail

bool fail_now() {
  if (allocations_until_failure < 0) return false;
  if (allocations_until_failure == 0) {
    allocations_until_failure = -1;
    return true;
  }
  allocations_until_failure--;
  return false;
}
}  // namespace

extern "C" void* malloc(size_t n) { return fail_now() ? nullptr : __libc_malloc(n); }
extern "C" void* calloc(size_t n, size_t s) { return fail_now() ? nullptr : __libc_calloc(n, s); }
extern "C" void* realloc(void* p, size_t n) { return fail_now() ? nullptr : __libc_realloc(p, n); }

using namespace cellcore_test;

namespace {

// The next allocation (after `skip` successful ones) fails.
void fail_allocation(int skip = 0) { allocations_until_failure = skip; }

TEST(AllocationFailure, Cells) {
  std::vector<vt_char> c = cells_of("a^^");
  vt_char dst;
  vt_char_init(&dst);
  fail_allocation();
  EXPECT_EQ(vt_char_copy(&dst, &c[0]), 0);
  // dst holds the base character alone, in the single form.
  EXPECT_NE(dst.ch.attr & 1u, 0u);
  EXPECT_EQ(vt_char_code(&dst), static_cast<uint32_t>('a'));
  unsigned int n;
  EXPECT_EQ(vt_get_combining_chars(&dst, &n), nullptr);
  EXPECT_EQ(text_of(c.data(), 1), "a^^");

  fail_allocation();
  EXPECT_EQ(vt_char_combine(&c[0], 0x302, ISO10646_UCS4, 0, 1, 0, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(text_of(c.data(), 1), "a^^");
  fail_allocation();
  EXPECT_EQ(vt_char_combine(&dst, 0x302, ISO10646_UCS4, 0, 1, 0, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_NE(dst.ch.attr & 1u, 0u);  // still single

  // A row copy with a failed cell copy is not reported, and stays valid.
  vt_line src, copy;
  make_row(&src, "ab^c", 4);
  vt_line_init(&copy, 4);
  fail_allocation();
  EXPECT_EQ(vt_line_copy(&copy, &src), 1);
  EXPECT_EQ(text_of(&copy), "abc");
  vt_line_final(&copy);
  vt_line_final(&src);

  testing::internal::CaptureStderr();
  fail_allocation();
  EXPECT_EQ(vt_char_get_unicode_area_font(0x10FF00, 0x10FFFF), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No more unicode areas.\n"),
            std::string::npos);

  vt_char_final(&dst);
  free_cells(c);
}

TEST(AllocationFailure, RowsAndScreens) {
  vt_line l;
  l.num_of_chars = 7;
  fail_allocation();
  EXPECT_EQ(vt_line_init(&l, 10), 0);
  EXPECT_EQ(l.chars, nullptr);
  EXPECT_EQ(l.num_of_chars, 0);
  std::vector<vt_char> x = cells_of("x");
  EXPECT_EQ(vt_line_fill(&l, &x[0], 0, 3), 0);
  EXPECT_EQ(vt_line_overwrite(&l, 0, x.data(), 1, 1), 0);
  EXPECT_EQ(vt_line_break_boundary(&l, 2), 0u);
  vt_line_final(&l);

  fail_allocation();
  EXPECT_EQ(vt_str_new(4), nullptr);

  vt_model m;
  fail_allocation(3);  // the array and two rows succeed, the third row fails
  EXPECT_EQ(vt_model_init(&m, 8, 5), 0);
  vt_model_final(&m);  // releases the two rows

  ASSERT_EQ(vt_model_init(&m, 8, 5), 1);
  vt_line_overwrite(vt_model_get_line(&m, 0), 0, x.data(), 1, 1);
  fail_allocation();
  EXPECT_EQ(vt_model_resize(&m, nullptr, 10, 6), 0);
  EXPECT_EQ(m.num_of_cols, 8);
  EXPECT_EQ(text_of(vt_model_get_line(&m, 0)), "x");
  // A row that cannot be allocated while resizing has no cells.
  fail_allocation(1);
  EXPECT_EQ(vt_model_resize(&m, nullptr, 10, 3), 1);
  EXPECT_EQ(vt_model_get_line(&m, 0)->num_of_chars, 0);
  EXPECT_EQ(vt_line_fill(vt_model_get_line(&m, 0), &x[0], 0, 1), 0);
  EXPECT_EQ(vt_model_get_line(&m, 1)->num_of_chars, 10);
  vt_model_final(&m);
  free_cells(x);
}

uint32_t one_per_code(void*, uint32_t*, uint32_t, int8_t*, uint8_t*, uint32_t* cmapped,
                      const uint32_t* src, uint32_t src_len, const char*, const char*) {
  return src_len;
}
void* a_font(void* term, vt_font_t) { return term; }

TEST(AllocationFailure, OpenTypeStateAndSettings) {
  int term = 0;
  vt_ot_layout_set_shape_func(one_per_code, a_font);
  vt_ot_layout_state* st = vt_ot_layout_new();
  st->term = &term;
  std::vector<vt_char> cells = cells_of("abc");
  ASSERT_EQ(vt_ot_layout(st, cells.data(), 3), 1);
  EXPECT_EQ(st->size, 3);
  std::vector<vt_char> more = cells_of("abcd");
  fail_allocation();
  EXPECT_EQ(vt_ot_layout(st, more.data(), 4), 0);
  EXPECT_EQ(st->size, 3);  // positions kept

  vt_ot_layout_state* dst = vt_ot_layout_new();
  fail_allocation();
  EXPECT_EQ(vt_ot_layout_copy(dst, st, 0), 0);
  EXPECT_EQ(dst->size, 0);
  vt_ot_layout_delete(dst);
  fail_allocation();
  EXPECT_EQ(vt_ot_layout_new(), nullptr);

  fail_allocation();
  vt_set_ot_layout_attr("arab", VT_OT_LAYOUT_SCRIPT);  // falls back to the default
  vt_set_ot_layout_attr(nullptr, VT_OT_LAYOUT_SCRIPT);

  vt_ot_layout_delete(st);
  vt_ot_layout_set_shape_func(nullptr, nullptr);
  free_cells(cells);
  free_cells(more);
}

}  // namespace

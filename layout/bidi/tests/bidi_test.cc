// layout_bidi driven through the core: the drawing cycle on real rows, index
// conversion, the cursor's meeting position, copies, state handling and the
// host's Arabic shaping slots.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "row_helpers.h"

namespace {

using layout_bidi::RTL_BASE;
using layout_bidi::RTL_TEXT;

struct order_case {
  const char* name;
  std::vector<uint32_t> codes;
  int mode;
  const char* separators;
  std::vector<int> order;  // expected visual positions; empty: none in effect
  int rtl_state;
};

const uint32_t kSeen = 0x0633, kLam = 0x0644, kAlef = 0x0627, kMeem = 0x0645;
const uint32_t kBeh = 0x0628;

std::vector<uint32_t> cat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class VisualOrder : public ::testing::TestWithParam<order_case> {};

TEST_P(VisualOrder, RenderComputesOrderAndDrawingCycleRestoresRow) {
  const auto& c = GetParam();
  test_row row(c.codes, true);
  EXPECT_EQ(vt_line_ctl_render(row.line(), c.mode, c.separators, nullptr), 1);
  ASSERT_EQ(row.line()->layout_type, VT_LINE_BIDI);
  EXPECT_EQ(row.order(), c.order);
  EXPECT_EQ(row.state()->rtl_state, c.rtl_state);
  EXPECT_EQ(vt_line_is_rtl(row.line()), (c.rtl_state & RTL_BASE) ? 1 : 0);

  // Visual order puts logical cell i at its visual position.
  vt_line_ctl_visual(row.line());
  std::vector<int> tags = row.tags();
  for (size_t i = 0; i < c.order.size(); i++) {
    EXPECT_EQ(tags[c.order[i]], static_cast<int>(i)) << "logical cell " << i;
  }
  EXPECT_EQ(vt_line_ctl_logical(row.line()), c.order.empty() ? 0 : 1);
  EXPECT_TRUE(row.is_logical_original());
}

const order_case kOrderCases[] = {
    {"latin_auto_needs_no_order", hebrew_row("abc"), 0, nullptr, {}, 0},
    {"latin_forced_rtl_keeps_letters",
     hebrew_row("abc"),
     2,
     nullptr,
     {0, 1, 2},
     RTL_TEXT | RTL_BASE},
    {"hebrew_reversed", hebrew_row("ABC"), 0, nullptr, {2, 1, 0}, RTL_TEXT | RTL_BASE},
    {"hebrew_in_ltr_mode", hebrew_row("ab AB"), 1, nullptr, {0, 1, 2, 4, 3}, RTL_TEXT},
    {"arabic_with_digits",
     cat({kSeen, kLam, kAlef, kMeem}, hebrew_row(" 123")),
     0,
     nullptr,
     {7, 6, 5, 4, 3, 0, 1, 2},
     RTL_TEXT | RTL_BASE},
    {"arabic_digits_inside_latin",
     cat(hebrew_row("id "), {kSeen, kAlef, ' ', '4', '2'}),
     0,
     nullptr,
     {0, 1, 2, 7, 6, 5, 3, 4},
     RTL_TEXT},
    // The first segment fixes a left-to-right base; the Hebrew segment is
    // reversed and its trailing space stays at its right end.
    {"separator_ltr_base_trailing_space",
     hebrew_row("ab|AB "),
     0,
     "|",
     {0, 1, 2, 4, 3, 5},
     RTL_TEXT},
    // Each segment reversed, the separator between them, the first on the right.
    {"separator_rtl_segments", hebrew_row("AB|CD"), 0, "|", {4, 3, 2, 1, 0}, RTL_TEXT | RTL_BASE},
    // A left-to-right segment in a right-to-left row: its trailing spaces
    // go to the far left.
    {"separator_ltr_segment_in_rtl_row",
     hebrew_row("AB|cd  "),
     0,
     "|",
     {6, 5, 4, 2, 3, 1, 0},
     RTL_TEXT | RTL_BASE},
    {"separator_not_listed_is_plain",
     hebrew_row("AB|CD"),
     0,
     ":",
     {4, 3, 2, 1, 0},
     RTL_TEXT | RTL_BASE},
    {"latin_before_separator_is_kept", hebrew_row("ab:CD"), 0, ":", {0, 1, 2, 4, 3}, RTL_TEXT},
    // Box drawing breaks the row into left-to-right ordered segments even
    // in right-to-left mode.
    {"box_drawing_forces_ltr_order",
     {0x05D0, 0x05D1, 0x2502, 0x05D2, 0x05D3},
     2,
     nullptr,
     {1, 0, 2, 4, 3},
     RTL_TEXT},
    {"box_drawing_between_latin_words",
     {'a', 0x2500, 0x05D0, 0x05D1, 0x2588},
     0,
     nullptr,
     {0, 1, 3, 2, 4},
     RTL_TEXT},
};

INSTANTIATE_TEST_SUITE_P(Rows, VisualOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisualOrder, DecLineDrawingCellBreaksLikeBoxDrawing) {
  std::vector<vt_char> cells(5);
  const uint32_t codes[] = {0x05D0, 0x05D1, 'x', 0x05D2, 0x05D3};
  for (int i = 0; i < 5; i++) set_cell(&cells[i], codes[i], i == 2 ? DEC_SPECIAL : ISO10646_UCS4);
  test_row row(cells);
  EXPECT_EQ(vt_line_ctl_render(row.line(), 2, nullptr, nullptr), 1);
  EXPECT_EQ(row.order(), (std::vector<int>{1, 0, 2, 4, 3}));
  EXPECT_EQ(vt_line_is_rtl(row.line()), 0);
}

TEST(VisualOrder, OtherCharsetsCountAsSpaces) {
  // A JIS X 0208 cell between Hebrew letters is a neutral: it joins the
  // reversed run and, not being a code point, is never mirrored.
  std::vector<vt_char> cells(3);
  set_cell(&cells[0], 0x05D0, ISO10646_UCS4);
  set_cell(&cells[1], 0x2264, JISX0208_1983);
  set_cell(&cells[2], 0x05D1, ISO10646_UCS4);
  test_row row(cells);
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  EXPECT_EQ(row.order(), (std::vector<int>{2, 1, 0}));
  vt_line_ctl_visual(row.line());
  EXPECT_EQ(row.codes(), (std::vector<uint32_t>{0x05D1, 0x2264, 0x05D0}));
  vt_line_ctl_logical(row.line());
}

TEST(VisualOrder, IsciiCellMakesRenderAskForIndicLayout) {
  std::vector<vt_char> cells(2);
  set_cell(&cells[0], 'a', US_ASCII);
  set_cell(&cells[1], 0xA4, ISCII_HINDI);
  test_row row(cells);
  auto sw = bidi_slot<vt_bidi_switch_func_t>(VT_BIDI_SWITCH);
  auto render = bidi_slot<vt_bidi_render_func_t>(VT_BIDI_RENDER);
  ASSERT_TRUE(sw && render);
  ASSERT_EQ(sw(row.line(), 1), 1);
  EXPECT_EQ(render(row.line(), 0, nullptr), -2);
  EXPECT_EQ(render(row.line(), 2, nullptr), -2);
}

TEST(VisualOrder, PlainAsciiRowStaysBidirectionalWithEmptyState) {
  test_row row(hebrew_row("hello, world"));
  std::vector<uint32_t> before = row.codes();
  EXPECT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(row.line()->layout_type, VT_LINE_BIDI);
  EXPECT_EQ(row.state()->size, 0);
  EXPECT_EQ(vt_line_ctl_visual(row.line()), 1);
  EXPECT_EQ(row.codes(), before);
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), 3, nullptr), 3);
  // The plug-in itself answers -1 (no right-to-left text); the core keeps
  // the row bidirectional with the empty state.
  auto render = bidi_slot<vt_bidi_render_func_t>(VT_BIDI_RENDER);
  row.line()->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  EXPECT_EQ(render(row.line(), 0, nullptr), -1);
  EXPECT_EQ(row.state()->size, 0);
}

TEST(VisualOrder, WideRowBeyondStackScratch) {
  // 700 cells: Latin words and a long Hebrew run, laid out on heap scratch.
  std::vector<uint32_t> codes;
  for (int i = 0; i < 300; i++) codes.push_back('a' + i % 26);
  for (int i = 0; i < 400; i++) codes.push_back(i % 50 == 25 ? '(' : 0x05D0 + i % 27);
  test_row row(codes, false);
  ASSERT_EQ(vt_line_ctl_render(row.line(), 1, nullptr, nullptr), 1);
  std::vector<int> expect;
  for (int i = 0; i < 300; i++) expect.push_back(i);
  for (int i = 300; i < 700; i++) expect.push_back(999 - i);
  EXPECT_EQ(row.order(), expect);
  vt_line_ctl_visual(row.line());
  EXPECT_EQ(vt_char_code(vt_char_at(row.line(), 999 - 325)), static_cast<uint32_t>(')'));
  vt_line_ctl_logical(row.line());
  EXPECT_EQ(row.codes(), codes);
}

TEST(VisualOrder, UnicodeAreaAndCombiningCellsAreReadThroughTheCore) {
  // Cells of a registered Unicode area and cells with combining marks are
  // not plain single cells; their charset and code still decide the order,
  // and their combining marks travel with them.
  ASSERT_GT(vt_char_get_unicode_area_font(0x05D0, 0x05D1), 0);
  std::vector<vt_char> cells(4);
  set_cell(&cells[0], 'x', US_ASCII);
  set_cell(&cells[1], 0x05D0, ISO10646_UCS4);
  set_cell(&cells[2], 0x05D1, ISO10646_UCS4);
  set_cell(&cells[3], 0x05D2, ISO10646_UCS4);
  vt_char_combine(&cells[3], 0x05B8, ISO10646_UCS4, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
  test_row row(cells);
  ASSERT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(row.order(), (std::vector<int>{0, 3, 2, 1}));
  vt_line_ctl_visual(row.line());
  unsigned n = 0;
  vt_char* comb = vt_get_combining_chars(vt_char_at(row.line(), 1), &n);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(vt_char_code(comb), 0x05B8u);
  EXPECT_EQ(vt_char_code(vt_char_at(row.line(), 1)), 0x05D2u);
  vt_line_ctl_logical(row.line());
  EXPECT_EQ(row.codes(), (std::vector<uint32_t>{'x', 0x05D0, 0x05D1, 0x05D2}));
}

TEST(VisualOrder, RandomRowsGiveAPermutationAndComeBack) {
  // Rows mixing every kind of cell the layout treats differently: letters of
  // both directions, spaces (trailing ones move), separators, box drawing,
  // brackets, digits, explicit embeddings and wide spaces.
  const uint32_t alphabet[] = {'a',    'b',    ' ',    ' ',    '(',    ')',
                               '1',    '|',    0x05D0, 0x05D1, 0x0627, 0x0661,
                               0x2502, 0x2003, 0x202E, 0x202C, 0x200F};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 3000; round++) {
    std::vector<uint32_t> codes(1 + next(30));
    for (auto& c : codes) c = alphabet[next(std::size(alphabet))];
    int mode = next(3);
    const char* seps = next(2) ? "|" : nullptr;
    test_row row(codes, true);
    ASSERT_EQ(vt_line_ctl_render(row.line(), mode, seps, nullptr), 1);
    std::vector<int> order = row.order();
    std::string where = "round " + std::to_string(round);
    if (!order.empty()) {
      ASSERT_EQ(order.size(), codes.size()) << where;
      std::vector<bool> seen(order.size());
      for (int p : order) {
        ASSERT_TRUE(p >= 0 && p < static_cast<int>(order.size()) && !seen[p]) << where;
        seen[p] = true;
      }
      for (size_t i = 0; i < order.size(); i++) {
        ASSERT_EQ(vt_line_convert_visual_char_index_to_logical(row.line(), order[i]),
                  static_cast<int>(i))
            << where;
      }
    }
    vt_line_ctl_visual(row.line());
    std::vector<int> tags = row.tags();
    for (size_t i = 0; i < order.size(); i++) ASSERT_EQ(tags[order[i]], static_cast<int>(i));
    vt_line_ctl_logical(row.line());
    ASSERT_TRUE(row.is_logical_original()) << where;
  }
}

TEST(VisualOrder, PlainCellsAndCellsReadThroughTheCoreAgree) {
  // Plain single-form cells are read from their two words by the row scan
  // and the visual/logical moves; a cell carrying a combining mark goes
  // through the core's readers instead. The same random rows built both
  // ways must get the same order, the same mirrored codes in visual order
  // and the same row back. Charsets other than ASCII and Unicode are
  // included (line drawing breaks, others count as spaces).
  struct piece {
    uint32_t code;
    ef_charset cs;
  };
  const piece alphabet[] = {
      {'a', US_ASCII},         {'Z', US_ASCII},         {' ', US_ASCII},
      {'(', US_ASCII},         {']', US_ASCII},         {'<', US_ASCII},
      {'1', US_ASCII},         {'|', US_ASCII},         {':', US_ASCII},
      {0x05D0, ISO10646_UCS4}, {0x05E9, ISO10646_UCS4}, {0x0627, ISO10646_UCS4},
      {0x0661, ISO10646_UCS4}, {0x2502, ISO10646_UCS4}, {0x259F, ISO10646_UCS4},
      {0x25A0, ISO10646_UCS4}, {0x00AB, ISO10646_UCS4}, {0x2039, ISO10646_UCS4},
      {0x300C, ISO10646_UCS4}, {0x4E00, ISO10646_UCS4}, {0x0028, ISO10646_UCS4},
      {'q', DEC_SPECIAL},      {0xE0, ISO8859_8_R},     {0xAB, ISO8859_8_R},
  };
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto build = [](const std::vector<piece>& pieces, bool with_marks) {
    std::vector<vt_char> cells(pieces.size());
    for (size_t i = 0; i < pieces.size(); i++) {
      set_cell(&cells[i], pieces[i].code, pieces[i].cs, static_cast<vt_color_t>(i));
      if (with_marks) {
        vt_char_combine(&cells[i], 0x0301, ISO10646_UCS4, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0,
                        0, 0);
      }
    }
    return cells;
  };
  const char* separators[] = {nullptr, "|", ":|"};
  int reordered = 0;
  for (int round = 0; round < 2000; round++) {
    std::vector<piece> pieces(1 + next(60));
    // Mostly text, now and then a cell of every other kind.
    for (auto& p : pieces) p = alphabet[next(round % 2 ? 13 : std::size(alphabet))];
    int mode = next(3);
    const char* seps = separators[next(3)];
    std::string where = "round " + std::to_string(round);

    std::vector<vt_char> plain_cells = build(pieces, false);
    std::vector<vt_char> marked_cells = build(pieces, true);
    test_row plain(plain_cells), marked(marked_cells);
    ASSERT_EQ(vt_line_ctl_render(plain.line(), mode, seps, nullptr), 1) << where;
    ASSERT_EQ(vt_line_ctl_render(marked.line(), mode, seps, nullptr), 1) << where;
    ASSERT_EQ(plain.order(), marked.order()) << where;
    ASSERT_EQ(vt_line_is_rtl(plain.line()), vt_line_is_rtl(marked.line())) << where;
    if (!plain.order().empty()) reordered++;

    std::vector<uint32_t> logical = plain.codes();
    vt_line_ctl_visual(plain.line());
    vt_line_ctl_visual(marked.line());
    ASSERT_EQ(plain.codes(), marked.codes()) << where;
    ASSERT_EQ(plain.tags(), marked.tags()) << where;
    vt_line_ctl_logical(plain.line());
    vt_line_ctl_logical(marked.line());
    ASSERT_EQ(plain.codes(), logical) << where;
    ASSERT_EQ(marked.codes(), logical) << where;
  }
  EXPECT_GT(reordered, 1000);  // the rows did exercise reordering
}

TEST(Mirroring, BracketsMirroredInVisualOrderAndRestored) {
  // alef ( bet ) gimel [ x ]: the Hebrew run with its brackets is reversed
  // and its brackets mirrored; the Latin bracket pair keeps its shape.
  test_row row(hebrew_row("A(B)C [x]"), true);
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  vt_line_ctl_visual(row.line());
  EXPECT_EQ(row.codes(), hebrew_row("[x] C(B)A"));
  vt_line_ctl_logical(row.line());
  EXPECT_TRUE(row.is_logical_original());
}

TEST(Mirroring, UnicodeBracketsInsideRightToLeftRun) {
  test_row row({0x05D0, 0x00AB, 0x05D1, 0x00BB, 0x05D2, 0x2264, 0x05D3}, true);
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  vt_line_ctl_visual(row.line());
  EXPECT_EQ(row.codes(),
            (std::vector<uint32_t>{0x05D3, 0x2265, 0x05D2, 0x00AB, 0x05D1, 0x00BB, 0x05D0}));
  vt_line_ctl_logical(row.line());
  EXPECT_TRUE(row.is_logical_original());
}

TEST(Render, ModifiedRangeIsTranslatedToVisualPositions) {
  test_row row(hebrew_row("xyABCz"));
  ASSERT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  vt_line_set_updated(row.line());

  // Replacing A (logical 2, visual 4) by another Hebrew letter keeps the
  // order: the marked range grows from the logical cell to its visual
  // position, and no further.
  vt_char ch;
  set_cell(&ch, 0x05D5, ISO10646_UCS4);
  vt_line_overwrite(row.line(), 2, &ch, 1, 1);
  ASSERT_EQ(vt_line_is_modified(row.line()), 2);
  EXPECT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(vt_line_get_beg_of_modified(row.line()), 2);
  EXPECT_EQ(vt_line_get_end_of_modified(row.line()), 4);
  vt_line_set_updated(row.line());

  // Without relayout, a modified C (logical 4, visual 2) marks visual 2.
  vt_line_set_modified(row.line(), 4, 4);
  EXPECT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(vt_line_get_beg_of_modified(row.line()), 2);
  EXPECT_EQ(vt_line_get_end_of_modified(row.line()), 4);
  vt_line_set_updated(row.line());

  // A Latin letter in place of A changes the order: the whole filled part
  // is redrawn.
  set_cell(&ch, 'q', US_ASCII);
  vt_line_overwrite(row.line(), 2, &ch, 1, 1);
  EXPECT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(row.order(), (std::vector<int>{0, 1, 2, 4, 3, 5}));
  EXPECT_EQ(vt_line_get_beg_of_modified(row.line()), 0);
  EXPECT_EQ(vt_line_get_end_of_modified(row.line()), 5);
  vt_line_set_updated(row.line());

  // Switching the base direction to right-to-left redraws the whole row.
  row.line()->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  EXPECT_EQ(vt_line_ctl_render(row.line(), 2, nullptr, nullptr), 1);
  EXPECT_EQ(vt_line_is_rtl(row.line()), 1);
  EXPECT_EQ(row.line()->beg_of_modified_col, 0);
  EXPECT_EQ(row.line()->end_of_modified_col, 2 * row.line()->num_of_chars);
}

TEST(IndexConversion, VisualToLogicalAndBack) {
  test_row row(hebrew_row("ab CDE f"));
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  const std::vector<int> order = row.order();
  ASSERT_EQ(order, (std::vector<int>{0, 1, 2, 5, 4, 3, 6, 7}));
  for (int i = 0; i < static_cast<int>(order.size()); i++) {
    EXPECT_EQ(vt_line_convert_visual_char_index_to_logical(row.line(), order[i]), i);
  }
  // A value that is nobody's visual position comes back as it is.
  EXPECT_EQ(vt_line_convert_visual_char_index_to_logical(row.line(), 40), 40);
}

TEST(IndexConversion, CursorWalkingAcrossRunBoundary) {
  // a b c D E f: visual positions 0 1 2 4 3 5; the runs meet between c (2)
  // and D (4), meeting key 6.
  test_row row(hebrew_row("abcDEf"));
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  ASSERT_EQ(row.order(), (std::vector<int>{0, 1, 2, 4, 3, 5}));
  struct step {
    int logical, visual, meet_after;
  };
  // Entering the right-to-left run the cursor follows the cells. Reaching
  // f, right after the run, it first shows at the boundary (after c, where
  // typing continues), and on the next call at f itself.
  const step walk[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 4, 6},
                       {4, 3, 6}, {5, 5, 6}, {5, 5, 6}, {6, 6, 0}};
  int meet = 0;
  for (const auto& s : walk) {
    EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), s.logical, &meet), s.visual)
        << "logical " << s.logical;
    EXPECT_EQ(meet, s.meet_after) << "logical " << s.logical;
  }
  // Arriving at f with a fresh meeting position shows the boundary first.
  meet = 0;
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), 5, &meet), 2);
  EXPECT_EQ(meet, 6);
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), 5, &meet), 5);
}

TEST(IndexConversion, CursorInRightToLeftRow) {
  // A B C d e F: right-to-left base; the Latin run d e sits at 1, 2 and
  // meets C (3): key 4.
  test_row row(hebrew_row("ABCdeF"));
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  ASSERT_EQ(row.order(), (std::vector<int>{5, 4, 3, 1, 2, 0}));
  int meet = 0;
  const int visual[] = {5, 4, 3, 1, 2, 0};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), i, &meet), visual[i]);
    EXPECT_EQ(meet, i < 3 ? 0 : 4) << "logical " << i;
  }
  // F, right after the Latin run, shows first at the boundary by C.
  meet = 0;
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), 5, &meet), 3);
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), 5, &meet), 0);
}

TEST(CopyLogicalStr, VisualRangeComesOutInLogicalOrderUnmirrored) {
  test_row row(hebrew_row("xyA(Bz"), true);
  vt_line_ctl_render(row.line(), 1, nullptr, nullptr);
  ASSERT_EQ(row.order(), (std::vector<int>{0, 1, 4, 3, 2, 5}));
  vt_line_ctl_visual(row.line());
  EXPECT_EQ(row.codes(), hebrew_row("xyB)Az"));

  std::vector<vt_char> dst(4);
  vt_str_init(dst.data(), dst.size());
  EXPECT_EQ(vt_line_copy_logical_str(row.line(), dst.data(), 1, 3), 1);
  std::vector<uint32_t> got;
  for (int i = 0; i < 3; i++) got.push_back(vt_char_code(&dst[i]));
  // Visual 1..3 hold y, B and the mirrored bracket: logically y ( B.
  EXPECT_EQ(got, hebrew_row("y(B"));
  EXPECT_EQ(vt_char_code(&dst[3]), 0u);
  vt_str_final(dst.data(), dst.size());
  vt_line_ctl_logical(row.line());
  EXPECT_TRUE(row.is_logical_original());
}

TEST(CopyLogicalStr, WithoutOrderTheCoreCopiesPlainly) {
  test_row row(hebrew_row("abc"));
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  auto copy = bidi_slot<vt_bidi_copy_logical_str_func_t>(VT_BIDI_COPY_LOGICAL_STR);
  vt_char dst[2];
  vt_str_init(dst, 2);
  EXPECT_EQ(copy(row.line(), dst, 0, 2), 0);
  EXPECT_EQ(vt_line_copy_logical_str(row.line(), dst, 1, 2), 1);  // vt_str_copy's result
  EXPECT_EQ(vt_char_code(&dst[0]), static_cast<uint32_t>('b'));
  vt_str_final(dst, 2);
}

TEST(State, CopyCloneResetAndSwitch) {
  test_row rtl(hebrew_row("ABC"));
  test_row ltr(hebrew_row("abc"));
  vt_line_ctl_render(rtl.line(), 0, nullptr, nullptr);
  vt_line_ctl_render(ltr.line(), 0, nullptr, nullptr);

  vt_line dst{};
  vt_line_clone(&dst, rtl.line(), 3);
  ASSERT_EQ(dst.layout_type, VT_LINE_BIDI);
  auto* st = static_cast<layout_bidi::vt_bidi_state*>(dst.layout_state);
  ASSERT_EQ(st->size, 3);
  EXPECT_NE(st->visual_order, rtl.state()->visual_order);
  EXPECT_EQ(std::vector<int>(st->visual_order, st->visual_order + 3), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(st->rtl_state, RTL_TEXT | RTL_BASE);

  // Copying a row without right-to-left text keeps an empty state ...
  vt_line_copy(&dst, ltr.line());
  ASSERT_EQ(dst.layout_type, VT_LINE_BIDI);
  st = static_cast<layout_bidi::vt_bidi_state*>(dst.layout_state);
  EXPECT_EQ(st->size, 0);
  EXPECT_EQ(st->visual_order, nullptr);
  vt_line_final(&dst);
  // ... while cloning it drops the state.
  vt_line_clone(&dst, ltr.line(), 3);
  EXPECT_EQ(dst.layout_type, VT_LINE_NO_LAYOUT);
  EXPECT_EQ(dst.layout_state, nullptr);
  vt_line_final(&dst);

  // Reset empties the state but keeps it.
  vt_line_reset(rtl.line());
  ASSERT_EQ(rtl.line()->layout_type, VT_LINE_BIDI);
  EXPECT_EQ(rtl.state()->size, 0);
  EXPECT_EQ(vt_line_ctl_visual(rtl.line()), 1);

  // Switching on a line with another layout is refused; switching off
  // leaves such a line alone.
  auto sw = bidi_slot<vt_bidi_switch_func_t>(VT_BIDI_SWITCH);
  vt_line other{};
  vt_line_init(&other, 4);
  other.layout_type = VT_LINE_ISCII;
  EXPECT_EQ(sw(&other, 1), 0);
  EXPECT_EQ(sw(&other, 0), 1);
  EXPECT_EQ(other.layout_type, VT_LINE_ISCII);
  other.layout_type = VT_LINE_NO_LAYOUT;
  EXPECT_EQ(sw(&other, 1), 1);
  EXPECT_EQ(sw(&other, 1), 1);
  EXPECT_EQ(other.layout_type, VT_LINE_BIDI);
  EXPECT_EQ(vt_line_unuse_ctl(&other), 1);
  EXPECT_EQ(other.layout_type, VT_LINE_NO_LAYOUT);
  EXPECT_EQ(other.layout_state, nullptr);
  vt_line_final(&other);
}

TEST(State, RightToLeftCodePoints) {
  auto is_rtl = bidi_slot<vt_bidi_is_rtl_char_func_t>(VT_BIDI_IS_RTL_CHAR);
  ASSERT_NE(is_rtl, nullptr);
  EXPECT_EQ(is_rtl(0x05D0), 1);
  EXPECT_EQ(is_rtl(0x0627), 1);
  EXPECT_EQ(is_rtl('a'), 0);
  EXPECT_EQ(is_rtl('1'), 0);
  EXPECT_EQ(is_rtl(0x0661), 0);  // Arabic-Indic digit: a number, not a letter
}

// --- Arabic shaping for the host ------------------------------------------

struct shaping_cell {
  uint32_t code;
  uint32_t combined;  // alef combined onto a lam, or 0
};

std::vector<uint32_t> shape(const std::vector<shaping_cell>& visual, unsigned dst_len = 0) {
  auto fn = bidi_slot<vt_bidi_shape_func_t>(VT_BIDI_SHAPE_ARABIC);
  std::vector<vt_char> src(visual.size()), dst(dst_len ? dst_len : visual.size());
  for (size_t j = 0; j < visual.size(); j++) {
    set_cell(&src[j], visual[j].code, charset_of(visual[j].code));
    if (visual[j].combined) {
      vt_char_combine(&src[j], visual[j].combined, ISO10646_UCS4, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0,
                      0, 0, 0, 0);
    }
  }
  vt_str_init(dst.data(), dst.size());
  unsigned n = fn(dst.data(), dst.size(), src.data(), src.size());
  std::vector<uint32_t> out;
  for (unsigned j = 0; j < n; j++) {
    unsigned ncomb = 0;
    vt_get_combining_chars(&dst[j], &ncomb);
    out.push_back(vt_char_code(&dst[j]) | (ncomb ? 0x80000000u : 0));
  }
  vt_str_final(src.data(), src.size());
  vt_str_final(dst.data(), dst.size());
  return out;
}

struct shaping_case {
  const char* name;
  std::vector<shaping_cell> visual;  // cells in visual order
  std::vector<uint32_t> shaped;
};

const shaping_case kShapingCases[] = {
    {"beh_alone_isolated", {{kBeh, 0}}, {0xFE8F}},
    {"two_behs_final_then_initial", {{kBeh, 0}, {kBeh, 0}}, {0xFE90, 0xFE91}},
    {"three_behs_medial_in_the_middle",
     {{kBeh, 0}, {kBeh, 0}, {kBeh, 0}},
     {0xFE90, 0xFE92, 0xFE91}},
    // Alef joins its predecessor only; the beh before it takes its initial form.
    {"beh_alef", {{kAlef, 0}, {kBeh, 0}}, {0xFE8E, 0xFE91}},
    {"alef_beh_does_not_join", {{kBeh, 0}, {kAlef, 0}}, {0xFE8F, 0xFE8D}},
    {"alef_maksura_initial_and_medial",
     {{kBeh, 0}, {0x0649, 0}, {kBeh, 0}},
     {0xFE90, 0xFBE9, 0xFE91}},
    {"lam_alef_alone", {{kLam, kAlef}}, {0xFEFB}},
    {"lam_alef_after_beh_is_final", {{kLam, kAlef}, {kBeh, 0}}, {0xFEFC, 0xFE91}},
    {"lam_hamza_above_alef", {{kLam, 0x0623}}, {0xFEF7}},
    // A letter after a lam-alef does not join it.
    {"beh_after_lam_alef_isolated", {{kBeh, 0}, {kLam, kAlef}}, {0xFE8F, 0xFEFB}},
    {"beh_between_lam_alef_and_beh",
     {{kBeh, 0}, {kBeh, 0}, {kLam, kAlef}},
     {0xFE90, 0xFE91, 0xFEFB}},
    {"tatweel_keeps_its_code", {{kBeh, 0}, {0x0640, 0}, {kBeh, 0}}, {0xFE90, 0x0640, 0xFE91}},
    {"latin_untouched", {{'a', 0}, {kBeh, 0}}, {'a', 0xFE8F}},
    {"hebrew_untouched", {{0x05D0, 0}, {kBeh, 0}}, {0x05D0, 0xFE8F}},
    {"lam_with_other_mark_keeps_it", {{kLam, 0x064E}}, {0xFEDD | 0x80000000u}},
};

class ArabicShaping : public ::testing::TestWithParam<shaping_case> {};

TEST_P(ArabicShaping, FormsByJoiningNeighbours) {
  EXPECT_EQ(shape(GetParam().visual), GetParam().shaped);
}

INSTANTIATE_TEST_SUITE_P(Cells, ArabicShaping, ::testing::ValuesIn(kShapingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArabicShapingLimits, ShorterDestinationAndEmptyInput) {
  EXPECT_EQ(shape({{kBeh, 0}, {kBeh, 0}, {kBeh, 0}}, 2), (std::vector<uint32_t>{0xFE90, 0xFE92}));
  auto fn = bidi_slot<vt_bidi_shape_func_t>(VT_BIDI_SHAPE_ARABIC);
  vt_char c;
  vt_char_init(&c);
  EXPECT_EQ(fn(&c, 1, &c, 0), 0u);
  EXPECT_EQ(fn(&c, 0, &c, 1), 0u);
}

TEST(ArabicShapingLimits, LamAlefNeedsUnicodeCellsAndKnownPair) {
  auto fn = bidi_slot<vt_bidi_lam_alef_func_t>(VT_BIDI_GET_LAM_ALEF);
  vt_char lam, alef, beh, lam_as_ascii;
  set_cell(&lam, kLam, ISO10646_UCS4);
  set_cell(&alef, kAlef, ISO10646_UCS4);
  set_cell(&beh, kBeh, ISO10646_UCS4);
  set_cell(&lam_as_ascii, kLam, US_ASCII);
  EXPECT_EQ(fn(nullptr, &lam, &alef), 0xFEFBu);
  EXPECT_EQ(fn(&beh, &lam, &alef), 0xFEFCu);
  EXPECT_EQ(fn(&alef, &lam, &alef), 0xFEFBu);  // alef has no initial form
  EXPECT_EQ(fn(nullptr, &lam, &beh), 0u);
  EXPECT_EQ(fn(nullptr, &lam_as_ascii, &alef), 0u);
  // A predecessor that is itself a lam-alef does not join.
  vt_char prev;
  set_cell(&prev, kLam, ISO10646_UCS4);
  vt_char_combine(&prev, kAlef, ISO10646_UCS4, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 0, 0, 0);
  EXPECT_EQ(fn(&prev, &lam, &alef), 0xFEFBu);
  vt_char_final(&prev);
}

}  // namespace

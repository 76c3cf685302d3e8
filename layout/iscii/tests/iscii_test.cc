// layout_iscii driven through the core: rows of ISCII and Latin cells through
// the drawing cycle (render, visual, glyph codes, logical), index conversion,
// state copies and the keyboard maps, with the real plug-in and table
// modules loaded by name.
#include <cellcore/vt_layout.h>
#include <cellcore/vt_line.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "iscii_state.h"

namespace {

constexpr int kHindi = 243;

// A cell of a row: charset and code; ASCII letters go into US_ASCII cells.
struct cell {
  int cs;
  uint32_t code;
};

std::vector<cell> hindi(std::initializer_list<uint32_t> bytes) {
  std::vector<cell> v;
  for (uint32_t b : bytes) v.push_back({kHindi, b});
  return v;
}
std::vector<cell> latin(const std::string& s) {
  std::vector<cell> v;
  for (unsigned char c : s) v.push_back({US_ASCII, c});
  return v;
}
std::vector<cell> operator+(std::vector<cell> a, const std::vector<cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <typename F>
F slot(int index) {
  return reinterpret_cast<F>(vt_load_layout_iscii_func(index));
}

class test_row {
 public:
  // Cell i carries i as its foreground colour, so that the row in logical
  // order can be checked cell by cell.
  explicit test_row(const std::vector<cell>& cells, unsigned capacity = 0) : cells_(cells) {
    std::vector<vt_char> v(cells.size());
    for (size_t i = 0; i < cells.size(); i++) {
      vt_char_init(&v[i]);
      vt_char_set(&v[i], cells[i].code, static_cast<ef_charset>(cells[i].cs), 0, 0,
                  static_cast<vt_color_t>(i), VT_BG_COLOR, 0, 0, 0, 0, 0);
    }
    unsigned cap = capacity ? capacity : (cells.empty() ? 1 : cells.size());
    vt_line_init(&line_, cap);
    vt_line_overwrite(&line_, 0, v.data(), v.size(), vt_str_cols(v.data(), v.size()));
    vt_str_final(v.data(), v.size());
  }
  ~test_row() { vt_line_final(&line_); }
  test_row(const test_row&) = delete;
  test_row& operator=(const test_row&) = delete;

  vt_line* line() { return &line_; }
  const layout_iscii::vt_iscii_state* state() const {
    return line_.layout_type == VT_LINE_ISCII
               ? static_cast<const layout_iscii::vt_iscii_state*>(line_.layout_state)
               : nullptr;
  }
  std::vector<int> positions() const {
    const auto* st = state();
    if (!st) return {};
    return std::vector<int>(st->num_chars_array, st->num_chars_array + st->size);
  }
  // Whether every cell holds its original charset, code and tag again.
  bool is_logical_original() {
    if (line_.num_of_filled_chars != cells_.size()) return false;
    for (size_t i = 0; i < cells_.size(); i++) {
      vt_char* ch = vt_char_at(&line_, static_cast<int>(i));
      unsigned ncomb = 0;
      vt_get_combining_chars(ch, &ncomb);
      if (vt_char_cs(ch) != cells_[i].cs || vt_char_code(ch) != cells_[i].code ||
          vt_char_fg_color(ch) != i || ncomb != 0) {
        return false;
      }
    }
    return true;
  }
  // Glyph codes of the visual row through slot 6, one per cell.
  std::vector<uint32_t> glyph_codes() {
    unsigned n = line_.num_of_filled_chars;
    std::vector<vt_char> dst(n);
    vt_str_init(dst.data(), n);
    auto shape = slot<vt_iscii_shape_func_t>(VT_ISCII_SHAPE);
    unsigned written = shape(dst.data(), n, line_.chars, n);
    std::vector<uint32_t> codes;
    for (unsigned i = 0; i < written; i++) codes.push_back(vt_char_code(&dst[i]));
    vt_str_final(dst.data(), n);
    return codes;
  }

 private:
  vt_line line_{};
  std::vector<cell> cells_;
};

// --- The drawing cycle -----------------------------------------------------------

struct cycle_case {
  const char* name;
  std::vector<cell> cells;
  std::vector<int> positions;                  // glyph positions after render
  std::vector<uint32_t> glyphs;                // glyph codes of the visual row
  std::vector<std::pair<int, int>> to_visual;  // logical cell -> glyph position
};

class DrawingCycle : public ::testing::TestWithParam<cycle_case> {};

TEST_P(DrawingCycle, RenderVisualGlyphsLogical) {
  const auto& c = GetParam();
  test_row row(c.cells);
  EXPECT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
  ASSERT_EQ(row.line()->layout_type, VT_LINE_ISCII);
  EXPECT_EQ(row.positions(), c.positions);
  for (auto [logical, visual] : c.to_visual) {
    EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(row.line(), logical, nullptr), visual)
        << "cell " << logical;
  }
  EXPECT_EQ(vt_line_ctl_visual(row.line()), 1);
  EXPECT_EQ(row.line()->num_of_filled_chars, c.positions.size());
  EXPECT_EQ(row.glyph_codes(), c.glyphs);
  EXPECT_EQ(vt_line_ctl_logical(row.line()), 1);
  EXPECT_TRUE(row.is_logical_original());
}

const cycle_case kCycleCases[] = {
    // A1 alone is one glyph and A1 E9 (om) is one glyph too: the nukta
    // joins the candrabindu's position.
    {"two_cells_one_glyph", hindi({0xA1, 0xE9}), {2}, {0xC5}, {{0, 0}, {1, 0}}},
    // pa, halant, pa, i: the pa's stem is an extra glyph (count 0), the
    // second pa joins the halant's position, the i sign is drawn first.
    {"conjunct_with_pre_base_sign",
     hindi({0xC8, 0xE8, 0xC8, 0xDB}),
     {1, 0, 2, 1},
     {0xCE, 0x7B, 0x7B, 0xC9},
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"digits_and_full_stop", hindi({0xF3, 0xF1, 0xEA}), {1, 1, 1}, {'2', '0', '*'}, {{2, 2}}},
    // Latin cells keep their own positions and codes around an ISCII run.
    {"latin_around_iscii",
     latin("ab") + hindi({0xB3, 0xDA}) + latin("c"),
     {1, 1, 1, 0, 1, 1},
     {'a', 'b', 0x66, 0xC9, 0xC9, 'c'},
     // Cell 3 maps to the extra glyph of cell 2, as the position walk does.
     {{0, 0}, {2, 2}, {3, 3}, {4, 5}}},
    // A byte of the other class (INV) adds no glyph: it joins the
    // candrabindu before it.
    {"other_class_byte_adds_nothing", hindi({0xA1, 0xD9}), {2}, {0xC4}, {{1, 0}}},
    // Twenty cells that convert to nothing: a glyph position takes at most
    // as many cells as one cell can hold, so visual order loses none.
    {"cells_without_glyphs_are_not_lost",
     hindi({0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9,
            0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9}),
     {8, 8, 4},
     {0xD9, 0xD9, 0xD9},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Rows, DrawingCycle, ::testing::ValuesIn(kCycleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IsciiLayout, RenderResultsByContent) {
  auto sw = slot<vt_iscii_switch_func_t>(VT_ISCII_SWITCH);
  auto render = slot<vt_iscii_render_func_t>(VT_ISCII_RENDER);
  ASSERT_TRUE(sw && render);
  {
    // Latin only, in an Indic line: the layout is current, nothing to draw
    // differently.
    test_row row(latin("abc"));
    ASSERT_EQ(sw(row.line(), 1), 1);
    EXPECT_EQ(render(row.line()), 1);
    EXPECT_FALSE(row.state()->has_iscii);
    EXPECT_EQ(vt_line_ctl_visual(row.line()), 1);
    EXPECT_TRUE(row.is_logical_original());
  }
  {
    // A Unicode cell and no ISCII cell: the row needs another layout, and
    // the core moves it to the bidirectional one.
    test_row row({{ISO10646_UCS4, 0x0905}, {US_ASCII, 'a'}});
    ASSERT_EQ(sw(row.line(), 1), 1);
    EXPECT_EQ(render(row.line()), -1);
    vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
    EXPECT_EQ(row.line()->layout_type, VT_LINE_BIDI);
  }
}

TEST(IsciiLayout, MixedRowsReturnToLogicalOrderThroughManyCycles) {
  // Every ISCII byte class of several scripts between Latin cells, redrawn
  // after each edit.
  std::vector<cell> cells = latin("x ") + hindi({0xC8, 0xE8, 0xC8, 0xDB, 0xA2, 0xE9, 0xE8, 0xE8});
  for (int cs : {240, 241, 245, 247, 248, 249, 250}) {
    cells = cells + latin(" ") + std::vector<cell>{{cs, 0xB3}, {cs, 0xE8}, {cs, 0xCD}, {cs, 0xE5},
                                                   {cs, 0xA3}, {cs, 0xF5}, {cs, 0x4D}};
  }
  test_row row(cells);
  for (int round = 0; round < 3; round++) {
    ASSERT_EQ(vt_line_ctl_render(row.line(), 0, nullptr, nullptr), 1);
    EXPECT_EQ(row.line()->layout_type, VT_LINE_ISCII);
    EXPECT_EQ(vt_line_ctl_visual(row.line()), 1);
    EXPECT_EQ(row.glyph_codes().size(), row.line()->num_of_filled_chars);
    EXPECT_EQ(vt_line_ctl_logical(row.line()), 1);
    ASSERT_TRUE(row.is_logical_original()) << "round " << round;
    vt_line_set_updated(row.line());
    vt_line_set_modified_all(row.line());
    row.line()->is_modified = VT_LINE_MODIFIED_RELAYOUT;
  }
}

TEST(IsciiLayout, ShapeLeavesCellsBeyondTheRunsGlyphs) {
  // Three cells that convert to two glyph codes (om, anusvara): the third
  // cell keeps its base character.
  test_row row(hindi({0xA1, 0xE9, 0xA2}));
  auto shape = slot<vt_iscii_shape_func_t>(VT_ISCII_SHAPE);
  ASSERT_TRUE(shape);
  std::vector<vt_char> dst(4);
  vt_str_init(dst.data(), 4);
  vt_char canary;
  vt_char_init(&canary);
  vt_char_set(&canary, 'z', US_ASCII, 0, 0, 7, VT_BG_COLOR, 0, 0, 0, 0, 0);
  vt_char_copy(&dst[3], &canary);
  EXPECT_EQ(shape(dst.data(), 4, row.line()->chars, 3), 3u);
  EXPECT_EQ(vt_char_code(&dst[0]), 0xC5u);
  EXPECT_EQ(vt_char_code(&dst[1]), 0xC6u);
  EXPECT_EQ(vt_char_code(&dst[2]), 0xA2u);
  EXPECT_EQ(vt_char_cs(&dst[2]), kHindi);
  EXPECT_TRUE(vt_char_equal(&dst[3], &canary)) << "a cell past the source was written";
  // A destination shorter than the source: only the cells walked count,
  // so the candrabindu is converted alone.
  EXPECT_EQ(shape(dst.data(), 1, row.line()->chars, 3), 1u);
  EXPECT_EQ(vt_char_code(&dst[0]), 0xC4u);
  EXPECT_EQ(shape(dst.data(), 4, row.line()->chars, 0), 0u);
  // A run with more glyph codes than cells (ka: the letter and its stem)
  // writes only into its own cells.
  test_row ka(hindi({0xB3}));
  vt_char_copy(&dst[1], &canary);
  EXPECT_EQ(shape(dst.data(), 4, ka.line()->chars, 1), 1u);
  EXPECT_EQ(vt_char_code(&dst[0]), 0x66u);
  EXPECT_TRUE(vt_char_equal(&dst[1], &canary)) << "a glyph code went past the run";
  vt_str_final(dst.data(), 4);
}

TEST(IsciiLayout, CopyAndResetFollowTheState) {
  test_row iscii(hindi({0xC8, 0xE8, 0xC8}));
  ASSERT_EQ(vt_line_ctl_render(iscii.line(), 0, nullptr, nullptr), 1);
  {
    vt_line copy{};
    vt_line_clone(&copy, iscii.line(), 3);
    ASSERT_EQ(copy.layout_type, VT_LINE_ISCII);
    const auto* st = static_cast<const layout_iscii::vt_iscii_state*>(copy.layout_state);
    EXPECT_EQ(std::vector<int>(st->num_chars_array, st->num_chars_array + st->size),
              iscii.positions());
    vt_line_final(&copy);
  }
  {
    // A line whose last layout found no ISCII text is cloned without layout.
    test_row plain(latin("ab"));
    auto sw = slot<vt_iscii_switch_func_t>(VT_ISCII_SWITCH);
    sw(plain.line(), 1);
    vt_line_ctl_render(plain.line(), 0, nullptr, nullptr);
    vt_line copy{};
    vt_line_clone(&copy, plain.line(), 2);
    EXPECT_EQ(copy.layout_type, VT_LINE_NO_LAYOUT);
    EXPECT_EQ(copy.layout_state, nullptr);
    vt_line_final(&copy);
  }
  auto has = slot<vt_iscii_has_iscii_func_t>(VT_ISCII_HAS_ISCII);
  EXPECT_EQ(has(iscii.line()), 1);
  vt_line_reset(iscii.line());
  EXPECT_EQ(iscii.state()->size, 0);
  EXPECT_EQ(has(iscii.line()), 0);
  EXPECT_EQ(vt_line_unuse_ctl(iscii.line()), 1);
  EXPECT_EQ(iscii.line()->layout_type, VT_LINE_NO_LAYOUT);
}

TEST(IsciiLayout, SwitchRefusesAnotherLayout) {
  test_row row(latin("a"));
  auto sw = slot<vt_iscii_switch_func_t>(VT_ISCII_SWITCH);
  vt_line_ctl_render(row.line(), 0, nullptr, nullptr);
  ASSERT_EQ(row.line()->layout_type, VT_LINE_BIDI);
  EXPECT_EQ(sw(row.line(), 1), 0);
  EXPECT_EQ(sw(row.line(), 0), 1);
  EXPECT_EQ(row.line()->layout_type, VT_LINE_BIDI);
}

// --- Keyboard maps -------------------------------------------------------------------

struct keymap {
  explicit keymap(int inscript)
      : k(slot<vt_iscii_keymap_new_func_t>(VT_ISCII_KEYMAP_NEW)(inscript)) {}
  ~keymap() { slot<vt_iscii_keymap_destroy_func_t>(VT_ISCII_KEYMAP_DESTROY)(k); }
  std::string map(const std::string& key, size_t dst_len = 32) {
    std::vector<unsigned char> dst(dst_len + 1, 0xEE);
    std::vector<unsigned char> src(key.begin(), key.end());
    size_t n = slot<vt_iscii_keymap_map_func_t>(VT_ISCII_KEYMAP_MAP)(k, dst.data(), dst_len,
                                                                     src.data(), src.size());
    EXPECT_LE(n, dst_len);
    EXPECT_EQ(dst[dst_len], 0xEE) << "written past dst_len";
    return std::string(dst.begin(), dst.begin() + n);
  }
  void* k;
};

TEST(IsciiKeymap, PhoneticKeysAndTheVowelAfterA) {
  keymap km(0);
  ASSERT_NE(km.k, nullptr);
  EXPECT_EQ(km.map("A"), "\xDA");
  EXPECT_EQ(km.map("z"), "\xA1");
  EXPECT_EQ(km.map("ao"), "\xB0");
  EXPECT_EQ(km.map("aoV"), "\xAF");
  // "a" gives the vowel a, "i" after it replaces it by the vowel i.
  EXPECT_EQ(km.map("a"), "\xA4");
  EXPECT_EQ(km.map("i"), "\x08\xA6");
  // After "i" the next "i" is the vowel sign again.
  EXPECT_EQ(km.map("i"), "\xDB");
  EXPECT_EQ(km.map("a"), "\xA4");
  EXPECT_EQ(km.map("H"), std::string("\x08\xA4\xA3"));
  EXPECT_EQ(km.map("1"), "1");
}

TEST(IsciiKeymap, InscriptKeysAndUnknownKeys) {
  keymap km(1);
  ASSERT_NE(km.k, nullptr);
  EXPECT_EQ(km.map("!"), "\xAE");
  EXPECT_EQ(km.map("#"), "\xE8\xCF");
  EXPECT_EQ(km.map("$"), "\xCF\xE8");
  EXPECT_EQ(km.map("k"), "\xB3");
  EXPECT_EQ(km.map("1"), "1");
  EXPECT_EQ(km.map(std::string("\0", 1)), std::string("\0", 1));
  // A short destination keeps its terminating NUL and is never overrun.
  EXPECT_EQ(km.map("#", 2), "\xE8");
  EXPECT_EQ(km.map("#", 1), "");
  EXPECT_EQ(km.map("12", 2), "1");
  EXPECT_EQ(km.map("#", 0), "");
}

TEST(IsciiPlugin, TableTagAndSlots) {
  void* tag = vt_load_layout_iscii_func(0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(tag), VT_LAYOUT_API_TAG);
  for (int i = 1; i < VT_ISCII_NUM_SLOTS; i++) EXPECT_NE(vt_load_layout_iscii_func(i), nullptr);
}

}  // namespace

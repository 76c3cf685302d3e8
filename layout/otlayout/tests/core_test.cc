// The plug-in behind the core's OpenType line layout, as a host wires it:
// a shape callback forwarding to otlayout_convert_text_to_glyphs and a font
// callback returning an opened DejaVu Sans, through the row drawing cycle.

#include <gtest/gtest.h>

#include <cellcore/vt_line.h>
#include <cellcore/vt_ot_layout.h>

#include <string>
#include <vector>

#include "plugin_host.h"

using namespace otlayout_test;

namespace {

constexpr uint32_t kPixelSize = 16;

// The host object handed to the font callback.
struct host_term {
  void *font = nullptr;
  int font_requests = 0;
};

// The core's callback carries no font size, so each call supplies kPixelSize here. The plug-in
// therefore sees the same size for counting and for full shaping.
uint32_t shape(void *font, uint32_t *shaped, uint32_t shaped_len, int8_t *offsets, uint8_t *widths,
               uint32_t *cmapped, const uint32_t *src, uint32_t src_len, const char *script,
               const char *features) {
  return load_plugin().convert(font, shaped, shaped_len, offsets, widths, cmapped, src, src_len,
                               script, features, kPixelSize);
}

// Hands out the one font whatever font id is asked for, and counts the request so the test can
// tell that rendering really reached this callback.
void *get_font(void *term, vt_font_t) {
  host_term *t = static_cast<host_term *>(term);
  t->font_requests++;
  return t->font;
}

// Codes below 0x80 are tagged US_ASCII and the rest ISO10646_UCS4, so 'f' and U+0301 get different
// charsets.
vt_char cell(uint32_t code) {
  vt_char ch;
  vt_char_init(&ch);
  vt_char_set(&ch, code, code < 0x80 ? US_ASCII : ISO10646_UCS4, 0, 0, VT_FG_COLOR, VT_BG_COLOR, 0,
              0, 0, 0, 0);
  return ch;
}

// One cell per entry: the base code followed by its combining codes.
using row_text = std::vector<std::vector<uint32_t>>;

// Returns void because the ASSERT macros need it; a failed one leaves only this helper, and the
// calling test carries on. Each entry must hold at least a base code, since codes[0] is read
// unchecked.
void fill_row(vt_line *line, const row_text &text) {
  std::vector<vt_char> cells;
  for (const auto &codes : text) {
    vt_char ch = cell(codes[0]);
    for (size_t i = 1; i < codes.size(); i++) {
      ASSERT_NE(vt_char_combine(&ch, codes[i], ISO10646_UCS4, 0, 1, VT_FG_COLOR, VT_BG_COLOR, 0, 0,
                                0, 0, 0),
                nullptr);
    }
    // Only the element in the vector is finalised, by vt_str_final after the row is written; ch
    // itself is not.
    cells.push_back(ch);
  }
  ASSERT_TRUE(
      vt_line_overwrite(line, 0, cells.data(), unsigned(cells.size()), unsigned(cells.size())));
  vt_str_final(cells.data(), unsigned(cells.size()));
}

// The codes of each filled cell, base first.
row_text row_codes(vt_line *line) {
  row_text out;
  for (int i = 0; i < line->num_of_filled_chars; i++) {
    vt_char *ch = &line->chars[i];
    std::vector<uint32_t> codes = {vt_char_code(vt_get_base_char(ch))};
    unsigned int n = 0;
    vt_char *comb = vt_get_combining_chars(ch, &n);
    for (unsigned int k = 0; k < n; k++) codes.push_back(vt_char_code(&comb[k]));
    out.push_back(codes);
  }
  return out;
}

// Each entry is the number of cells that share one glyph position. The cast holds only for a line
// whose layout_type is VT_LINE_OT_LAYOUT, so check that before calling.
std::vector<int> positions(vt_line *line) {
  auto *state = static_cast<vt_ot_layout_state *>(line->layout_state);
  return std::vector<int>(state->num_chars_array, state->num_chars_array + state->size);
}

class OtlayoutCore : public ::testing::Test {
 protected:
  void SetUp() override {
    term.font = open_font_file(kDejaVuSans);
    ASSERT_NE(term.font, nullptr);
    vt_ot_layout_set_shape_func(shape, get_font);
  }
  // Runs even when SetUp stops at its assertion, hence the null check on the font. The callbacks
  // are unset before the font closes, so the core cannot ask for a closed one.
  void TearDown() override {
    vt_ot_layout_set_shape_func(nullptr, nullptr);
    vt_set_ot_layout_attr(nullptr, VT_OT_LAYOUT_FEATURES);
    if (term.font != nullptr) load_plugin().close(term.font);
  }
  host_term term;
};

TEST_F(OtlayoutCore, RowsAreShapedIntoGlyphPositionsAndComeBack) {
  struct row_case {
    const char *name;
    const char *features;  // null: the core's default list
    row_text text;
    std::vector<int> positions;
    bool substituted;  // only checked when shaping must have changed the row
    row_text visual;   // cells while drawn
  };
  // Positions add up to the row's cells: "fi fi" has five, grouped 2, 1, 2. In the last case q and
  // U+0301 share one cell, and the attached mark takes no position, so three codes give {1, 1}.
  const row_case cases[] = {
      {"fi ligature", nullptr, {{'f'}, {'i'}}, {2}, true, {{'f', 'i'}}},
      {"fi, space, fi",
       nullptr,
       {{'f'}, {'i'}, {' '}, {'f'}, {'i'}},
       {2, 1, 2},
       true,
       {{'f', 'i'}, {' '}, {'f', 'i'}}},
      {"fi without liga", "-liga", {{'f'}, {'i'}}, {1, 1}, false, {{'f'}, {'i'}}},
      {"mark attached to its base",
       nullptr,
       {{'q', 0x301}, {'a'}},
       {1, 1},
       false,
       {{'q', 0x301}, {'a'}}},
  };
  for (const row_case &c : cases) {
    SCOPED_TRACE(c.name);
    vt_set_ot_layout_attr(c.features, VT_OT_LAYOUT_FEATURES);
    vt_line line;
    ASSERT_TRUE(vt_line_init(&line, 16));
    fill_row(&line, c.text);
    // The counter keeps growing across cases because they share one term, so each case compares
    // with its own starting value.
    const int requests = term.font_requests;

    EXPECT_EQ(vt_line_ctl_render(&line, 0, nullptr, &term), 1);
    ASSERT_EQ(line.layout_type, VT_LINE_OT_LAYOUT);
    EXPECT_GT(term.font_requests, requests) << "the font callback was not asked";
    EXPECT_EQ(positions(&line), c.positions);
    auto *state = static_cast<vt_ot_layout_state *>(line.layout_state);
    if (c.substituted) {
      EXPECT_TRUE(state->substituted);
    }

    // Visual order folds a ligature's cells into one, with 'i' stored as a combining code of 'f';
    // logical order must then split them again.
    EXPECT_EQ(vt_line_ctl_visual(&line), 1);
    EXPECT_EQ(row_codes(&line), c.visual);
    EXPECT_EQ(vt_line_ctl_logical(&line), 1);
    EXPECT_EQ(row_codes(&line), c.text);
    vt_line_set_updated(&line);
    vt_line_final(&line);
  }
}

}  // namespace

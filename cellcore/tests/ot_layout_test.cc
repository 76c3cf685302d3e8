// OpenType glue: grouping cells into glyph positions with a scripted shape
// function, the glyph-position mapping, state copies, the settings, and the
// OpenType visual / logical rearrangement of a row.
#include <cellcore/vt_line.h>
#include <cellcore/vt_ot_layout.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "row_notation.h"

using namespace cellcore_test;

namespace {

// The scripted shaper: "ffi" and "fi" are ligatures, 'e' gives an extra
// glyph, a combining mark (U+0300..U+036F) attaches to the glyph before it,
// and 'g' is substituted by another glyph of its own.
std::string last_script, last_features;
int get_font_calls = 0;

uint32_t scripted_shape(void* font, uint32_t* shaped, uint32_t shaped_len, int8_t* offsets,
                        uint8_t* widths, uint32_t* cmapped, const uint32_t* src, uint32_t src_len,
                        const char* script, const char* features) {
  last_script = script;
  last_features = features;
  if (cmapped && src) {
    for (uint32_t i = 0; i < src_len; i++) cmapped[i] = src[i];
    return src_len;
  }
  const uint32_t* in = cmapped ? cmapped : src;
  uint32_t n = 0;
  for (uint32_t i = 0; i < src_len;) {
    uint32_t glyph = in[i];
    uint32_t used = 1;
    if (in[i] == 'f' && i + 2 < src_len + 0 && in[i + 1] == 'f' && in[i + 2] == 'i') {
      glyph = 0xFB03;
      used = 3;
    } else if (in[i] == 'f' && i + 1 < src_len && in[i + 1] == 'i') {
      glyph = 0xFB01;
      used = 2;
    } else if (in[i] == 'g') {
      glyph = 'g' + 1000;
    }
    i += used;
    if (glyph >= 0x300 && glyph <= 0x36F) continue;  // attached: no position
    if (n < shaped_len) shaped[n] = glyph;
    n++;
    if (glyph == 'e') {
      if (n < shaped_len) shaped[n] = 0xE000;
      n++;
    }
  }
  return n;
}

void* scripted_font(void* term, vt_font_t font) {
  get_font_calls++;
  return term;  // every Unicode font has OpenType data
}

int term_object;

class OtLayout : public testing::Test {
 protected:
  void SetUp() override {
    vt_ot_layout_set_shape_func(scripted_shape, scripted_font);
    st = vt_ot_layout_new();
    ASSERT_NE(st, nullptr);
    st->term = &term_object;
    get_font_calls = 0;
  }
  void TearDown() override {
    vt_ot_layout_delete(st);
    vt_ot_layout_set_shape_func(nullptr, nullptr);
  }
  int layout(const std::string& spec) {
    std::vector<vt_char> cells = cells_of(spec);
    int r = vt_ot_layout(st, cells.data(), static_cast<unsigned int>(cells.size()));
    free_cells(cells);
    return r;
  }
  std::vector<int> positions() const {
    return std::vector<int>(st->num_chars_array, st->num_chars_array + st->size);
  }
  vt_ot_layout_state* st = nullptr;
};

std::vector<vt_char> unicode_cells(const std::string& letters) {
  std::vector<vt_char> cells = cells_of(letters);
  for (vt_char& c : cells) vt_char_set_cs(&c, ISO10646_UCS4);
  return cells;
}

TEST_F(OtLayout, Grouping) {
  struct Case {
    const char* cells;
    std::vector<int> positions;
    bool substituted;
  } cases[] = {
      {"ab", {1, 1}, false},
      {"fi", {2}, true},  // one glyph for two cells
      {"afib", {1, 2, 1}, true},
      {"ffi", {3}, true},       // shaping merges glyphs the run already had
      {"ae", {1, 1, 0}, true},  // an extra glyph after e
      {"g", {1}, true},         // same count, other glyph
      {"a^b", {1, 1}, true},    // the mark attaches: two codes, one glyph
      {"ab_cd", {1, 1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout(c.cells), 1) << c.cells;
    EXPECT_EQ(positions(), c.positions) << c.cells;
    EXPECT_EQ(st->substituted != 0, c.substituted) << c.cells;
  }
}

TEST_F(OtLayout, RunsAndFonts) {
  // ASCII letters join the Unicode run; spaces are runs of their own.
  EXPECT_EQ(layout("ab_cd"), 1);
  EXPECT_EQ(get_font_calls, 2);
  // Unicode and ASCII letters form one run: "f" + "i" still ligate.
  std::vector<vt_char> cells = cells_of("fi");
  vt_char_set_cs(&cells[1], ISO10646_UCS4);
  get_font_calls = 0;
  EXPECT_EQ(vt_ot_layout(st, cells.data(), 2), 1);
  EXPECT_EQ(positions(), std::vector<int>({2}));
  EXPECT_EQ(get_font_calls, 1);
  free_cells(cells);

  // Without a font handle every cell is a position of its own.
  vt_ot_layout_set_shape_func(scripted_shape, nullptr);
  EXPECT_EQ(layout("fi"), 1);
  EXPECT_EQ(positions(), std::vector<int>({1, 1}));
  EXPECT_FALSE(st->substituted);
}

TEST_F(OtLayout, IsciiAndFailuresKeepPositions) {
  EXPECT_EQ(layout("afib"), 1);
  std::vector<vt_char> cells = cells_of("ab");
  vt_char_set_cs(&cells[1], ISCII_HINDI);
  EXPECT_EQ(vt_ot_layout(st, cells.data(), 2), -2);
  EXPECT_EQ(positions(), std::vector<int>({1, 2, 1}));
  EXPECT_FALSE(st->substituted);
  free_cells(cells);
}

TEST_F(OtLayout, GlyphPositionOfCell) {
  vt_line line;
  vt_line_init(&line, 10);
  std::vector<vt_char> cells = cells_of("abcd");
  vt_line_overwrite(&line, 0, cells.data(), 4, 4);
  free_cells(cells);
  // Built by hand: [2, 1, 1].
  st->num_chars_array = static_cast<uint8_t*>(malloc(3));
  st->num_chars_array[0] = 2;
  st->num_chars_array[1] = 1;
  st->num_chars_array[2] = 1;
  st->size = 3;
  st->substituted = 1;
  line.layout_type = VT_LINE_OT_LAYOUT;
  line.layout_state = st;
  int expected[] = {0, 0, 1, 2};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(&line, i, nullptr), expected[i]) << i;
  }
  EXPECT_EQ(vt_line_convert_visual_char_index_to_logical(&line, 2), 2);
  st->substituted = 0;
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(&line, i, nullptr), i);
  line.layout_type = 0;
  line.layout_state = nullptr;
  vt_line_final(&line);
}

TEST_F(OtLayout, StateCopy) {
  EXPECT_EQ(layout("afib"), 1);
  vt_ot_layout_state* dst = vt_ot_layout_new();
  EXPECT_EQ(vt_ot_layout_copy(dst, st, 1), 1);
  EXPECT_EQ(std::vector<int>(dst->num_chars_array, dst->num_chars_array + dst->size),
            std::vector<int>({1, 2, 1}));
  EXPECT_NE(dst->num_chars_array, st->num_chars_array);
  EXPECT_EQ(dst->term, st->term);
  vt_ot_layout_reset(st);
  EXPECT_EQ(vt_ot_layout_copy(dst, st, 0), 1);  // size 0: the array is freed
  EXPECT_EQ(dst->size, 0);
  EXPECT_EQ(dst->num_chars_array, nullptr);
  EXPECT_EQ(layout("ab"), 1);
  EXPECT_EQ(vt_ot_layout_copy(dst, st, 1), -1);  // not substituted: dst freed
}

TEST_F(OtLayout, Settings) {
  uint32_t code = 'a', out;
  struct Case {
    const char* value;
    int index;
    const char* script;
    const char* features;
  } steps[] = {
      {"arab", 0, "arab", "liga,clig,dlig,hlig,rlig"},
      {"arabic", 0, "latn", "liga,clig,dlig,hlig,rlig"},
      {"kern", 1, "latn", "kern"},
      {nullptr, 1, "latn", "liga,clig,dlig,hlig,rlig"},
      {"hebr", 0, "hebr", "liga,clig,dlig,hlig,rlig"},
      {nullptr, 0, "latn", "liga,clig,dlig,hlig,rlig"},
      {nullptr, 0, "latn", "liga,clig,dlig,hlig,rlig"},  // the default is never released
      {"cyrl", 0, "cyrl", "liga,clig,dlig,hlig,rlig"},
      {"x", 5, "cyrl", "liga,clig,dlig,hlig,rlig"},  // other indexes are ignored
      {nullptr, 0, "latn", "liga,clig,dlig,hlig,rlig"},
  };
  for (const auto& s : steps) {
    vt_set_ot_layout_attr(s.value, s.index);
    EXPECT_EQ(vt_ot_layout_shape(nullptr, &out, 1, nullptr, nullptr, &out, &code, 1), 1u);
    EXPECT_EQ(last_script, s.script);
    EXPECT_EQ(last_features, s.features);
  }
  vt_ot_layout_set_shape_func(nullptr, nullptr);
  EXPECT_EQ(vt_ot_layout_shape(nullptr, &out, 1, nullptr, nullptr, &out, &code, 1), 0u);
  EXPECT_EQ(vt_ot_layout_get_font(&term_object, 177), nullptr);
}

// The drawing cycle of a row in OpenType layout.
TEST_F(OtLayout, RowVisualAndLogicalOrder) {
  struct Case {
    const char* logical;
    unsigned int cap;
    const char* visual;
  } cases[] = {
      {"fib", 10, "f+ib"},                       // i appended to the ligature's cell
      {"afib", 10, "af+ib"},  {"ae", 2, "ae0"},  // an extra glyph: a blank after e; the row grows
      {"ab", 10, "ab"},                          // not substituted: nothing moves
      {"ffi^", 10, "f+f+i^"},                    // marks stay with their cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logical);
    vt_line line;
    vt_line_init(&line, c.cap);
    std::vector<vt_char> cells = unicode_cells(c.logical);
    vt_line_overwrite(&line, 0, cells.data(), static_cast<unsigned int>(cells.size()),
                      static_cast<unsigned int>(cells.size()));
    free_cells(cells);
    EXPECT_EQ(vt_line_ctl_render(&line, 0, nullptr, &term_object), 1);
    EXPECT_EQ(line.layout_type, VT_LINE_OT_LAYOUT);
    EXPECT_EQ(vt_line_ctl_visual(&line), 1);
    EXPECT_EQ(text_of(&line), c.visual);
    // The host may give glyph elements a position (charset 433).
    unsigned int num_comb;
    vt_char* comb = vt_get_combining_chars(&line.chars[0], &num_comb);
    if (num_comb) vt_char_set_cs(&comb[0], static_cast<ef_charset>(VT_CS_UCS4_POSITIONED));
    EXPECT_EQ(vt_line_ctl_logical(&line), 1);
    EXPECT_EQ(text_of(&line), c.logical);
    for (int i = 0; i < line.num_of_filled_chars; i++) {
      EXPECT_EQ(vt_char_cs(&line.chars[i]), ISO10646_UCS4);
    }
    vt_line_set_updated(&line);
    // Unchanged cells: a second render only translates the modified range.
    EXPECT_EQ(vt_line_ctl_render(&line, 0, nullptr, &term_object), 1);
    EXPECT_NE(vt_line_is_modified(&line), 2);
    EXPECT_EQ(line.layout_type, VT_LINE_OT_LAYOUT);
    vt_line_final(&line);
  }
}

TEST_F(OtLayout, RowCopyFollowsState) {
  vt_line line;
  vt_line_init(&line, 10);
  std::vector<vt_char> cells = unicode_cells("afib");
  vt_line_overwrite(&line, 0, cells.data(), 4, 4);
  free_cells(cells);
  ASSERT_EQ(vt_line_ctl_render(&line, 0, nullptr, &term_object), 1);
  // The ligature at cell 1 moved cells 1..3 to positions 1..2: redraw to the end.
  EXPECT_EQ(line.end_of_modified_col, 20);

  vt_line copy;
  vt_line_clone(&copy, &line, 10);
  ASSERT_EQ(copy.layout_type, VT_LINE_OT_LAYOUT);
  EXPECT_EQ(static_cast<vt_ot_layout_state*>(copy.layout_state)->size, 3);
  EXPECT_NE(copy.layout_state, line.layout_state);

  vt_line plain;
  vt_line_init(&plain, 10);
  vt_line_copy(&line, &plain);  // source without layout: the state goes
  EXPECT_EQ(line.layout_type, VT_LINE_NO_LAYOUT);
  EXPECT_EQ(line.layout_state, nullptr);

  cells = unicode_cells("ab");
  vt_line_overwrite(&plain, 0, cells.data(), 2, 2);
  free_cells(cells);
  ASSERT_EQ(vt_line_ctl_render(&plain, 0, nullptr, &term_object), 1);
  vt_line clone;
  vt_line_clone(&clone, &plain, 10);  // nothing substituted: no state needed
  EXPECT_EQ(clone.layout_type, VT_LINE_NO_LAYOUT);
  vt_line_copy(&copy, &plain);  // a plain copy keeps the (empty) state
  EXPECT_EQ(copy.layout_type, VT_LINE_OT_LAYOUT);

  EXPECT_EQ(vt_line_unuse_ctl(&copy), 1);
  EXPECT_EQ(copy.layout_type, VT_LINE_NO_LAYOUT);
  EXPECT_EQ(vt_line_is_modified(&copy), 2);
  EXPECT_EQ(vt_line_unuse_ctl(&copy), 0);
  vt_line_reset(&plain);
  EXPECT_EQ(static_cast<vt_ot_layout_state*>(plain.layout_state)->size, 0);
  for (vt_line* l : {&line, &copy, &plain, &clone}) vt_line_final(l);
}

}  // namespace

// Tests of the otlayout plug-in, loaded from the build tree and driven with
// real fonts. The program wraps a few FreeType and HarfBuzz entry points
// (it exports them, so the plug-in binds to these) to see the FreeType
// library come and go and to count feature parsing.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_host.h"

using namespace otlayout_test;

namespace {
int ft_libraries_created;
int ft_libraries_released;
int features_parsed;

template <typename F>
F next_symbol(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int live_ft_libraries() { return ft_libraries_created - ft_libraries_released; }
}  // namespace

extern "C" FT_Error FT_Init_FreeType(FT_Library *library) {
  static auto real = next_symbol<FT_Error (*)(FT_Library *)>("FT_Init_FreeType");
  FT_Error error = real(library);
  if (error == 0) ft_libraries_created++;
  return error;
}

extern "C" FT_Error FT_Done_FreeType(FT_Library library) {
  static auto real = next_symbol<FT_Error (*)(FT_Library)>("FT_Done_FreeType");
  if (library != nullptr) ft_libraries_released++;
  return real(library);
}

extern "C" hb_bool_t hb_feature_from_string(const char *str, int len, hb_feature_t *feature) {
  static auto real =
      next_symbol<hb_bool_t (*)(const char *, int, hb_feature_t *)>("hb_feature_from_string");
  features_parsed++;
  return real(str, len, feature);
}

namespace {

using codes = std::vector<uint32_t>;

struct glyphs {
  uint32_t n = 0;
  std::vector<uint32_t> ids;
  std::vector<int8_t> offsets;
  std::vector<uint8_t> widths;
};

const plugin &ot() { return load_plugin(); }

glyphs full(void *f, const codes &text, const char *script = "latn",
            const char *features = kDefaultFeatures, uint32_t size = 16) {
  glyphs g;
  g.ids.assign(64, 0xDEADBEEF);
  g.offsets.assign(64, 0x55);
  g.widths.assign(64, 0x55);
  g.n = ot().convert(f, g.ids.data(), 64, g.offsets.data(), g.widths.data(), nullptr, text.data(),
                     uint32_t(text.size()), script, features, size);
  g.ids.resize(g.n);
  g.offsets.resize(g.n);
  g.widths.resize(g.n);
  return g;
}

uint32_t count(void *f, const codes &text, const char *script = "latn",
               const char *features = kDefaultFeatures, uint32_t size = 16) {
  codes cmapped = text;
  return ot().convert(f, nullptr, 0, nullptr, nullptr, cmapped.data(), nullptr,
                      uint32_t(cmapped.size()), script, features, size);
}

uint32_t glyph_id(void *f, uint32_t code, const char *script = "latn") {
  glyphs g = full(f, {code}, script);
  return g.n == 1 ? g.ids[0] : 0;
}

// HarfBuzz over FreeType without the plug-in: what the plug-in's output
// must agree with.
struct bare_shape {
  std::vector<hb_glyph_info_t> info;
  std::vector<hb_glyph_position_t> pos;
};

bare_shape shape_bare(const char *path, const codes &text, uint32_t size) {
  bare_shape out;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return out;
  FT_Face face;
  if (FT_New_Face(library, path, 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, size, size);
    hb_font_t *font = hb_ft_font_create(face, nullptr);
    hb_font_set_scale(font, int(size) * 64, int(size) * 64);
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, text.data(), int(text.size()), 0, int(text.size()));
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_shape(font, buffer, nullptr, 0);
    unsigned int n;
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
    hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    out.info.assign(info, info + n);
    out.pos.assign(pos, pos + n);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return out;
}

TEST(OtlayoutModule, LoadsWithItsThreeFunctions) {
  ASSERT_NE(ot().open, nullptr);
  ASSERT_NE(ot().close, nullptr);
  ASSERT_NE(ot().convert, nullptr);
}

TEST(OtlayoutConvert, ConversionModeCopiesCodesWithoutShaping) {
  // No font is needed: nothing is shaped.
  codes text = {'f', 'i', 0x301, 0x915};
  codes same = text;
  EXPECT_EQ(ot().convert(nullptr, nullptr, 0, nullptr, nullptr, same.data(), same.data(), 4, "latn",
                         kDefaultFeatures, 16),
            4u);
  EXPECT_EQ(same, text);
  codes out(4, 0);
  EXPECT_EQ(ot().convert(nullptr, nullptr, 0, nullptr, nullptr, out.data(), text.data(), 4, "latn",
                         kDefaultFeatures, 16),
            4u);
  EXPECT_EQ(out, text);
}

// Marks that HarfBuzz attaches by an offset share their base's position in
// count mode; in full mode each carries its place relative to the base.
TEST(OtlayoutConvert, AttachedMarksCarryTheirOffsetRelativeToTheBase) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  struct mark_case {
    const char *name;
    codes text;
    uint32_t size;
  };
  const mark_case cases[] = {
      {"q + acute", {'q', 0x301}, 16},
      {"q + acute, larger", {'q', 0x301}, 32},
      {"q + dot below + acute", {'q', 0x323, 0x301}, 16},
      {"B + grave", {'B', 0x300}, 24},
  };
  for (const mark_case &c : cases) {
    SCOPED_TRACE(c.name);
    bare_shape bare = shape_bare(kDejaVuSans, c.text, c.size);
    ASSERT_EQ(bare.info.size(), c.text.size());
    glyphs g = full(f.handle, c.text, "latn", kDefaultFeatures, c.size);
    ASSERT_EQ(g.n, c.text.size());
    EXPECT_EQ(count(f.handle, c.text, "latn", kDefaultFeatures, c.size), 1u);
    EXPECT_EQ(g.ids[0], bare.info[0].codepoint);
    EXPECT_EQ(g.offsets[0], 0);
    EXPECT_EQ(g.widths[0], 0);
    hb_position_t pen = 0;
    for (size_t i = 1; i < g.n; i++) {
      EXPECT_EQ(g.ids[i], bare.info[i].codepoint);
      ASSERT_GE(abs(bare.pos[i].x_offset), 64) << "mark " << i << " is not offset";
      pen += bare.pos[i - 1].x_advance;
      int expected = (pen + bare.pos[i].x_offset) / 64;  // pixels from the base
      ASSERT_GT(expected, 0);
      ASSERT_LT(expected, 128);
      EXPECT_EQ(g.offsets[i], expected) << "mark " << i;
      EXPECT_EQ(g.widths[i], bare.pos[i].x_advance / 64) << "mark " << i;
    }
  }
  // Size 0 keeps the scale of the previous call (32 px here).
  glyphs at32 = full(f.handle, {'q', 0x301}, "latn", kDefaultFeatures, 32);
  glyphs kept = full(f.handle, {'q', 0x301}, "latn", kDefaultFeatures, 0);
  EXPECT_EQ(kept.offsets, at32.offsets);
  EXPECT_NE(kept.offsets, full(f.handle, {'q', 0x301}).offsets);
}

TEST(OtlayoutConvert, UnattachedGlyphsEachTakeAPosition) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  glyphs g = full(f.handle, {'a', 'b', 'c'}, "latn", "-liga");
  ASSERT_EQ(g.n, 3u);
  EXPECT_EQ(count(f.handle, {'a', 'b', 'c'}), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(g.offsets[i], 0);
    EXPECT_EQ(g.widths[i], 0);
  }
  EXPECT_EQ(g.ids[1], glyph_id(f.handle, 'b'));
}

TEST(OtlayoutConvert, FeatureStringsDecideTheFiLigature) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  const uint32_t f_glyph = glyph_id(f.handle, 'f');
  struct feature_case {
    const char *features;
    uint32_t glyphs;
  };
  // HarfBuzz applies liga by default, so only turning it off splits "fi".
  const feature_case cases[] = {
      {"liga", 1},    {"-liga", 2},           {"liga=0", 2},         {nullptr, 1},
      {"", 1},        {"kern,-liga,clig", 2}, {"-liga,@@bogus", 2},  {"@@bogus,-liga", 2},
      {"@@bogus", 1}, {",,-liga,", 2},        {kDefaultFeatures, 1},
  };
  for (const feature_case &c : cases) {
    SCOPED_TRACE(c.features ? c.features : "(null)");
    glyphs g = full(f.handle, {'f', 'i'}, "latn", c.features);
    ASSERT_EQ(g.n, c.glyphs);
    EXPECT_EQ(count(f.handle, {'f', 'i'}, "latn", c.features), c.glyphs);
    // The ligature glyph is not the letter f.
    EXPECT_EQ(g.ids[0] == f_glyph, c.glyphs == 2);
  }
}

TEST(OtlayoutConvert, FeatureListIsReusedOnlyForTheSameContents) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  char features[32];
  strcpy(features, "-liga,kern");
  EXPECT_EQ(full(f.handle, {'f', 'i'}, "latn", features).n, 2u);
  int parsed = features_parsed;
  EXPECT_EQ(full(f.handle, {'f', 'i'}, "latn", features).n, 2u);
  EXPECT_EQ(count(f.handle, {'f', 'i'}, "latn", features), 2u);
  EXPECT_EQ(features_parsed, parsed) << "the same string was parsed again";

  // A host that frees its string and gets a new one at the same address
  // must not shape with the old features.
  strcpy(features, "liga");
  EXPECT_EQ(full(f.handle, {'f', 'i'}, "latn", features).n, 1u);
  EXPECT_GT(features_parsed, parsed);
}

TEST(OtlayoutConvert, ScriptTagSetsDirectionAndShaping) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  const uint32_t a = glyph_id(f.handle, 'a'), b = glyph_id(f.handle, 'b');
  ASSERT_NE(a, b);
  // Right-to-left scripts come out in visual order; the letters of the
  // setting are taken in any case.
  for (const char *script : {"arab", "ARAB", "Arab", "hebr"}) {
    SCOPED_TRACE(script);
    glyphs g = full(f.handle, {'a', 'b'}, script);
    ASSERT_EQ(g.n, 2u);
    EXPECT_EQ(g.ids, (std::vector<uint32_t>{b, a}));
  }
  for (const char *script : {"latn", "LATN", "cyrl", "zzzz"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(full(f.handle, {'a', 'b'}, script).ids, (std::vector<uint32_t>{a, b}));
  }
  // Arab also selects the joining forms: beh beh is not two isolated behs.
  const uint32_t beh = glyph_id(f.handle, 0x628);
  glyphs joined = full(f.handle, {0x628, 0x628}, "arab");
  ASSERT_EQ(joined.n, 2u);
  EXPECT_NE(joined.ids[0], beh);
  EXPECT_NE(joined.ids[1], beh);
  EXPECT_EQ(full(f.handle, {0x628, 0x628}, "latn").ids, (std::vector<uint32_t>{beh, beh}));
}

TEST(OtlayoutConvert, DevanagariIsShapedAsDevaWhateverTheScript) {
  font f(kLohitDeva);
  ASSERT_NE(f.handle, nullptr);
  // Shaped as Latin text, KA and the vowel sign I stay in logical order.
  bare_shape latin = shape_bare(kLohitDeva, {0x915, 0x93F}, 16);
  ASSERT_EQ(latin.info.size(), 2u);
  const uint32_t ka = latin.info[0].codepoint, i_sign = latin.info[1].codepoint;
  ASSERT_EQ(ka, glyph_id(f.handle, 0x915));
  ASSERT_NE(ka, i_sign);
  for (const char *script : {"latn", "arab", "zzzz", "deva"}) {
    SCOPED_TRACE(script);
    // KA VIRAMA SSA forms one conjunct glyph.
    EXPECT_EQ(full(f.handle, {0x915, 0x94D, 0x937}, script).n, 1u);
    EXPECT_EQ(count(f.handle, {0x915, 0x94D, 0x937}, script), 1u);
    // The vowel sign I is drawn before its consonant.
    EXPECT_EQ(full(f.handle, {0x915, 0x93F}, script).ids, (std::vector<uint32_t>{i_sign, ka}));
    // Latin letters before the cluster do not stop the override.
    glyphs mixed = full(f.handle, {'a', 0x915, 0x93F}, script);
    ASSERT_EQ(mixed.n, 3u);
    EXPECT_EQ(mixed.ids[1], i_sign);
  }
}

TEST(OtlayoutConvert, FullModeWritesNoMoreThanTheCallerHasRoomFor) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  const codes text = {'o', 'f', 'f', 'i', 'c', 'e'};
  ASSERT_EQ(full(f.handle, text, "latn", "-liga").n, 6u);
  for (uint32_t room : {0u, 1u, 3u, 6u}) {
    SCOPED_TRACE(room);
    std::vector<uint32_t> ids(8, 0xDEADBEEF);
    std::vector<int8_t> offsets(8, 0x55);
    std::vector<uint8_t> widths(8, 0x55);
    uint32_t n = ot().convert(f.handle, ids.data(), room, offsets.data(), widths.data(), nullptr,
                              text.data(), 6, "latn", "-liga", 16);
    EXPECT_EQ(n, room);
    for (size_t i = room; i < 8; i++) {
      EXPECT_EQ(ids[i], 0xDEADBEEFu) << i;
      EXPECT_EQ(offsets[i], 0x55) << i;
      EXPECT_EQ(widths[i], 0x55) << i;
    }
  }
  // Count mode writes nothing and is not bounded by the room.
  EXPECT_EQ(count(f.handle, text, "latn", "-liga"), 6u);
}

TEST(OtlayoutConvert, EmptyRunsAndMissingInputGiveNoGlyphs) {
  font f(kDejaVuSans);
  ASSERT_NE(f.handle, nullptr);
  uint32_t ids[4] = {7, 7, 7, 7};
  int8_t offsets[4] = {7, 7, 7, 7};
  uint8_t widths[4] = {7, 7, 7, 7};
  uint32_t code = 'a';
  EXPECT_EQ(ot().convert(f.handle, ids, 4, offsets, widths, nullptr, &code, 0, "latn",
                         kDefaultFeatures, 16),
            0u);
  EXPECT_EQ(ot().convert(f.handle, ids, 4, offsets, widths, &code, nullptr, 0, "latn",
                         kDefaultFeatures, 16),
            0u);
  EXPECT_EQ(ot().convert(f.handle, ids, 4, offsets, widths, nullptr, nullptr, 1, "latn",
                         kDefaultFeatures, 16),
            0u);
  EXPECT_EQ(ids[0], 7u);
  EXPECT_EQ(offsets[0], 7);
  EXPECT_EQ(widths[0], 7);
}

TEST(OtlayoutLifecycle, FreeTypeLivesWhileAFontIsOpen) {
  const int before = live_ft_libraries();
  const int created = ft_libraries_created;
  void *a = open_font_file(kDejaVuSans);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(live_ft_libraries(), before + 1);
  void *b = open_font_file(kLohitDeva);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ft_libraries_created, created + 1) << "the second font made its own library";
  ot().close(a);
  EXPECT_EQ(live_ft_libraries(), before + 1);
  EXPECT_EQ(full(b, {0x915, 0x94D, 0x937}).n, 1u) << "the remaining font stopped working";
  ot().close(b);
  EXPECT_EQ(live_ft_libraries(), before);

  void *c = open_font_file(kDejaVuSans);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ft_libraries_created, created + 2);
  EXPECT_EQ(live_ft_libraries(), before + 1);
  EXPECT_EQ(full(c, {'f', 'i'}, "latn", "-liga").n, 2u);
  ot().close(c);
  EXPECT_EQ(live_ft_libraries(), before);
}

// Bad bytes give no font; the block is freed (the sanitizer build checks
// for leaks) and no FreeType library is left behind.
TEST(OtlayoutLifecycle, BadFontBytesGiveNullAndLeaveNothing) {
  const std::vector<uint8_t> dejavu = read_file(kDejaVuSans);
  ASSERT_GT(dejavu.size(), 4096u);
  std::vector<uint8_t> random(4096);
  uint32_t seed = 12345;
  for (uint8_t &byte : random) {
    seed = seed * 1103515245u + 12345u;
    byte = uint8_t(seed >> 16);
  }
  std::vector<uint8_t> bad_tables(random);
  memcpy(bad_tables.data(), "\x00\x01\x00\x00\x00\x08", 6);  // sfnt header, junk tables
  struct bad_case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  const bad_case cases[] = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(dejavu.begin(), dejavu.begin() + 100)},
      {"random", random},
      {"sfnt header over junk", bad_tables},
  };
  const int before = live_ft_libraries();
  for (const bad_case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ot().open(heap_block(c.bytes), uint32_t(c.bytes.size())), nullptr);
    EXPECT_EQ(live_ft_libraries(), before);
  }
  EXPECT_EQ(ot().open(nullptr, 100), nullptr);
  EXPECT_EQ(live_ft_libraries(), before);

  // A bad open while another font is open keeps the shared library.
  font good(kDejaVuSans);
  ASSERT_NE(good.handle, nullptr);
  for (const bad_case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ot().open(heap_block(c.bytes), uint32_t(c.bytes.size())), nullptr);
    EXPECT_EQ(live_ft_libraries(), before + 1);
  }
  EXPECT_EQ(full(good.handle, {'f', 'i'}, "latn", "-liga").n, 2u);
}

}  // namespace

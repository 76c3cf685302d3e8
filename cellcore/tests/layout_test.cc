// Row layout state and the plug-in loader, against the stand-in modules of
// modules/: each suite runs in its own process with one kind of module
// first on the search path (Record: recording tables, WrongTag, NoTable,
// Unloadable: modules the loader must refuse).
#include <cellcore/vt_layout.h>
#include <cellcore/vt_ot_layout.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ombu/bl_dl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "row_notation.h"

using namespace cellcore_test;

namespace {

// Every module the core opens, in order: the directory asked for and
// whether the module loaded from it.
struct dl_open_call {
  std::string dir;
  std::string name;
  bool loaded;
};
std::vector<dl_open_call> dl_open_calls;

}  // namespace

// The core's calls of bl_dl_open come here first (the executable's
// definition precedes libombu's) and go on to libombu's. With
// QUILLON_TEST_SYSTEM_DIR set, "/lib/quillon/" is read as that directory,
// standing in for a system that installed the plug-ins there.
extern "C" BL_EXPORT bl_dl_handle_t bl_dl_open(const char* dir, const char* name) {
  using open_func = bl_dl_handle_t (*)(const char*, const char*);
  static auto real = reinterpret_cast<open_func>(dlsym(RTLD_NEXT, "bl_dl_open"));
  std::string asked = dir ? dir : "(null)";
  const char* system_dir = std::getenv("QUILLON_TEST_SYSTEM_DIR");
  bool redirect = system_dir && dir && std::string(dir) == "/lib/quillon/";
  bl_dl_handle_t h = real ? real(redirect ? system_dir : dir, name) : nullptr;
  dl_open_calls.push_back({asked, name ? name : "(null)", h != nullptr});
  return h;
}

namespace {

// What the recording module received since the last call.
std::string calls(const char* module) {
  void* h = dlopen(module, RTLD_LAZY | RTLD_NOLOAD);
  if (!h) return "(not loaded)";
  auto log = reinterpret_cast<const char* (*)()>(dlsym(h, "test_layout_log"));
  auto clear = reinterpret_cast<void (*)()>(dlsym(h, "test_layout_clear_log"));
  std::string s = log ? log() : "(no log)";
  if (clear) clear();
  dlclose(h);
  return s;
}
std::string bidi_calls() { return calls("liblayout_bidi.so"); }
std::string iscii_calls() { return calls("liblayout_iscii.so"); }

uint32_t one_glyph_per_code(void* font, uint32_t* shaped, uint32_t shaped_len, int8_t* offsets,
                            uint8_t* widths, uint32_t* cmapped, const uint32_t* src,
                            uint32_t src_len, const char* script, const char* features) {
  if (cmapped && src) {
    for (uint32_t i = 0; i < src_len; i++) cmapped[i] = src[i];
  }
  return src_len;
}

void* any_font(void* term, vt_font_t font) { return term; }

int term_object;

// A row of `cap` cells: letters as in row_notation.h, 'H' a Hebrew letter
// (alef), 'I' an ISCII Hindi cell, 'u' a Unicode letter.
struct row {
  vt_line l;
  row(const std::string& spec, unsigned int cap = 20) {
    vt_line_init(&l, cap);
    std::string plain;
    for (char c : spec) plain += (c == 'H' || c == 'I' || c == 'u') ? 'x' : c;
    std::vector<vt_char> cells = cells_of(plain);
    for (size_t i = 0; i < spec.size(); i++) {
      if (spec[i] == 'H') vt_char_set(&cells[i], 0x5D0, ISO10646_UCS4, 0, 0, 1, 2, 0, 0, 0, 0, 0);
      if (spec[i] == 'I') vt_char_set(&cells[i], 0xB3, ISCII_HINDI, 0, 0, 1, 2, 0, 0, 0, 0, 0);
      if (spec[i] == 'u') vt_char_set(&cells[i], 'u', ISO10646_UCS4, 0, 0, 1, 2, 0, 0, 0, 0, 0);
    }
    unsigned int n = static_cast<unsigned int>(cells.size());
    vt_line_overwrite(&l, 0, cells.data(), n, vt_str_cols(cells.data(), n));
    free_cells(cells);
  }
  ~row() { vt_line_final(&l); }
  vt_line* get() { return &l; }
};

class Record : public testing::Test {
 protected:
  void SetUp() override {
    vt_ot_layout_set_shape_func(one_glyph_per_code, any_font);
    // Load both modules so that their logs can be read and cleared.
    ASSERT_NE(vt_load_layout_bidi_func(VT_BIDI_SWITCH), nullptr);
    ASSERT_NE(vt_load_layout_iscii_func(VT_ISCII_SWITCH), nullptr);
    bidi_calls();
    iscii_calls();
  }
  void TearDown() override { vt_ot_layout_set_shape_func(nullptr, nullptr); }
};

TEST_F(Record, TablesAndSlots) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(vt_load_layout_bidi_func(0)), VT_LAYOUT_API_TAG);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(vt_load_layout_iscii_func(0)), VT_LAYOUT_API_TAG);
  EXPECT_EQ(vt_load_layout_bidi_func(VT_BIDI_NUM_SLOTS), nullptr);
  EXPECT_EQ(vt_load_layout_bidi_func(-1), nullptr);
  EXPECT_EQ(vt_load_layout_iscii_func(VT_ISCII_NUM_SLOTS), nullptr);
  EXPECT_NE(vt_load_layout_bidi_func(VT_BIDI_RENDER), nullptr);
}

TEST_F(Record, PlainLineWithoutTermBecomesBidi) {
  row r("abc");
  EXPECT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(r.l.layout_type, VT_LINE_BIDI);
  EXPECT_EQ(bidi_calls(), "bidi.switch(1);bidi.render(0);");
  EXPECT_EQ(vt_line_ctl_visual(r.get()), 1);
  EXPECT_EQ(text_of(r.get()), "abc");
  EXPECT_EQ(vt_line_ctl_logical(r.get()), 0);  // nothing reordered
  EXPECT_EQ(bidi_calls(), "bidi.visual;bidi.logical;");
  EXPECT_EQ(iscii_calls(), "");
}

TEST_F(Record, RenderTransitions) {
  struct Case {
    const char* cells;
    bool term;
    int type;
    const char* bidi;
    const char* iscii;
  } cases[] = {
      // OpenType finds right-to-left text: the line moves to bidirectional.
      {"abH", true, VT_LINE_BIDI, "bidi.switch(1);bidi.render(0);", ""},
      // OpenType finds ISCII cells (they have no OpenType font): Indic.
      {"aI", true, VT_LINE_ISCII, "", "iscii.switch(1);iscii.render;"},
      // Without a term, bidirectional first; it finds ISCII text.
      {"aI", false, VT_LINE_ISCII, "bidi.switch(1);bidi.render(0);bidi.switch(0);",
       "iscii.switch(1);iscii.render;"},
      // Plain text with a term stays OpenType and never asks the plug-ins to render.
      {"abc", true, VT_LINE_OT_LAYOUT, "", ""},
      {"H", false, VT_LINE_BIDI, "bidi.switch(1);bidi.render(0);", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    row r(c.cells);
    bidi_calls();  // forget the previous row's release
    iscii_calls();
    EXPECT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, c.term ? &term_object : nullptr), 1);
    EXPECT_EQ(r.l.layout_type, c.type);
    EXPECT_EQ(bidi_calls(), c.bidi);
    EXPECT_EQ(iscii_calls(), c.iscii);
  }
}

TEST_F(Record, FallBackToOpenTypeAndBack) {
  // A bidirectional line whose right-to-left text is gone moves to OpenType
  // when the host uses it.
  row r("aH");
  ASSERT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, &term_object), 1);
  ASSERT_EQ(r.l.layout_type, VT_LINE_BIDI);
  EXPECT_EQ(vt_line_is_rtl(r.get()), 1);
  vt_line_set_updated(r.get());
  std::vector<vt_char> b = cells_of("b");
  vt_line_overwrite(r.get(), 1, b.data(), 1, 1);
  free_cells(b);
  bidi_calls();
  EXPECT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, &term_object), 1);
  EXPECT_EQ(r.l.layout_type, VT_LINE_OT_LAYOUT);
  EXPECT_EQ(bidi_calls(), "bidi.render(0);bidi.switch(0);");

  // An Indic line whose ISCII text is gone: OpenType with a term, else
  // bidirectional, whose own result (no right-to-left text) is passed on.
  for (bool term : {true, false}) {
    row s("aI");
    ASSERT_EQ(vt_line_ctl_render(s.get(), 0, nullptr, &term_object), 1);
    ASSERT_EQ(s.l.layout_type, VT_LINE_ISCII);
    std::vector<vt_char> u = cells_of("u");
    vt_char_set_cs(&u[0], ISO10646_UCS4);
    vt_line_overwrite(s.get(), 1, u.data(), 1, 1);
    free_cells(u);
    bidi_calls();
    iscii_calls();
    EXPECT_EQ(vt_line_ctl_render(s.get(), 0, nullptr, term ? &term_object : nullptr),
              term ? 1 : -1);
    EXPECT_EQ(s.l.layout_type, term ? VT_LINE_OT_LAYOUT : VT_LINE_BIDI);
    EXPECT_EQ(iscii_calls(), "iscii.render;iscii.switch(0);");
    EXPECT_EQ(bidi_calls(), term ? "" : "bidi.switch(1);bidi.render(0);");
  }
}

TEST_F(Record, OpenTypeRunAsksAboutRightToLeft) {
  vt_ot_layout_state* st = vt_ot_layout_new();
  st->term = &term_object;
  std::vector<vt_char> cells = cells_of("ab");
  vt_char_set(&cells[1], 0x5D1, ISO10646_UCS4, 0, 0, 1, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(vt_ot_layout(st, cells.data(), 2), -1);
  EXPECT_EQ(st->size, 0);
  free_cells(cells);
  vt_ot_layout_delete(st);
}

TEST_F(Record, IndexConversionAndQueries) {
  row r("__Hab");
  ASSERT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, nullptr), 1);
  bidi_calls();
  int meet = 0;
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(r.get(), 1, &meet), 3);
  EXPECT_EQ(vt_line_convert_visual_char_index_to_logical(r.get(), 0), 4);
  EXPECT_EQ(bidi_calls(), "bidi.l2v(1);bidi.v2l(0);");
  EXPECT_EQ(vt_line_beg_char_index_regarding_rtl(r.get()), 2);
  vt_char out[2];
  vt_str_init(out, 2);
  EXPECT_EQ(vt_line_copy_logical_str(r.get(), out, 3, 2), 1);  // slot 4 declines: plain copy
  EXPECT_EQ(text_of(out, 2), "ab");
  EXPECT_EQ(bidi_calls(), "bidi.copy_logical_str(3,2);");
  vt_str_final(out, 2);
  EXPECT_EQ(vt_line_get_num_of_filled_chars_except_spaces_with_func(r.get(), vt_char_code_equal),
            5u);  // right-to-left rows keep their spaces

  row i("aI");
  ASSERT_EQ(vt_line_ctl_render(i.get(), 0, nullptr, nullptr), 1);
  iscii_calls();
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(i.get(), 1, &meet), 1);
  EXPECT_EQ(iscii_calls(), "iscii.l2v(1);");
  EXPECT_EQ(vt_line_convert_visual_char_index_to_logical(i.get(), 7), 7);
  EXPECT_EQ(vt_line_is_rtl(i.get()), 0);
  EXPECT_EQ(vt_line_beg_char_index_regarding_rtl(i.get()), 0);
}

TEST_F(Record, ResetCopyAndRelease) {
  {
    // A bidirectional line without right-to-left text: a clone drops the
    // state, a copy keeps an empty one.
    row r("abc");
    ASSERT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, nullptr), 1);
    vt_line clone;
    vt_line_clone(&clone, r.get(), 20);
    EXPECT_EQ(clone.layout_type, VT_LINE_NO_LAYOUT);
    EXPECT_EQ(clone.layout_state, nullptr);
    vt_line copy;
    vt_line_init(&copy, 20);
    vt_line_copy(&copy, r.get());
    EXPECT_EQ(copy.layout_type, VT_LINE_BIDI);
    EXPECT_NE(copy.layout_state, r.l.layout_state);
    bidi_calls();
    vt_line_reset(r.get());
    EXPECT_EQ(r.l.layout_type, VT_LINE_BIDI);
    vt_line_final(&copy);
    vt_line_final(&clone);
    EXPECT_EQ(bidi_calls(), "bidi.reset;bidi.switch(0);");
  }
  {
    // A source right-to-left line is copied by the plug-in; a destination
    // whose filled cells do not fit keeps an empty state.
    row r("Hab");
    ASSERT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, nullptr), 1);
    bidi_calls();
    vt_line clone;
    vt_line_clone(&clone, r.get(), 20);
    EXPECT_EQ(clone.layout_type, VT_LINE_BIDI);
    EXPECT_EQ(vt_line_is_rtl(&clone), 1);
    EXPECT_EQ(bidi_calls(), "bidi.switch(1);bidi.copy(1);");
    vt_line small;
    vt_line_clone(&small, r.get(), 2);
    EXPECT_EQ(small.layout_type, VT_LINE_BIDI);
    EXPECT_EQ(vt_line_is_rtl(&small), 0);
    EXPECT_EQ(bidi_calls(), "bidi.switch(1);");
    // Indic source into a bidirectional destination.
    row i("aI");
    ASSERT_EQ(vt_line_ctl_render(i.get(), 0, nullptr, nullptr), 1);
    bidi_calls();
    iscii_calls();
    vt_line_copy(&clone, i.get());
    EXPECT_EQ(clone.layout_type, VT_LINE_ISCII);
    EXPECT_EQ(bidi_calls(), "bidi.switch(0);");
    EXPECT_EQ(iscii_calls(), "iscii.switch(1);iscii.copy(0);");
    vt_line_final(&clone);
    vt_line_final(&small);
  }
  {
    row r("Hab");
    EXPECT_EQ(vt_line_unuse_ctl(r.get()), 0);  // no layout: nothing marked
    ASSERT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, nullptr), 1);
    vt_line_set_updated(r.get());
    bidi_calls();
    EXPECT_EQ(vt_line_unuse_ctl(r.get()), 1);
    EXPECT_EQ(r.l.layout_type, VT_LINE_NO_LAYOUT);
    EXPECT_EQ(r.l.layout_state, nullptr);
    EXPECT_EQ(vt_line_is_modified(r.get()), 2);
    EXPECT_EQ(r.l.end_of_modified_col, 40);
    EXPECT_EQ(bidi_calls(), "bidi.switch(0);");
  }
}

// The directories the loader should try, in order, "" (the default search
// path) last.
std::vector<std::string> search_dirs() {
  Dl_info lib;
  if (!dladdr(reinterpret_cast<void*>(&vt_char_init), &lib)) return {""};
  std::string beside = lib.dli_fname;
  beside = beside.substr(0, beside.rfind('/') + 1) + "quillon/";
  std::vector<std::string> dirs = {beside};
  for (std::string d : {std::string(QUILLON_PLUGIN_DIR), std::string("/lib/quillon/")}) {
    if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
  }
  dirs.push_back("");
  return dirs;
}

// Modules the loader refuses: the feature is simply unavailable.
void expect_unavailable(const char* bidi_message, const char* iscii_message) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(vt_load_layout_bidi_func(VT_BIDI_SWITCH), nullptr);
  std::string first = testing::internal::GetCapturedStderr();
  EXPECT_NE(first.find(bidi_message), std::string::npos) << first;
  testing::internal::CaptureStderr();
  EXPECT_EQ(vt_load_layout_bidi_func(VT_BIDI_RENDER), nullptr);
  EXPECT_EQ(vt_load_layout_bidi_func(0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // reported once

  testing::internal::CaptureStderr();
  EXPECT_EQ(vt_load_layout_iscii_func(VT_ISCII_RENDER), nullptr);
  std::string iscii = testing::internal::GetCapturedStderr();
  EXPECT_NE(iscii.find(iscii_message), std::string::npos) << iscii;

  testing::internal::CaptureStderr();
  row r("aHI");
  EXPECT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(r.l.layout_type, VT_LINE_NO_LAYOUT);
  EXPECT_EQ(vt_line_ctl_visual(r.get()), 0);
  EXPECT_EQ(vt_line_ctl_logical(r.get()), 0);
  EXPECT_EQ(vt_line_is_rtl(r.get()), 0);
  EXPECT_EQ(vt_line_unuse_ctl(r.get()), 0);
  EXPECT_EQ(vt_line_convert_logical_char_index_to_visual(r.get(), 2, nullptr), 2);
  // With a term the line still gets OpenType layout, which needs no plug-in;
  // right-to-left text then cannot move it anywhere.
  EXPECT_EQ(vt_line_ctl_render(r.get(), 0, nullptr, &term_object), 0);
  EXPECT_EQ(r.l.layout_type, VT_LINE_OT_LAYOUT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WrongTag, Refused) {
  expect_unavailable("Incompatible BiDi rendering API.\n", "Incompatible indic rendering API.\n");
}
TEST(NoTable, Refused) {
  expect_unavailable("Incompatible BiDi rendering API.\n", "Incompatible indic rendering API.\n");
}
// A plug-in that cannot be loaded is named in the message, with every
// directory tried.
TEST(Unloadable, Refused) {
  std::string tried;
  for (const std::string& d : search_dirs()) tried += d.empty() ? "" : d + ", ";
  tried.replace(tried.size() - 2, 2, " and the default library path");
  std::string bidi =
      "BiDi: Could not load.\nThe plug-in layout_bidi could not be loaded (tried " + tried + ").\n";
  std::string iscii =
      "iscii: Could not load.\nThe plug-in layout_iscii could not be loaded (tried " + tried +
      ").\n";
  expect_unavailable(bidi.c_str(), iscii.c_str());
}

void* no_font(void* term, vt_font_t font) { return nullptr; }

// OpenType layout asks the bidirectional plug-in about shaped codes only:
// rows without a shaped run neither load it nor report it missing. Runs
// with a module that cannot be loaded; the loading case comes last, since
// the plug-in is tried once per process.
TEST(Lazy, OtLayoutLoadsBidiOnlyForShapedCodes) {
  struct Case {
    const char* name;
    vt_ot_layout_shape_func_t shape;
    vt_ot_layout_get_font_func_t font;
    const char* cells;
    int result;
    bool loads;
  } cases[] = {
      {"no callbacks", nullptr, nullptr, "abc", 1, false},
      {"no OpenType font", one_glyph_per_code, no_font, "abH", 1, false},
      {"spaces only", one_glyph_per_code, any_font, "___", 1, false},
      {"ISCII cell", one_glyph_per_code, any_font, "I", -2, false},
      {"empty row", one_glyph_per_code, any_font, "", 1, false},
      {"shaped run", one_glyph_per_code, any_font, "ab", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    row r(c.cells);
    vt_ot_layout_set_shape_func(c.shape, c.font);
    vt_ot_layout_state* st = vt_ot_layout_new();
    ASSERT_NE(st, nullptr);
    st->term = &term_object;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vt_ot_layout(st, r.l.chars, r.l.num_of_filled_chars), c.result);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("BiDi: Could not load.\n") != std::string::npos, c.loads) << err;
    vt_ot_layout_delete(st);
  }
  vt_ot_layout_set_shape_func(nullptr, nullptr);
}

// The loader tries the plug-in folder beside libcellcore, the configured
// install directory, then "/lib/quillon/", then the default search path,
// each once, and stops at the first that has the module; found_at is the
// index of that directory after the folder beside libcellcore.
void expect_search_order(size_t found_at) {
  std::vector<std::string> dirs = search_dirs();
  ASSERT_FALSE(dirs[0].empty());
  found_at += 1;
  if (found_at >= dirs.size()) found_at = dirs.size() - 1;
  struct Case {
    const char* name;
    void* (*load)(int);
    int slot;
  } cases[] = {{"layout_bidi", vt_load_layout_bidi_func, VT_BIDI_SWITCH},
               {"layout_iscii", vt_load_layout_iscii_func, VT_ISCII_SWITCH}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dl_open_calls.clear();
    void* slot = c.load(c.slot);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(dl_open_calls.size(), found_at + 1);
    for (size_t i = 0; i <= found_at; i++) {
      EXPECT_EQ(dl_open_calls[i].dir, dirs[i]) << i;
      EXPECT_EQ(dl_open_calls[i].name, c.name);
      EXPECT_EQ(dl_open_calls[i].loaded, i == found_at) << i;
    }
    // The stand-in module was loaded, not the real plug-in of the build.
    Dl_info info;
    ASSERT_NE(dladdr(slot, &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("/mods/record/"), std::string::npos)
        << info.dli_fname;
  }
}

// Run with the stand-in plug-ins as "/lib/quillon/" and the real ones of the
// build on the default path.
TEST(DirsSystem, FoundInTheSystemDirectoryBeforeTheDefaultPath) { expect_search_order(1); }
// Run with the stand-in plug-ins first on the default path.
TEST(DirsDefault, FoundOnTheDefaultPathLast) { expect_search_order(2); }

}  // namespace

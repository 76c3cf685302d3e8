// ime-kbd through the real test host: layouts, encodings, modes, windows
// and bad input.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ombu/bl_locale.h>

#include "im_test_host.h"

namespace {

using imtest::host;
using imtest::im_case;

// Loads the plug-in; every test starts in the C locale.
struct kbd_host : host {
  explicit kbd_host(const char *encoding) : host(encoding) {
    bl_locale_init("C");
    EXPECT_TRUE(load("kbd")) << "ime-kbd did not load";
  }
};

// Sets a locale for one test, back to C afterwards.
struct scoped_locale {
  bool ok;
  explicit scoped_locale(const char *name) : ok(bl_locale_init(name) == 1) {}
  ~scoped_locale() { bl_locale_init("C"); }
};

// Key -> committed UTF-8, for every key of the two tables.
const std::vector<im_case> &hebrew_cases() {
  static const std::vector<im_case> cases = {
      {"'", ";"},
      {",", "ת"},
      {".", "ץ"},
      {"/", "."},
      {";", "ף"},
      {"`", ";"},
      {"a", "ש"},
      {"b", "נ"},
      {"c", "ב"},
      {"d", "ג"},
      {"e", "ק"},
      {"f", "כ"},
      {"g", "ע"},
      {"h", "י"},
      {"i", "ן"},
      {"j", "ח"},
      {"k", "ל"},
      {"l", "ך"},
      {"m", "צ"},
      {"n", "מ"},
      {"o", "ם"},
      {"p", "פ"},
      {"q", "/"},
      {"r", "ר"},
      {"s", "ד"},
      {"t", "א"},
      {"u", "ו"},
      {"v", "ה"},
      {"w", "'"},
      {"x", "ס"},
      {"y", "ט"},
      {"z", "ז"},
      // No entry: capitals, digits and the rest pass through.
      {"A", ""},
      {"1", ""},
      {"[", ""},
      {"~", ""},
  };
  return cases;
}

const std::vector<im_case> &arabic_cases() {
  static const std::vector<im_case> cases = {
      {"'", "ط"},
      {",", "و"},
      {".", "ز"},
      {"/", "ظ"},
      {"0", "٠"},
      {"1", "١"},
      {"2", "٢"},
      {"3", "٣"},
      {"4", "٤"},
      {"5", "٥"},
      {"6", "٦"},
      {"7", "٧"},
      {"8", "٨"},
      {"9", "٩"},
      {";", "ك"},
      {"<lt>", ","},
      {">", "."},
      {"?", "؟"},
      {"A", "\u0650"},
      {"B", "لآ"},
      {"C", "{"},
      {"D", "["},
      {"E", "\u064F"},
      {"F", "]"},
      {"G", "لأ"},
      {"H", "أ"},
      {"I", "÷"},
      {"J", "ـ"},
      {"K", "،"},
      {"L", "/"},
      {"M", "'"},
      {"N", "آ"},
      {"O", "×"},
      {"P", "؛"},
      {"Q", "\u064E"},
      {"R", "\u064C"},
      {"S", "\u064D"},
      {"T", "لإ"},
      {"U", "`"},
      {"V", "}"},
      {"W", "\u064B"},
      {"X", "\u0652"},
      {"Y", "إ"},
      {"Z", "~"},
      {"[", "ج"},
      {"]", "د"},
      {"`", "ذ"},
      {"a", "ش"},
      {"b", "لا"},
      {"c", "ؤ"},
      {"d", "ي"},
      {"e", "ث"},
      {"f", "ب"},
      {"g", "ل"},
      {"h", "ا"},
      {"i", "ه"},
      {"j", "ت"},
      {"k", "ن"},
      {"l", "م"},
      {"m", "ة"},
      {"n", "ى"},
      {"o", "خ"},
      {"p", "ح"},
      {"q", "ض"},
      {"r", "ق"},
      {"s", "س"},
      {"t", "ف"},
      {"u", "ع"},
      {"v", "ر"},
      {"w", "ص"},
      {"x", "ء"},
      {"y", "غ"},
      {"z", "ئ"},
      {"{", "<"},
      {"}", ">"},
      {"~", "\u0651"},
      // No entry.
      {"\\", ""},
      {"|", ""},
      {"\"", ""},
      {"-", ""},
      {"=", ""},
      {"_", ""},
      {"+", ""},
      {"!", ""},
      {"@", ""},
      {":", ""},
      {"<SPC>", ""},
  };
  return cases;
}

TEST(KbdInfo, ThirteenArgumentsAndTheAutomaticLabel) {
  kbd_host h("UTF-8");
  im_info *info = h.get_info("C", "UTF-8");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->id, "kbd");
  EXPECT_STREQ(info->name, "keyboard");
  ASSERT_EQ(info->num_args, 13u);
  const char *args[] = {"",
                        "arabic",
                        "hebrew",
                        "isciiassamese",
                        "isciibengali",
                        "isciigujarati",
                        "isciihindi",
                        "isciikannada",
                        "isciimalayalam",
                        "isciioriya",
                        "isciipunjabi",
                        "isciitamil",
                        "isciitelugu"};
  const char *labels[] = {"unknown",          "Arabic",          "Hebrew",
                          "Indic (ASSAMESE)", "Indic (BENGALI)", "Indic (GUJARATI)",
                          "Indic (HINDI)",    "Indic (KANNADA)", "Indic (MALAYALAM)",
                          "Indic (ORIYA)",    "Indic (PUNJABI)", "Indic (TAMIL)",
                          "Indic (TELUGU)"};
  for (int i = 0; i < 13; i++) {
    EXPECT_STREQ(info->args[i], args[i]) << i;
    EXPECT_STREQ(info->readable_args[i], labels[i]) << i;
  }
  host::free_info(info);

  struct label_case {
    const char *locale, *encoding, *label;
  } cases[] = {
      {"ar_EG.UTF-8", "ISCII-DEV", "Arabic"},
      {"he_IL", "UTF-8", "Hebrew"},
      {"hi_IN", "ISCIIHINDI", "Indic (HINDI)"},
      {"C", "ISCII-DEV", "Indic (-DEV)"},
      {"en_US", "UTF-8", "unknown"},
      {nullptr, nullptr, "unknown"},
      {"arabic", "", "Arabic"},
  };
  for (const auto &c : cases) {
    im_info *i = h.get_info(c.locale, c.encoding);
    ASSERT_NE(i, nullptr);
    EXPECT_STREQ(i->readable_args[0], c.label) << (c.locale ? c.locale : "(null)");
    host::free_info(i);
  }
}

TEST(KbdTables, HebrewInUtf8) {
  kbd_host h("UTF-8");
  imtest::expect_cases(h, "hebrew", "<TOGGLE>", hebrew_cases());
}

TEST(KbdTables, ArabicInUtf8) {
  kbd_host h("UTF-8");
  imtest::expect_cases(h, "arabic", "<TOGGLE>", arabic_cases());
}

TEST(KbdTables, ArabicInTheArabicCodePages) {
  // Committed bytes are the terminal's; characters a code page lacks (the
  // Arabic-Indic digits) commit nothing.
  {
    kbd_host h("CP1256");
    imtest::expect_cases(h, "arabic", "<TOGGLE>",
                         {
                             {"h", "ا", nullptr, nullptr, "\xC7"},
                             {"b", "لا", nullptr, nullptr, "\xE1\xC7"},
                             {"sbl", "سلام", nullptr, nullptr, "\xD3\xE1\xC7\xE3"},
                             {"I", "÷", nullptr, nullptr, "\xF7"},
                             {"O", "×", nullptr, nullptr, "\xD7"},
                             {"K?", "،؟", nullptr, nullptr, "\xA1\xBF"},
                             {"1", "", nullptr, nullptr, ""},
                         });
  }
  {
    kbd_host h("ISO-8859-6");
    imtest::expect_cases(h, "arabic", "<TOGGLE>",
                         {
                             {"h", "ا", nullptr, nullptr, "\xC7"},
                             {"b", "لا", nullptr, nullptr, "\xE4\xC7"},
                             {"sbl", "سلام", nullptr, nullptr, "\xD3\xE4\xC7\xE5"},
                             {"K?", "،؟", nullptr, nullptr, "\xAC\xBF"},
                             {"1", "", nullptr, nullptr, ""},
                             // ISO 8859-6 has no division or multiplication
                             // sign: nothing, not the Latin-1 bytes (D7 is tah).
                             {"I", "", nullptr, nullptr, ""},
                             {"O", "", nullptr, nullptr, ""},
                             {"1h", "ا", nullptr, nullptr, "\xC7"},
                         });
  }
}

// ISO-8859-6 has no division sign (Shift+I) nor multiplication sign
// (Shift+O), and no Arabic-Indic digits: such a key is taken and sends
// nothing, and the user is told once per key and instance through the
// message functions (the host contract has no bell); keys that arrive say
// nothing.
TEST(KbdTables, KeyTheTerminalCannotHoldIsToldOnce) {
  kbd_host h("ISO-8859-6");
  ui_im *im = h.create("arabic");
  ASSERT_NE(im, nullptr);
  h.toggle(im);
  const struct {
    const char *keys;
    const char *committed;
    const char *message;
  } cases[] = {
      {"I", "",
       "WARN: ime-kbd: the terminal encoding cannot hold U+00F7 of key 'I'; it was not sent.\n"},
      {"I", "", ""},
      {"h", "\xC7", ""},
      {"O", "",
       "WARN: ime-kbd: the terminal encoding cannot hold U+00D7 of key 'O'; it was not sent.\n"},
      {"1", "",
       "WARN: ime-kbd: the terminal encoding cannot hold U+0661 of key '1'; it was not sent.\n"},
      {"hIb", "\xC7\xE4\xC7", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    h.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.type(im, c.keys), 0);  // every key taken
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(h.committed(), c.committed);
  }
  // Another instance tells its user again.
  ui_im *other = h.create("arabic");
  ASSERT_NE(other, nullptr);
  h.toggle(other);
  testing::internal::CaptureStderr();
  h.type(other, "I");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("U+00F7 of key 'I'"), std::string::npos);
  h.destroy(other);
  h.destroy(im);
}

TEST(KbdTables, HebrewInIso8859_8AndWhereItCannotBeHeld) {
  {
    kbd_host h("ISO-8859-8");
    imtest::expect_cases(h, "hebrew", "<TOGGLE>",
                         {
                             {"t", "א", nullptr, nullptr, "\xE0"},
                             {",", "ת", nullptr, nullptr, "\xFA"},
                             {"akuo", "שלום", nullptr, nullptr, "\xF9\xEC\xE5\xED"},
                             {"`w", ";'", nullptr, nullptr, ";'"},
                         });
  }
  for (const char *enc : {"ISO-8859-6", "EUC-JP", "KOI8-R"}) {
    SCOPED_TRACE(enc);
    kbd_host h(enc);
    ui_im *im = h.create("hebrew");
    ASSERT_NE(im, nullptr);
    h.toggle(im);
    h.clear();
    EXPECT_EQ(h.key(im, 't', 'T'), 0);  // consumed, nothing the terminal can hold
    EXPECT_EQ(h.committed(), "");
    h.type(im, "w");  // the apostrophe is ASCII everywhere
    EXPECT_EQ(h.committed(), "'");
    h.destroy(im);
  }
}

TEST(KbdKeys, TwoCharacterKeysAndWhatPassesThrough) {
  kbd_host h("UTF-8");
  ui_im *im = h.create("arabic");
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(h.key(im, 'b', 'B'), 1);  // off: passes
  EXPECT_EQ(h.toggle(im), 1);
  h.clear();
  EXPECT_EQ(h.key(im, 'b', 'B'), 0);
  EXPECT_EQ(h.committed_text(), "لا");
  EXPECT_EQ(h.commit_calls().size(), 1u);
  h.clear();
  // Control held, key characters outside 0x27..0x7E, and Shift alone.
  struct pass_case {
    unsigned char ch;
    uint32_t sym, mods;
  } passes[] = {
      {'b', 'B', UI_IM_CONTROL_MASK},
      {0x02, 'B', UI_IM_CONTROL_MASK},
      {'b', 'B', UI_IM_CONTROL_MASK | UI_IM_SHIFT_MASK},
      {'b', 'B', 0x8},
      {'&', '7', UI_IM_SHIFT_MASK},
      {' ', ' ', 0},
      {0x7F, UI_IM_KEY_DELETE, 0},
      {0xE4, 0, 0},
      {0x00, UI_IM_KEY_SHIFT, UI_IM_SHIFT_MASK},
      {0x08, UI_IM_KEY_BACKSPACE, 0},
      {0x0D, 0x0D, 0},
  };
  for (const auto &p : passes) {
    EXPECT_EQ(h.key(im, p.ch, p.sym, p.mods), 1) << int(p.ch) << " mods " << p.mods;
  }
  EXPECT_EQ(h.committed(), "");
  // Shift is allowed: Shift+h types alef with hamza above.
  EXPECT_EQ(h.key(im, 'H', 'H', UI_IM_SHIFT_MASK), 0);
  EXPECT_EQ(h.committed_text(), "أ");
  h.destroy(im);
}

TEST(KbdModes, ToggleStatusAndFocus) {
  kbd_host h("UTF-8");
  ui_im *im = h.create("hebrew");
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->is_on(im), 0);
  im->focus_in(im);  // no window: nothing
  im->focus_out(im);
  EXPECT_TRUE(h.status_log().empty());

  h.spot_x = 3;
  h.spot_y = 4;
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_NE(im->is_on(im), 0);
  EXPECT_EQ(h.status().text, "Hebrew");
  EXPECT_EQ(h.spot_queries, (std::vector<std::string>{"cells=null index=0"}));
  im->focus_out(im);
  EXPECT_FALSE(h.status().visible);
  im->focus_in(im);
  EXPECT_TRUE(h.status().visible);
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_EQ(im->is_on(im), 0);
  EXPECT_EQ(im->status_window, nullptr);
  std::vector<std::string> want = {"new 3,4", "text Hebrew", "hide", "show", "close"};
  EXPECT_EQ(h.status_log(), want);
  EXPECT_EQ(h.open_status_windows(), 0);
  h.destroy(im);

  // The window cannot be opened: toggle reports 0 but the mode is on.
  h.fail.status_window_new = 0;
  im = h.create("arabic");
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(h.toggle(im), 0);
  EXPECT_NE(im->is_on(im), 0);
  h.clear();
  h.type(im, "h");
  EXPECT_EQ(h.committed_text(), "ا");
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_EQ(im->is_on(im), 0);
  h.destroy(im);
}

TEST(KbdLayout, EngineArgumentLocaleAndTerminal) {
  // An engine that only begins with "arabic" selects nothing by itself.
  {
    kbd_host h("UTF-8");
    ui_im *im = h.create("arabicx");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(h.toggle(im), 0);
    EXPECT_EQ(h.type(im, "abc"), 3);
    h.destroy(im);
    im = h.create(nullptr);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(h.toggle(im), 0);  // C locale, UTF-8 terminal: no layout
    EXPECT_EQ(im->is_on(im), 0);
    h.destroy(im);
  }
  struct locale_case {
    const char *locale, *engine, *status;
  } cases[] = {
      {"ar_EG.UTF-8", "arabicx", "Arabic"}, {"ar_EG.UTF-8", nullptr, "Arabic"},
      {"he_IL.UTF-8", nullptr, "Hebrew"},   {"he_IL.UTF-8", "klingon", "Hebrew"},
      {"he_IL.UTF-8", "arabic", "Arabic"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale);
    kbd_host h("UTF-8");
    scoped_locale loc(c.locale);
    if (!loc.ok) GTEST_SKIP() << "locale " << c.locale << " is not installed (tools/setup.sh)";
    ui_im *im = h.create(c.engine);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(h.toggle(im), 1);
    EXPECT_EQ(h.status().text, c.status);
    h.destroy(im);
  }
}

TEST(KbdLayout, IsciiKeyParserEncoding) {
  // Which parser an ISCII (or layout-less) instance reads keymap bytes with.
  struct parser_case {
    const char *terminal, *engine, *parser_encoding;
  } cases[] = {
      {"UTF-8", "isciifoo", "ISCII-DEV"},   {"UTF-8", "isciibengali", "ISCII-BNG"},
      {"UTF-8", "isciihindi", "ISCII-DEV"}, {"ISCII-KND", "isciibengali", "ISCII-KND"},
      {"ISCII-KND", nullptr, "ISCII-KND"},  {"UTF-8", nullptr, "ISCII-DEV"},
      {"UTF-8", "klingon", "ISCII-DEV"},    {"UTF-8", "isciitelugu", "ISCII-TLG"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + (c.engine ? c.engine : "(null)"));
    kbd_host h(c.terminal);
    ui_im *im = h.create(c.engine);
    ASSERT_NE(im, nullptr);
    ASSERT_EQ(h.parser_requests().size(), 2u);  // status texts, then the key parser
    EXPECT_EQ(h.parser_requests()[0], 0);
    EXPECT_EQ(h.parser_requests()[1], imtest::encoding_by_name(c.parser_encoding));
    h.destroy(im);
  }
}

TEST(KbdModule, FirstTableKeptAndSharedStateReleased) {
  kbd_host h("UTF-8");
  ui_im *a = h.create("arabic", IM_API_MAGIC, h.syms(), h.term_encoding());
  ASSERT_NE(a, nullptr);
  ui_im *b = h.create("hebrew", IM_API_MAGIC, h.second_syms(), h.term_encoding());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(h.toggle(b), 1);
  EXPECT_EQ(h.second_syms_calls(), 0);        // b uses the first table
  EXPECT_EQ(h.parser_requests().size(), 1u);  // one status-text parser for both
  EXPECT_EQ(h.destroy(a), 1);
  EXPECT_EQ(h.destroy(b), 0);
  EXPECT_EQ(h.live_parsers(), 0);  // the status-text parser went with the last one

  ui_im *c = h.create("hebrew", IM_API_MAGIC, h.second_syms(), h.term_encoding());
  ASSERT_NE(c, nullptr);
  EXPECT_GT(h.second_syms_calls(), 0);  // a fresh start takes the new table
  EXPECT_EQ(h.destroy(c), 0);
}

TEST(KbdBadInput, ApiVersionTableAndHostFailures) {
  kbd_host h("UTF-8");
  testing::internal::CaptureStderr();
  EXPECT_EQ(h.create("arabic", IM_API_MAGIC | (uint64_t{0x1} << 32), h.syms(), 40), nullptr);
  EXPECT_EQ(h.create("arabic", 0xA4C4014Bu, h.syms(), 40), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Incompatible input method API.\n"), std::string::npos) << err;
  EXPECT_TRUE(h.parser_requests().empty());  // nothing was made
  EXPECT_EQ(h.create("arabic", IM_API_MAGIC, nullptr, 40), nullptr);

  // Every host constructor the constructor calls, failing in turn.
  struct fail_case {
    const char *engine;
    int parser_new, conv_new;
  } fails[] = {
      {"arabic", 0, -1},                    // status-text parser
      {"arabic", -1, 0},                    // terminal converter
      {"iscii", 1, -1},                     // key parser from the host
      {"iscii", -1, 0},  {nullptr, 1, -1},  // no layout still needs both
  };
  for (const auto &f : fails) {
    SCOPED_TRACE(f.engine ? f.engine : "(null)");
    h.fail.parser_new = f.parser_new;
    h.fail.conv_new = f.conv_new;
    EXPECT_EQ(h.create(f.engine), nullptr);
    h.fail = imtest::failures{};
    EXPECT_EQ(h.live_parsers(), 0);  // released again (the sanitizer build checks the rest)
  }

  // A failing constructor keeps the shared state of a live instance.
  ui_im *live = h.create("hebrew");
  ASSERT_NE(live, nullptr);
  h.fail.conv_new = 0;
  EXPECT_EQ(h.create("arabic"), nullptr);
  h.fail = imtest::failures{};
  EXPECT_EQ(h.toggle(live), 1);
  EXPECT_EQ(h.status().text, "Hebrew");
  EXPECT_EQ(h.destroy(live), 0);
  EXPECT_EQ(h.live_parsers(), 0);
}

TEST(KbdIscii, InscriptThenPhoneticThenOff) {
  kbd_host h("ISCII-DEV");
  if (!h.iscii_keymaps_available()) GTEST_SKIP() << h.iscii_keymaps_missing_reason();
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_EQ(h.status().text, "ISCII:inscript");
  h.clear();
  h.type(im, "!");
  EXPECT_EQ(h.committed(), "\xAE");
  h.spot_x = 99;
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_EQ(h.status().text, "ISCII:phonetic");
  EXPECT_EQ(h.status_log(), (std::vector<std::string>{"text ISCII:phonetic"}));  // not moved
  h.clear();
  h.type(im, "z");
  EXPECT_EQ(h.committed(), "\xA1");
  // Phonetic "a" then "i": the vowel of "a" is taken back (backspace) and
  // replaced by the one of "ai".
  h.clear();
  h.type(im, "ai");
  EXPECT_EQ(h.committed(), "\xA4\x08\xA6");
  EXPECT_EQ(h.type(im, " <C-a>"), 2);  // space and Control pass through
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_EQ(im->is_on(im), 0);
  EXPECT_EQ(im->status_window, nullptr);
  h.destroy(im);

  h.fail.keymap_new = 0;
  im = h.create("isciihindi");
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(h.toggle(im), 1);
  EXPECT_EQ(im->is_on(im), 0);  // no keymap: off again
  EXPECT_EQ(h.type(im, "!"), 1);
  h.destroy(im);
}

TEST(KbdIscii, IsciiKeysInAUtf8Terminal) {
  kbd_host h("UTF-8");
  if (!h.iscii_keymaps_available()) GTEST_SKIP() << h.iscii_keymaps_missing_reason();
  // InScript "!" is ISCII AE, shown as the terminal's UTF-8 for it.
  std::string want = imtest::bytes_to_utf8(imtest::encoding_by_name("ISCII-DEV"), "\xAE");
  ASSERT_FALSE(want.empty());
  imtest::expect_cases(h, "isciihindi", "<TOGGLE>", {{"!", want.c_str()}});
  // The engine's script decides how the same ISCII bytes read.
  std::string bengali = imtest::bytes_to_utf8(imtest::encoding_by_name("ISCII-BNG"), "\xAE");
  ASSERT_NE(bengali, want);
  imtest::expect_cases(h, "isciibengali", "<TOGGLE>", {{"!", bengali.c_str()}});
}

}  // namespace

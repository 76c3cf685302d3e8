// The shared input-method pieces, driven through the test host's real table.
#include <string.h>

#include <gtest/gtest.h>

#include <tessel/ef_utf16_parser.h>

#include "im_common.h"
#include "im_test_host.h"

namespace {

using imcommon::im_preedit_text;

// A hand-made instance: only the common part.
struct bare_im {
  ui_im im{};
  static int delete_im(ui_im *) { return 0; }
  // Lets the test host fill the common fields, then sets the delete hook. The hook reports 0
  // instances left and frees nothing, since the ui_im is a member of this struct.
  explicit bare_im(imtest::host &h) {
    h.setup_instance(&im);
    im.delete_im = delete_im;
  }
};

// Builds a four-byte UCS-4 character with its real Unicode property, so the combining flag of
// U+0301 reaches the painter.
ef_char ucs(uint32_t code) {
  ef_char c{};
  ef_int_to_bytes(c.ch, 4, code);
  c.size = 4;
  c.cs = ISO10646_UCS4;
  c.property = ef_get_ucs_property(code);
  return c;
}

// Leaves the property at 0, so in these tests a JIS character can be full width only through its
// charset or after the host has mapped it to Unicode.
ef_char jis(unsigned char b1, unsigned char b2) {
  ef_char c{};
  c.ch[0] = b1;
  c.ch[1] = b2;
  c.size = 2;
  c.cs = JISX0208_1983;
  return c;
}

TEST(ImApi, MagicIsComparedOverAllSixtyFourBits) {
  EXPECT_TRUE(imcommon::im_api_is_compatible(IM_API_MAGIC));
  testing::internal::CaptureStderr();
  // Bit 32 is added while the low half stays right, so a comparison cut to 32 bits would wrongly
  // accept this value.
  EXPECT_FALSE(imcommon::im_api_is_compatible(IM_API_MAGIC | (uint64_t{1} << 32)));
  EXPECT_FALSE(imcommon::im_api_is_compatible(IM_API_MAGIC + 1));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Incompatible input method API.\n"), std::string::npos) << err;
}

TEST(ImModule, KeepsTheFirstTableWhileInstancesLive) {
  imcommon::im_module m;
  ui_im_export_syms a{}, b{};
  EXPECT_TRUE(m.is_first());
  EXPECT_EQ(m.begin(&a), &a);
  m.instance_added();
  EXPECT_FALSE(m.is_first());
  EXPECT_EQ(m.begin(&b), &a);  // second constructor while one lives
  m.instance_added();
  // One instance is still alive here, so the next begin must go on returning &a although &b is
  // offered.
  EXPECT_EQ(m.instance_removed(), 1u);
  EXPECT_EQ(m.begin(&b), &a);
  EXPECT_EQ(m.instance_removed(), 0u);
  EXPECT_TRUE(m.is_first());
  EXPECT_EQ(m.begin(&b), &b);  // after the last delete the new table is taken
}

TEST(ImInfo, EveryStringIsItsOwnBlock) {
  const char *args[] = {"", "x"};
  const char *labels[] = {"Auto", "Ex"};
  im_info *info = imcommon::im_info_new("id", "Name", 2, args, labels);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->id, "id");
  EXPECT_STREQ(info->name, "Name");
  ASSERT_EQ(info->num_args, 2u);
  EXPECT_STREQ(info->args[0], "");
  EXPECT_STREQ(info->readable_args[1], "Ex");
  // The pointers must differ, because the host frees each string separately and must never be
  // handed the caller's literal.
  EXPECT_NE(info->args[1], args[1]);
  imtest::host::free_info(info);  // the host's way of freeing must fit

  // With no arguments both arrays stay null, and im_info_delete has to accept that.
  im_info *none = imcommon::im_info_new("skk", "Skk", 0, nullptr, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->args, nullptr);
  EXPECT_EQ(none->readable_args, nullptr);
  imcommon::im_info_delete(none);
}

TEST(ImPreedit, PaintsCellsAsTheUserSeesThem) {
  imtest::host h("UTF-8");
  bare_im b(h);
  // "にほん" with the middle character highlighted, cursor after it, and
  // an annotation.
  ef_char chars[] = {jis(0x24, 0x4B), jis(0x24, 0x5B), jis(0x24, 0x73)};
  im_preedit_text t;
  t.chars = chars;
  t.count = 3;
  t.highlight_begin = 1;
  t.highlight_end = 2;
  t.cursor = 2;
  t.segment_start = 1;
  t.annotation = " [1/3]";
  ASSERT_EQ(imcommon::im_paint_preedit(&b.im, h.syms(), h.term_encoding(), t), 1);
  imtest::preedit_view v = h.preedit();
  EXPECT_EQ(v.text, "にほん [1/3]");
  // Three kana and the six bytes of " [1/3]" make nine cells. Nothing is skipped or combined here,
  // so character and cell indexes agree.
  EXPECT_EQ(v.cells, 9u);
  EXPECT_EQ(v.cursor, 2);
  EXPECT_EQ(v.highlight_begin, 1);
  EXPECT_EQ(v.highlight_end, 2);
  EXPECT_EQ(b.im.preedit.used, 9u);
  EXPECT_EQ(b.im.preedit.capacity, 9u);
  EXPECT_EQ(b.im.preedit.segment_start, 1);
  // The test expects the flag word to be just 2, the UTF-8 bit, with no policy bits from the host.
  EXPECT_EQ(h.last_internal_flags, 2);
  // The host drew the kana as Unicode (UTF-8 terminal), full width.
  EXPECT_EQ(vt_char_cs(&b.im.preedit.cells[0]), ISO10646_UCS4);
  EXPECT_TRUE(vt_char_is_fullwidth(&b.im.preedit.cells[0]));
  // Cell 3 is the leading space of the annotation, which is written as half-width US_ASCII.
  EXPECT_FALSE(vt_char_is_fullwidth(&b.im.preedit.cells[3]));
  EXPECT_EQ(vt_char_underline_style(&b.im.preedit.cells[0]), 1);

  // No characters and no annotation take the clearing path. It still calls paint_preedit, so the
  // host counts a second painting.
  im_preedit_text empty;
  ASSERT_EQ(imcommon::im_paint_preedit(&b.im, h.syms(), h.term_encoding(), empty), 1);
  EXPECT_EQ(h.preedit().cells, 0u);
  EXPECT_EQ(h.preedit().paints, 2);
  h.destroy(&b.im);
}

TEST(ImPreedit, CombiningAttachesAndUnshownCharactersTakeNoCell) {
  imtest::host h("EUC-JP");
  // A policy bit apart from the two encoding bits, to show that it is passed on: 0x10 | 1 gives
  // 0x11.
  h.unicode_policy = 0x10;
  bare_im b(h);
  // e, COMBINING ACUTE, a control character, a full-width kanji by charset.
  ef_char ctl = ucs(0x07);
  ef_char chars[] = {ucs('e'), ucs(0x301), ctl, jis(0x30, 0x21), ucs(0x301)};
  im_preedit_text t;
  t.chars = chars;
  t.count = 5;
  // Equal to count, so the loop never meets it and the cursor falls back to the number of used
  // cells.
  t.cursor = 5;
  ASSERT_EQ(imcommon::im_paint_preedit(&b.im, h.syms(), h.term_encoding(), t), 1);
  EXPECT_EQ(h.last_internal_flags, 0x11);  // not UTF-8: bit 0
  imtest::preedit_view v = h.preedit();
  // Five characters give two cells: the first accent joins the e, the control character is refused
  // by the host, the kanji takes a cell and the last accent joins it.
  EXPECT_EQ(v.cells, 2u);
  EXPECT_EQ(v.text, "e\xCC\x81\xE4\xBA\x9C\xCC\x81");
  // Without the UTF-8 bit the host leaves the charset alone, so full width here comes from the
  // charset test and not from a Unicode property.
  EXPECT_EQ(vt_char_cs(&b.im.preedit.cells[1]), JISX0208_1983);
  EXPECT_TRUE(vt_char_is_fullwidth(&b.im.preedit.cells[1]));
  EXPECT_EQ(v.cursor, 2);  // the cursor after the last character
  // A second painting reuses the cells; the combined ones of the first are
  // released (the sanitizer build sees a leak otherwise).
  ASSERT_EQ(imcommon::im_paint_preedit(&b.im, h.syms(), h.term_encoding(), t), 1);
  EXPECT_EQ(h.preedit().cells, 2u);
  h.destroy(&b.im);
}

TEST(ImPreedit, CombiningCharacterFirstTakesItsOwnCell) {
  imtest::host h("UTF-8");
  bare_im b(h);
  ef_char chars[] = {ucs(0x301), ucs('a')};
  im_preedit_text t;
  t.chars = chars;
  t.count = 2;
  ASSERT_EQ(imcommon::im_paint_preedit(&b.im, h.syms(), h.term_encoding(), t), 1);
  // The accent has no cell before it and takes cell 0. It keeps its combining mark there, and the
  // letter after it goes to cell 1.
  EXPECT_EQ(h.preedit().cells, 2u);
  EXPECT_TRUE(vt_char_is_comb(&b.im.preedit.cells[0]));
  h.destroy(&b.im);
}

TEST(ImStatus, FollowsThePreeditSegmentOrStaysPut) {
  imtest::host h("UTF-8");
  ef_parser *ascii = h.syms()->host_parser_new(0);
  ASSERT_NE(ascii, nullptr);
  bare_im b(h);
  const auto *text = reinterpret_cast<const unsigned char *>("Skk\nmode");
  ASSERT_EQ(imcommon::im_status_set_text(&b.im, h.syms(), ascii, text,
                                         imcommon::im_status_spot::preedit_segment),
            1);
  EXPECT_EQ(h.status().text, "Skk\nmode");
  EXPECT_EQ(h.status().x, 12);
  // Moves the spot the host reports, so the next call shows whether an existing window follows it.
  h.spot_x = 50;
  ASSERT_EQ(imcommon::im_status_set_text(&b.im, h.syms(), ascii,
                                         reinterpret_cast<const unsigned char *>("B"),
                                         imcommon::im_status_spot::preedit_segment),
            1);
  ASSERT_EQ(imcommon::im_status_set_text(&b.im, h.syms(), ascii,
                                         reinterpret_cast<const unsigned char *>("C"),
                                         imcommon::im_status_spot::fixed),
            1);
  // The first call creates the window at its place, so neither show nor move is logged. The second
  // shows and moves it before setting the text. The fixed call only changes the text.
  std::vector<std::string> want = {"new 12,34",  "text Skk\nmode", "show",
                                   "move 50,34", "text B",         "text C"};
  EXPECT_EQ(h.status_log(), want);
  // A fixed window still asks for the spot, though an existing one makes no use of the answer.
  EXPECT_EQ(h.spot_queries.back(), "cells=null index=0");

  imcommon::im_status_show(&b.im, false);
  EXPECT_FALSE(h.status().visible);
  imcommon::im_status_show(&b.im, true);
  EXPECT_TRUE(h.status().visible);
  ASSERT_EQ(imcommon::im_status_set_text(&b.im, h.syms(), ascii,
                                         reinterpret_cast<const unsigned char *>(""),
                                         imcommon::im_status_spot::fixed),
            1);
  // Empty text closes the window and clears the field, which the null checks of the calls below
  // rely on.
  EXPECT_EQ(b.im.status_window, nullptr);
  EXPECT_EQ(h.open_status_windows(), 0);
  // Focus with no windows does nothing.
  imcommon::im_status_show(&b.im, true);
  imcommon::im_candidate_show(&b.im, true);
  EXPECT_TRUE(h.candidate_log().empty());
  h.attach_candidate_window(&b.im);
  imcommon::im_candidate_show(&b.im, true);
  imcommon::im_candidate_show(&b.im, false);
  EXPECT_EQ(h.candidate_log(), (std::vector<std::string>{"show", "hide"}));

  // Makes creation of the next status window fail. The call must then return 0 and leave the field
  // null, so that later calls do not use a missing window.
  h.fail.status_window_new = 0;
  EXPECT_EQ(imcommon::im_status_set_text(&b.im, h.syms(), ascii,
                                         reinterpret_cast<const unsigned char *>("x"),
                                         imcommon::im_status_spot::fixed),
            0);
  EXPECT_EQ(b.im.status_window, nullptr);
  ascii->destroy(ascii);
  h.destroy(&b.im);
}

TEST(ImCommit, SendsTheTerminalEncodingInSmallPieces) {
  for (const char *enc : {"UTF-8", "CP1256", "ISO-8859-6"}) {
    SCOPED_TRACE(enc);
    imtest::host h(enc);
    bare_im b(h);
    ef_parser *p = ef_utf16_parser_new();
    ef_conv *c = h.syms()->host_conv_new(h.term_encoding());
    ASSERT_NE(c, nullptr);
    // Eight Arabic letters and a Latin one the Arabic code pages lack.
    static const unsigned char text[] = {0x06, 0x33, 0x06, 0x44, 0x06, 0x27, 0x06, 0x45, 0x06,
                                         0x33, 0x06, 0x44, 0x06, 0x27, 0x06, 0x45, 0x00, 0x41};
    // init comes before set_input, and both before im_commit, which only reads from the parser and
    // prepares neither object.
    p->init(p);
    p->set_input(p, text, sizeof(text));
    c->init(c);
    size_t n = imcommon::im_commit(&b.im, c, p);
    EXPECT_EQ(h.committed_text(), "سلامسلامA");
    // The returned total must equal the bytes the host received over all pieces together.
    EXPECT_EQ(n, h.committed().size());
    for (const std::string &piece : h.commit_calls()) EXPECT_LE(piece.size(), 10u);
    // In UTF-8 the text is 8 * 2 + 1 = 17 bytes, which needs at least two pieces of 10. In the
    // single-byte encodings its 9 bytes may fit in one.
    EXPECT_GT(h.commit_calls().size(), strcmp(enc, "UTF-8") == 0 ? 1u : 0u);
    p->destroy(p);
    c->destroy(c);
    h.destroy(&b.im);
  }
}

}  // namespace

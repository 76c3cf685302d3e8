// The ime-wnn plug-in through the real test host against a private Wnn
// server started by the test.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "im_test_host.h"
#include "jserver.h"

namespace {

using imtest::host;
using imtest::im_case;

constexpr const char *kOn = "<S- >";  // Shift+Space turns the input method on

class ImeWnn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new wnntest::jserver;
    if (server_->start()) use(*server_, server_->readonly_envrc().c_str());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // The plug-in finds its server and environment file as a user's would.
  static void use(const wnntest::jserver &s, const char *envrc) {
    setenv("JSERVER", s.address().c_str(), 1);
    setenv("WNNENVRC4", envrc, 1);
  }
  void SetUp() override {
    if (!server_->running()) GTEST_SKIP() << server_->why();
    use(*server_, server_->readonly_envrc().c_str());
  }

  static wnntest::jserver *server_;
};

wnntest::jserver *ImeWnn::server_ = nullptr;

TEST_F(ImeWnn, Info) {
  host h("EUC-JP");
  ASSERT_TRUE(h.load("wnn"));
  im_info *info = h.get_info("ja_JP.eucJP", "eucJP");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->id, "wnn");
  EXPECT_STREQ(info->name, "Wnn");
  EXPECT_EQ(info->num_args, 0u);
  EXPECT_EQ(info->args, nullptr);
  EXPECT_EQ(info->readable_args, nullptr);
  host::free_info(info);
}

// Readings in, clauses and candidates shown, text committed: the same
// sessions on an EUC-JP and on a UTF-8 terminal.
TEST_F(ImeWnn, Sessions) {
  const std::vector<im_case> cases = {
      {"kanji", "", "かんじ", "かな"},
      {"kanji<SPC>", "", "漢字", "漢字"},
      {"kanji<SPC><SPC>", "", "感じ [2/88]", "1 漢字\n2 感じ\n3 幹事\n4 感じ\n5 換字"},
      {"kanji<SPC><SPC><UP>", "", "漢字 [1/88]", nullptr},
      {"kanji<SPC><UP>", "", "かんじ [88/88]", "86 間路\n87 カンジ\n88 かんじ"},
      {"kanji<SPC><RET>", "漢字", "", "かな"},
      {"kanji<SPC><SPC><RET>", "感じ", "", "かな"},
      {"kanji<RET>", "かんじ", "", "かな"},
      {"watashinonamaehanakanodesu<SPC>", "", "私の名前は中野です", "漢字"},
      {"watashinonamaehanakanodesu<SPC><RET>", "私の名前は中野です", "", "かな"},
      // Typing on after a conversion commits it first.
      {"kanji<SPC>ha", "漢字", "は", "かな"},
      {"kanji<SPC>k", "漢字", "k", "かな"},
      // Backspace goes back to the reading, Control+G too.
      {"kanji<SPC><BS>", "", "かんじ", "かな"},
      {"kanji<SPC><C-g>", "", "かんじ", "かな"},
      {"kanji<BS><BS>", "", "か", "かな"},
      {"kanji<DOWN>", "", "漢字", "漢字"},
      {"kannji", "", "かんじ", "かな"},
      {"1,.-", "", "１，。ー", "かな"},
      // Shift+Space turns it off and drops what was typed.
      {"kanji<S- >", "", "", ""},
  };
  for (const char *encoding : {"EUC-JP", "UTF-8"}) {
    SCOPED_TRACE(encoding);
    host h(encoding);
    ASSERT_TRUE(h.load("wnn"));
    imtest::expect_cases(h, nullptr, kOn, cases);
  }
}

TEST_F(ImeWnn, CommittedBytesFollowTheTerminal) {
  struct Case {
    const char *encoding;
    const char *bytes;
  };
  const Case cases[] = {
      {"EUC-JP", "\xb4\xc1\xbb\xfa"},
      {"UTF-8", "\xe6\xbc\xa2\xe5\xad\x97"},
      {"Shift_JIS", "\x8a\xbf\x8e\x9a"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    host h(c.encoding);
    ASSERT_TRUE(h.load("wnn"));
    imtest::expect_cases(h, nullptr, kOn, {{"kanji<SPC><RET>", "漢字", "", "かな", c.bytes}});
  }
}

// A terminal encoding without kanji: the commit sends what it can hold and
// tells the user about the rest; a terminal that holds it all says nothing.
TEST_F(ImeWnn, TextTheTerminalCannotHoldIsTold) {
  const struct {
    const char *encoding, *bytes, *message;
  } cases[] = {
      {"ISO-8859-1", "",
       "WARN: ime-wnn: the terminal encoding cannot hold U+6F22; 2 characters were not sent.\n"},
      {"EUC-JP", "\xb4\xc1\xbb\xfa", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.encoding);
    host h(c.encoding);
    ASSERT_TRUE(h.load("wnn"));
    testing::internal::CaptureStderr();
    imtest::expect_cases(h, nullptr, kOn, {{"kanji<SPC><RET>", nullptr, "", nullptr, c.bytes}});
    // (the Wnn library prints its own lines, such as the file it reads)
    std::string err = testing::internal::GetCapturedStderr();
    if (*c.message)
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err.find("ime-wnn:"), std::string::npos) << err;
  }
}

TEST_F(ImeWnn, KeysTheInputMethodLeavesToTheTerminal) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  // Off: every key goes to the terminal.
  EXPECT_EQ(im->is_on(im), 0);
  EXPECT_EQ(h.key(im, 'a', 'A'), 1);
  // Shift+Space turns it on and shows the mode.
  EXPECT_EQ(h.type(im, kOn), 0);
  EXPECT_NE(im->is_on(im), 0);
  EXPECT_EQ(h.status().text, "かな");
  // With nothing typed: Space, Enter, Backspace, the arrows, Tab.
  for (const char *keys : {"<SPC>", "<RET>", "<BS>", "<LEFT>", "<RIGHT>", "<UP>", "<TAB>"})
    EXPECT_EQ(h.type(im, keys), 1) << keys;
  EXPECT_EQ(h.committed(), "");
  // A reading that makes nothing passes the key on.
  EXPECT_EQ(h.type(im, "yi"), 1);
  EXPECT_EQ(h.preedit().text, "");
  // Bytes above ASCII never enter the reading.
  EXPECT_EQ(h.key(im, 0xE9, 0), 1);
  EXPECT_EQ(h.preedit().cells, 0u);
  EXPECT_EQ(h.type(im, "<TOGGLE>"), 0);
  EXPECT_EQ(im->is_on(im), 0);
  EXPECT_EQ(h.destroy(im), 0);
}

TEST_F(ImeWnn, ClausesAndTheirBoundaries) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  h.type(im, kOn);
  h.type(im, "watashinonamaehanakanodesu<SPC>");
  EXPECT_EQ(h.preedit().text, "私の名前は中野です");
  EXPECT_EQ(h.preedit().highlight_begin, 0);
  EXPECT_EQ(h.preedit().highlight_end, 2);
  h.type(im, "<RIGHT>");
  EXPECT_EQ(h.preedit().cursor, 2);
  EXPECT_EQ(h.preedit().highlight_begin, 2);
  EXPECT_EQ(h.preedit().highlight_end, 5);
  // Shift+Right lets the current clause take one more reading character.
  EXPECT_EQ(h.key(im, 0, UI_IM_KEY_RIGHT, UI_IM_SHIFT_MASK), 0);
  std::string grown = h.preedit().text;
  EXPECT_EQ(grown.rfind("私の", 0), 0u);
  EXPECT_GT(h.preedit().highlight_end - h.preedit().highlight_begin, 0);
  EXPECT_EQ(h.key(im, 0, UI_IM_KEY_LEFT, UI_IM_SHIFT_MASK), 0);
  EXPECT_EQ(h.preedit().text, "私の名前は中野です");
  EXPECT_EQ(h.preedit().highlight_end, 5);
  h.type(im, "<LEFT><LEFT>");
  EXPECT_EQ(h.preedit().highlight_begin, 0);
  h.type(im, "<RET>");
  EXPECT_EQ(h.committed_text(), "私の名前は中野です");
  EXPECT_EQ(h.destroy(im), 0);
}

TEST_F(ImeWnn, CandidatePagesNumberTheirEntries) {
  // こう has well over a hundred candidates on this server.
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  h.type(im, kOn);
  h.type(im, "kou<SPC>");
  for (int i = 0; i < 95; i++) h.type(im, "<DOWN>");
  std::string page = h.status().text;
  ASSERT_NE(page.find("\n"), std::string::npos) << page;
  std::vector<std::string> lines;
  for (size_t at = 0, nl; at <= page.size(); at = nl + 1) {
    nl = page.find('\n', at);
    if (nl == std::string::npos) nl = page.size();
    lines.push_back(page.substr(at, nl - at));
  }
  ASSERT_EQ(lines.size(), 5u) << page;
  const char *prefixes[] = {" 96 ", " 97 ", " 98 ", " 99 ", "100 "};
  for (int i = 0; i < 5; i++) EXPECT_EQ(lines[i].rfind(prefixes[i], 0), 0u) << lines[i];
  EXPECT_NE(h.preedit().text.find(" [96/"), std::string::npos) << h.preedit().text;
  EXPECT_EQ(h.destroy(im), 0);
}

TEST_F(ImeWnn, ReadingLongerThanTheServerTakes) {
  host h("EUC-JP");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  h.type(im, kOn);
  std::string keys(700, 'a'), kana;
  for (int i = 0; i < 700; i++) kana += "あ";
  h.type(im, keys.c_str());
  h.type(im, "<SPC>");
  // The server refuses it: the error is shown, the reading stays and commits.
  EXPECT_EQ(h.status().text.rfind("Wnn: ", 0), 0u) << h.status().text;
  EXPECT_EQ(h.preedit().text, kana);
  h.type(im, "<RET>");
  EXPECT_EQ(h.committed_text(), kana);
  EXPECT_EQ(h.destroy(im), 0);
}

TEST_F(ImeWnn, InstancesShareTheFirstHostTable) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *a = h.create(nullptr);
  ASSERT_NE(a, nullptr);
  ui_im *b = h.create(nullptr, IM_API_MAGIC, h.second_syms(), h.term_encoding());
  ASSERT_NE(b, nullptr);
  h.setup_instance(b);
  h.type(b, kOn);
  h.type(b, "ka");
  EXPECT_EQ(h.second_syms_calls(), 0);
  EXPECT_EQ(h.destroy(b), 1);
  EXPECT_EQ(h.destroy(a), 0);
  // With none alive, the next instance takes the table it is given.
  ui_im *c = h.create(nullptr, IM_API_MAGIC, h.second_syms(), h.term_encoding());
  ASSERT_NE(c, nullptr);
  h.setup_instance(c);
  h.type(c, kOn);
  EXPECT_GT(h.second_syms_calls(), 0);
  EXPECT_EQ(h.destroy(c), 0);
}

TEST_F(ImeWnn, FocusShowsTheCandidateWindow) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  h.type(im, "<FOCUSIN><FOCUSOUT>");  // no window: nothing happens
  EXPECT_TRUE(h.candidate_log().empty());
  h.attach_candidate_window(im);
  h.type(im, "<FOCUSIN><FOCUSOUT>");
  EXPECT_EQ(h.candidate_log().size(), 2u);
  EXPECT_EQ(h.destroy(im), 0);
}

TEST_F(ImeWnn, ConstructionFailuresReleaseEverything) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  // The API version is compared over all 64 bits.
  EXPECT_EQ(h.create(nullptr, IM_API_MAGIC | (1ull << 32), h.syms(), h.term_encoding()), nullptr);
  EXPECT_EQ(h.create(nullptr, IM_API_MAGIC ^ 1, h.syms(), h.term_encoding()), nullptr);
  h.fail.parser_new = 0;
  EXPECT_EQ(h.create(nullptr), nullptr);
  h.fail.parser_new = -1;
  h.fail.conv_new = 0;
  EXPECT_EQ(h.create(nullptr), nullptr);
  h.fail.conv_new = -1;
  // A failure while another instance lives leaves the shared parts alone.
  ui_im *a = h.create(nullptr);
  ASSERT_NE(a, nullptr);
  h.fail.parser_new = 0;
  EXPECT_EQ(h.create(nullptr), nullptr);
  h.fail.parser_new = -1;
  h.type(a, kOn);
  h.type(a, "kanji<SPC><RET>");
  EXPECT_EQ(h.committed_text(), "漢字");
  EXPECT_EQ(h.destroy(a), 0);
}

TEST(ImeWnnFaults, NoServer) {
  wnntest::jserver server;
  if (!server.start()) GTEST_SKIP() << server.why();
  setenv("JSERVER", server.address().c_str(), 1);
  setenv("WNNENVRC4", server.readonly_envrc().c_str(), 1);
  server.kill();
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  EXPECT_EQ(h.create(nullptr), nullptr);
}

TEST(ImeWnnFaults, ServerKilledDuringAConversion) {
  wnntest::jserver server;
  if (!server.start()) GTEST_SKIP() << server.why();
  setenv("JSERVER", server.address().c_str(), 1);
  setenv("WNNENVRC4", server.readonly_envrc().c_str(), 1);
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  h.type(im, kOn);
  h.type(im, "kanji<SPC>");
  EXPECT_EQ(h.preedit().text, "漢字");
  server.kill();
  // The next candidate needs the server: an error shows, the clause stays.
  h.type(im, "<SPC>");
  EXPECT_EQ(h.status().text.rfind("Wnn: ", 0), 0u) << h.status().text;
  EXPECT_EQ(h.preedit().text, "漢字");
  // Back to the reading; converting again fails the same way, nothing is lost.
  h.type(im, "<BS>");
  EXPECT_EQ(h.preedit().text, "かんじ");
  h.type(im, "ga<SPC>");
  EXPECT_EQ(h.status().text.rfind("Wnn: ", 0), 0u) << h.status().text;
  EXPECT_EQ(h.preedit().text, "かんじが");
  h.type(im, "<RET>");
  EXPECT_EQ(h.committed_text(), "かんじが");
  EXPECT_EQ(h.destroy(im), 0);
}

// The client library crashes on LP64 when it has made a per-user file on
// the server and a notice handler is set; a fresh server with the packaged
// environment file makes a dozen of them for the first instance.
TEST(ImeWnnFaults, FreshServerMakesTheUsersFiles) {
  if (access(wnntest::kPackagedEnvrc, R_OK) != 0) GTEST_SKIP() << "no packaged wnnenvrc";
  wnntest::jserver server;
  if (!server.start()) GTEST_SKIP() << server.why();
  setenv("JSERVER", server.address().c_str(), 1);
  setenv("WNNENVRC4", wnntest::kPackagedEnvrc, 1);
  ASSERT_EQ(server.user_file_count(wnntest::login_name()), 0);
  host h("UTF-8");
  ASSERT_TRUE(h.load("wnn"));
  ui_im *im = h.create(nullptr);
  ASSERT_NE(im, nullptr);
  EXPECT_GT(server.user_file_count(wnntest::login_name()), 5);
  h.type(im, kOn);
  h.type(im, "kanji<SPC><RET>");
  EXPECT_EQ(h.committed_text(), "漢字");
  EXPECT_EQ(h.destroy(im), 0);
}

}  // namespace

// The conversion buffer against a real Wnn server started by the test.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include <wnn/jllib.h>

#include "jc_conv.h"
#include "jserver.h"
#include "wnn_text.h"

namespace {

using wnntest::reading;
using wnntest::utf8;

int g_confirms = 0;
int g_messages = 0;
int confirm(const char *) { return ++g_confirms; }
int message(const char *) { return ++g_messages; }

class JcConv : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new wnntest::jserver;
    if (!server_->start()) return;
    setenv("JSERVER", server_->address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->running()) GTEST_SKIP() << server_->why();
    wnn_ = jcOpen(nullptr, "", 0, server_->readonly_envrc().c_str(), message, confirm, 0);
    ASSERT_NE(wnn_, nullptr);
    buf_ = jcCreateBuffer(wnn_, 0, 0);
    ASSERT_NE(buf_, nullptr);
  }
  void TearDown() override {
    if (buf_) {
      EXPECT_EQ(jcDestroyBuffer(buf_, 0), 0);
    }
    jcClose(wnn_);
  }

  void type(const std::string &text) {
    for (unsigned short c : reading(text)) ASSERT_EQ(jcInsertChar(buf_, c), 0);
  }
  std::string display() const { return utf8(buf_->display, buf_->display_end); }
  std::string reading_text() const { return utf8(buf_->reading, buf_->reading_end); }
  std::string clause(int i) const {
    return utf8(buf_->display + buf_->clauses[i].display,
                buf_->clauses[i + 1].display - buf_->clauses[i].display);
  }
  // "text/text/..." of every clause, converted ones as shown.
  std::string clauses() const {
    std::string s;
    for (int i = 0; i < buf_->n; i++) s += (i ? "/" : "") + clause(i);
    return s;
  }

  static wnntest::jserver *server_;
  struct wnn_buf *wnn_ = nullptr;
  jc_conv_buf *buf_ = nullptr;
};

wnntest::jserver *JcConv::server_ = nullptr;

// What the client library alone makes of a reading: clause texts and
// large-clause tops.
void library_conversion(const std::string &text, std::string *clauses, std::string *tops) {
  struct wnn_buf *w = jl_open_lang(const_cast<char *>("quillon-reference"), getenv("JSERVER"),
                                   const_cast<char *>("ja_JP"), nullptr, nullptr, nullptr, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(jl_env_get(w), nullptr);
  char grammar[1024];
  if (jl_fuzokugo_get_e(jl_env_get(w), grammar) < 0) {
    std::string rc = std::string(getenv("QUILLON_TEST_ENVRC"));
    ASSERT_EQ(jl_set_env_wnnrc(jl_env_get(w), rc.data(), nullptr, nullptr), 0);
  }
  std::vector<unsigned short> y = reading(text);
  y.push_back(0);
  ASSERT_GT(jl_ren_conv(w, y.data(), 0, -1, WNN_NO_USE), 0);
  for (int i = 0; i < jl_bun_suu(w); i++) {
    w_char area[512];
    int len = jl_kanji_len(w, i, i + 1);
    wnn_get_area(w, i, i + 1, area, WNN_KANJI);
    *clauses += (i ? "/" : "") + utf8(area, len);
    *tops += jl_dai_top(w, i) ? '1' : '0';
  }
  jl_close(w);
}

TEST_F(JcConv, ConvertsAsTheLibraryDoes) {
  setenv("QUILLON_TEST_ENVRC", server_->readonly_envrc().c_str(), 1);
  struct Case {
    const char *reading;
    const char *expect;  // null: only compared with the library
  };
  const Case cases[] = {
      {"かんじ", "漢字"},
      {"わたしのなまえはなかのです", "私の/名前は/中野です"},
      {"きょうはいいてんきですね", nullptr},
      {"にほんごをにゅうりょくする", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reading);
    ASSERT_EQ(jcClear(buf_), 0);
    type(c.reading);
    ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0) << jcErrno;
    std::string lib, tops;
    library_conversion(c.reading, &lib, &tops);
    EXPECT_EQ(clauses(), lib);
    if (c.expect) {
      EXPECT_EQ(clauses(), c.expect);
    }
    std::string our_tops;
    for (int i = 0; i < buf_->n; i++) {
      EXPECT_EQ(jcIsConverted(buf_, i), 1);
      our_tops += buf_->clauses[i].top ? '1' : '0';
    }
    EXPECT_EQ(our_tops, tops);
    // The reading is kept beside the display; the dot starts the first clause.
    EXPECT_EQ(reading_text(), c.reading);
    EXPECT_EQ(buf_->cur, 0);
    EXPECT_EQ(jcDotOffset(buf_), 0);
    EXPECT_EQ(jcIsConverted(buf_, buf_->n), 0);
    EXPECT_EQ(jcIsConverted(buf_, buf_->n + 1), -1);
  }
}

TEST_F(JcConv, TypingAndDeleting) {
  // The first character makes clause 0 and moves the dot past it.
  ASSERT_EQ(jcInsertChar(buf_, reading("か")[0]), 0);
  EXPECT_EQ(buf_->n, 1);
  EXPECT_EQ(buf_->dot, 1);
  EXPECT_EQ(jcIsConverted(buf_, 0), 0);
  type("んじ");
  EXPECT_EQ(display(), "かんじ");
  // Insertion at a moved dot.
  ASSERT_EQ(jcMove(buf_, 0, 0), 0);
  ASSERT_EQ(jcMove(buf_, 0, 0), 0);
  EXPECT_EQ(jcDotOffset(buf_), 1);
  type("あ");
  EXPECT_EQ(display(), "かあんじ");
  ASSERT_EQ(jcDeleteChar(buf_, 1), 0);
  EXPECT_EQ(display(), "かんじ");
  ASSERT_EQ(jcDeleteChar(buf_, 0), 0);
  EXPECT_EQ(display(), "かじ");
  EXPECT_EQ(jcDotOffset(buf_), 1);
  ASSERT_EQ(jcMove(buf_, 0, 0), 0);
  EXPECT_EQ(jcMove(buf_, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_CANNOT_MOVE);
  EXPECT_EQ(jcDeleteChar(buf_, 1), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NOTHING_TO_DELETE);
  ASSERT_EQ(jcDeleteChar(buf_, 0), 0);
  ASSERT_EQ(jcDeleteChar(buf_, 0), 0);
  // The emptied clause is gone.
  EXPECT_EQ(buf_->n, 0);
  EXPECT_EQ(jcDeleteChar(buf_, 1), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NOTHING_TO_DELETE);
  EXPECT_EQ(jcConvert(buf_, 0, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NOTHING_TO_CONVERT);
}

TEST_F(JcConv, TextBuffersGrowPastTheirCapacity) {
  std::string text;
  for (int i = 0; i < 150; i++) text += "あい";
  type(text);
  EXPECT_GE(buf_->capacity, 300);
  EXPECT_EQ(display(), text);
  EXPECT_EQ(reading_text(), text);
}

TEST_F(JcConv, CancelKeepsTheWholeReading) {
  type("わたしのなまえはなかのです");
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  ASSERT_EQ(buf_->n, 3);
  ASSERT_EQ(jcMove(buf_, 0, 1), 0);
  int dot = buf_->dot;
  ASSERT_EQ(jcCancel(buf_), 0);
  EXPECT_EQ(buf_->n, 1);
  EXPECT_EQ(jcIsConverted(buf_, 0), 0);
  EXPECT_EQ(display(), "わたしのなまえはなかのです");
  EXPECT_EQ(buf_->dot, dot);
  EXPECT_EQ(buf_->lc_start, 0);
  EXPECT_EQ(buf_->lc_end, 1);
  // Back to the reading's end, and the same conversion again.
  ASSERT_EQ(jcBottom(buf_), 0);
  EXPECT_EQ(jcDotOffset(buf_), 13);
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  EXPECT_EQ(clauses(), "私の/名前は/中野です");
}

TEST_F(JcConv, MovingBetweenClauses) {
  type("わたしのなまえはなかのです");
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  EXPECT_EQ(jcMove(buf_, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_CANNOT_MOVE);
  ASSERT_EQ(jcMove(buf_, 0, 1), 0);
  EXPECT_EQ(buf_->cur, 1);
  ASSERT_EQ(jcMove(buf_, 1, 1), 0);
  EXPECT_EQ(buf_->cur, 2);
  EXPECT_EQ(buf_->dot, 8);
  EXPECT_EQ(jcMove(buf_, 0, 1), -1);
  EXPECT_EQ(jcErrno, JC_ERR_CANNOT_MOVE);
  // Typing into a converted clause turns it back into its reading only.
  type("ね");
  EXPECT_EQ(clauses(), "私の/名前は/ねなかのです");
  EXPECT_EQ(jcIsConverted(buf_, 1), 1);
  EXPECT_EQ(jcIsConverted(buf_, 2), 0);
  EXPECT_EQ(reading_text(), "わたしのなまえはねなかのです");
}

TEST_F(JcConv, DeletingAcrossClauses) {
  type("わたしのなまえはなかのです");
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  ASSERT_EQ(jcMove(buf_, 0, 1), 0);
  // Before the dot: the previous clause turns back into reading and loses
  // its last character; the clauses after it stay converted.
  ASSERT_EQ(jcDeleteChar(buf_, 1), 0);
  EXPECT_EQ(clauses(), "わたし/名前は/中野です");
  EXPECT_EQ(jcIsConverted(buf_, 0), 0);
  EXPECT_EQ(jcIsConverted(buf_, 1), 1);
  EXPECT_EQ(buf_->dot, 3);
  // After the dot at a clause end: the next clause turns back into reading.
  ASSERT_EQ(jcDeleteChar(buf_, 0), 0);
  EXPECT_EQ(clauses(), "わたし/まえは/中野です");
  EXPECT_EQ(reading_text(), "わたしまえはなかのです");
  EXPECT_EQ(buf_->dot, 3);
  // Converting the clause after the dot again: the Wnn buffer still lines
  // up, so the clauses cover the reading exactly.
  ASSERT_EQ(jcMove(buf_, 0, 1), 0);
  ASSERT_EQ(jcMove(buf_, 0, 1), 0);
  ASSERT_EQ(jcMove(buf_, 0, 1), 0);
  EXPECT_EQ(buf_->cur, 1);
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0) << jcErrno;
  EXPECT_EQ(clause(0), "わたし");
  EXPECT_EQ(jcIsConverted(buf_, 1), 1);
  std::string joined;
  for (int i = 0; i < buf_->n; i++) joined += clause(i);
  EXPECT_EQ(joined, display());
  EXPECT_EQ(buf_->clauses[buf_->n].reading, 11);
}

TEST_F(JcConv, ResizingClauses) {
  type("わたしのなまえはなかのです");
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  // Shrinking with conversion: the first clause reads one character less.
  ASSERT_EQ(jcShrink(buf_, 0, 1), 0) << jcErrno;
  EXPECT_EQ(buf_->clauses[1].reading, 3);
  EXPECT_EQ(reading_text(), "わたしのなまえはなかのです");
  for (int i = 0; i < buf_->n; i++) EXPECT_EQ(jcIsConverted(buf_, i), 1);
  // And back.
  ASSERT_EQ(jcExpand(buf_, 0, 1), 0) << jcErrno;
  EXPECT_EQ(buf_->clauses[1].reading, 4);
  EXPECT_EQ(clause(0), "私の");
  // Without conversion: the clause and the rest become plain reading.
  ASSERT_EQ(jcExpand(buf_, 0, 0), 0);
  EXPECT_EQ(buf_->n, 2);
  EXPECT_EQ(clauses(), "わたしのな/まえはなかのです");
  EXPECT_EQ(jcIsConverted(buf_, 0), 0);
  // Limits: the last clause cannot grow, a one-character clause cannot shrink.
  ASSERT_EQ(jcBottom(buf_), 0);
  EXPECT_EQ(buf_->cur, 1);
  EXPECT_EQ(jcExpand(buf_, 0, 1), -1);
  EXPECT_EQ(jcErrno, JC_ERR_CANNOT_EXPAND);
  ASSERT_EQ(jcClear(buf_), 0);
  type("き");
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  EXPECT_EQ(jcShrink(buf_, 0, 1), -1);
  EXPECT_EQ(jcErrno, JC_ERR_CANNOT_SHRINK);
}

TEST_F(JcConv, CyclingCandidates) {
  type("かんじ");
  EXPECT_EQ(jcNext(buf_, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NOT_CONVERTED);
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  int count = 0, current = -1;
  ASSERT_EQ(jcCandidateInfo(buf_, 0, &count, &current), 0);
  EXPECT_GE(count, 5);
  EXPECT_EQ(current, 0);
  std::vector<std::string> all;
  for (int i = 0; i < count; i++) {
    jc_wchar text[256];
    ASSERT_EQ(jcGetCandidate(buf_, i, text, sizeof text), 0);
    all.push_back(
        utf8(text, std::char_traits<char16_t>::length(reinterpret_cast<char16_t *>(text))));
  }
  EXPECT_EQ(all[0], "漢字");
  EXPECT_EQ(jcGetCandidate(buf_, count, nullptr, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NO_SUCH_CANDIDATE);
  // Forward shows candidate 1, backward from 0 wraps to the last one.
  ASSERT_EQ(jcNext(buf_, 0, 0), 0);
  EXPECT_EQ(display(), all[1]);
  ASSERT_EQ(jcNext(buf_, 0, 1), 0);
  ASSERT_EQ(jcNext(buf_, 0, 1), 0);
  EXPECT_EQ(display(), all[count - 1]);
  ASSERT_EQ(jcCandidateInfo(buf_, 0, &count, &current), 0);
  EXPECT_EQ(current, count - 1);
  // A 4-byte destination holds one unit and the terminator.
  jc_wchar small[2] = {0xFFFF, 0xFFFF};
  ASSERT_EQ(jcGetCandidate(buf_, 0, small, 4), 0);
  EXPECT_EQ(small[0], 0xB4C1);
  EXPECT_EQ(small[1], 0);
}

TEST_F(JcConv, SingleCandidateClause) {
  // The section sign (EUC-JP A1F8) has no other form on this server.
  ASSERT_EQ(jcInsertChar(buf_, 0xA1F8), 0);
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0) << jcErrno;
  EXPECT_EQ(jcNext(buf_, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NO_CANDIDATES);
  EXPECT_EQ(jcCandidateInfo(buf_, 0, nullptr, nullptr), -1);
  EXPECT_EQ(jcErrno, JC_ERR_NO_CANDIDATES);
}

TEST(JcCandidateCopy, CutAt511UnitsAndTerminated) {
  std::vector<jc_wchar> text(600, 0xA4A2);
  text.push_back(0);
  struct Case {
    int size;    // destination bytes
    int expect;  // units copied
  };
  const Case cases[] = {{4, 1}, {2, 0}, {1024, 511}, {2048, 511}, {5, 1}};
  for (const Case &c : cases) {
    std::vector<jc_wchar> dst(c.size / 2 + 1, 0x1234);
    quillon_wnn::copy_candidate(text.data(), dst.data(), c.size);
    int copied = 0;
    while (copied < c.size / 2 && dst[copied] == 0xA4A2) copied++;
    EXPECT_EQ(copied, c.expect) << c.size;
    for (int i = copied; i < c.size / 2; i++) EXPECT_EQ(dst[i], 0) << c.size << " unit " << i;
    EXPECT_EQ(dst[c.size / 2], 0x1234) << "wrote past " << c.size << " bytes";
  }
}

TEST_F(JcConv, FixedBufferRefusesEdits) {
  type("かんじ");
  ASSERT_EQ(jcConvert(buf_, 0, 0, 0), 0);
  ASSERT_EQ(jcNext(buf_, 0, 0), 0);
  ASSERT_EQ(jcFix(buf_), 0) << jcErrno;
  EXPECT_EQ(jcFix(buf_), 0);
  EXPECT_EQ(jcInsertChar(buf_, 'a'), -1);
  EXPECT_EQ(jcErrno, JC_ERR_FIXED);
  EXPECT_EQ(jcNext(buf_, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_FIXED);
  EXPECT_EQ(jcCancel(buf_), -1);
  ASSERT_EQ(jcClear(buf_), 0);
  EXPECT_EQ(jcErrno, JC_ERR_NONE);
  EXPECT_EQ(jcInsertChar(buf_, 'a'), 0);
}

TEST_F(JcConv, ReadingLongerThanTheServerTakes) {
  std::string text;
  for (int i = 0; i < 700; i++) text += "あ";
  type(text);
  EXPECT_EQ(jcConvert(buf_, 0, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_WNN);
  // Nothing typed is lost, and the buffer still edits.
  EXPECT_EQ(jcIsConverted(buf_, 0), 0);
  EXPECT_EQ(display(), text);
  EXPECT_EQ(reading_text(), text);
  ASSERT_EQ(jcDeleteChar(buf_, 1), 0);
  EXPECT_EQ(buf_->reading_end, 699);
}

// A server of its own, killed in the middle of a conversion.
TEST(JcConvFaults, ServerKilledMidSession) {
  wnntest::jserver server;
  if (!server.start()) GTEST_SKIP() << server.why();
  struct wnn_buf *wnn =
      jcOpen(server.address().c_str(), "", 0, server.readonly_envrc().c_str(), message, confirm, 0);
  ASSERT_NE(wnn, nullptr);
  jc_conv_buf *buf = jcCreateBuffer(wnn, 0, 0);
  ASSERT_NE(buf, nullptr);
  for (unsigned short c : reading("かんじ")) ASSERT_EQ(jcInsertChar(buf, c), 0);
  ASSERT_EQ(jcConvert(buf, 0, 0, 0), 0);
  server.kill();
  EXPECT_EQ(jcNext(buf, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_WNN);
  EXPECT_EQ(utf8(buf->display, buf->display_end), "漢字");
  ASSERT_EQ(jcCancel(buf), 0);
  EXPECT_EQ(utf8(buf->display, buf->display_end), "かんじ");
  EXPECT_EQ(jcConvert(buf, 0, 0, 0), -1);
  EXPECT_EQ(jcErrno, JC_ERR_WNN);
  EXPECT_EQ(utf8(buf->reading, buf->reading_end), "かんじ");
  EXPECT_EQ(jcFix(buf), -1);
  // Saving fails with the server gone; the buffer is then released unsaved.
  EXPECT_EQ(jcDestroyBuffer(buf, 1), -1);
  EXPECT_EQ(jcDestroyBuffer(buf, 0), 0);
  jcClose(wnn);
}

TEST(JcConvFaults, NoServer) {
  wnntest::jserver server;
  if (!server.start()) GTEST_SKIP() << server.why();
  std::string address = server.address();
  server.kill();
  EXPECT_EQ(jcOpen(address.c_str(), "", 0, "", message, confirm, 0), nullptr);
  EXPECT_EQ(jcErrno, JC_ERR_WNN);
}

// On LP64 the client library crashes formatting its notice after it made a
// per-user file when a notice handler is set; jcOpen must survive a fresh
// server with the packaged environment file (the default one), which makes
// a dozen of them.
TEST(JcConvFaults, FreshServerWithPerUserFiles) {
  wnntest::jserver server;
  if (!server.start()) GTEST_SKIP() << server.why();
  if (access(wnntest::kPackagedEnvrc, R_OK) != 0) GTEST_SKIP() << "no packaged wnnenvrc";
  // With no file named and no variable set, the library's own file is used.
  unsetenv("WNNENVRC4");
  unsetenv("WNNENVRC6");
  unsetenv("WNNENVRC");
  g_confirms = 0;
  struct wnn_buf *wnn = jcOpen(server.address().c_str(), "", 0, "", message, confirm, 0);
  ASSERT_NE(wnn, nullptr);
  EXPECT_GT(g_confirms, 0);
  EXPECT_GT(server.user_file_count(wnntest::login_name()), 5);
  jc_conv_buf *buf = jcCreateBuffer(wnn, 0, 0);
  for (unsigned short c : reading("かんじ")) ASSERT_EQ(jcInsertChar(buf, c), 0);
  ASSERT_EQ(jcConvert(buf, 0, 0, 0), 0);
  EXPECT_EQ(utf8(buf->display, buf->display_end), "漢字");
  EXPECT_EQ(jcDestroyBuffer(buf, 1), 0);
  jcClose(wnn);
}

}  // namespace

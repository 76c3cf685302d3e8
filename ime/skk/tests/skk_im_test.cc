// ime-skk through the real test host: typed keys against preedit, candidate
// pages, status texts and committed bytes, with the fixture dictionary,
// Debian's SKK-JISYO.L and a yaskkserv on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "im_test_host.h"
#include "skk_peer.h"

namespace {

using imtest::host;
using imtest::im_case;

std::string fixture() { return std::string(getenv("QUILLON_SKK_FIXTURES")) + "/fixture.jisyo"; }

std::string repeat(const char *s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Skk : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = skktest::make_temp_dir();
    ASSERT_FALSE(home_.empty());
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    skktest::stop(server_);
    skktest::remove_tree(home_);
  }
  std::string local_path() const { return home_ + "/.quillon/skk-jisyo"; }
  std::string home_;
  skktest::server server_;
};

TEST_F(Skk, InfoAndApiVersion) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("skk"));
  im_info *info = h.get_info("ja_JP.UTF-8", "UTF-8");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->id, "skk");
  EXPECT_STREQ(info->name, "Skk");
  EXPECT_EQ(info->num_args, 0u);
  EXPECT_EQ(info->args, nullptr);
  host::free_info(info);
  EXPECT_EQ(h.create(nullptr, IM_API_MAGIC | (uint64_t{1} << 32), h.syms(), h.term_encoding()),
            nullptr);
}

TEST_F(Skk, TypingWithTheFixtureDictionary) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("skk"));
  std::string engine = fixture();
  std::string long_preedit = repeat("永", 100) + "く";
  std::string full_keys = "K" + repeat("a", 64) + "ki";
  std::string full_reading = "か" + repeat("あ", 63);  // 64 characters: "ki" finds no room
  imtest::expect_cases(
      h, engine.c_str(), "<TOGGLE>",
      {
          // keys, committed, preedit, status
          {"kanji", "かんじ", "", "かな"},
          {"kka", "っか", "", nullptr},
          {"nn", "ん", "", nullptr},
          {"yi", "", "", nullptr},
          {",-1", "，ー１", "", nullptr},
          {"k!", "k！", "", nullptr},
          {"qtya", "チャ", "", "カナ"},
          {"Tesuto", "", "てすと", nullptr},
          {"Tesuto ", "", "甲 [1/2]", nullptr},
          {"Tesuto  ", "", "丙 [2/2]", nullptr},
          {"Tesuto   ", "", "てすと:", "かな"},    // past the last: registration
          {"Tesuto <C-g>", "", "てすと", "かな"},  // back to the reading
          {"Tesuto <RET>", "甲", "", nullptr},
          {"Tesuto a", "甲あ", "", nullptr},  // typing commits the candidate
          {"OkuRu", "", "送る", nullptr},     // okurigana: the dictionary form おくr
          {"OkuRu <RET>", "贈る", "", nullptr},
          {"NagaKu", "", long_preedit.c_str(), nullptr},  // a result of 100 characters and more
          {full_keys.c_str(), "", full_reading.c_str(), nullptr},
          {"KaKu", "", "かk:", nullptr},   // no candidate: registration of かk
          {"KaKKu", "", "かk:", nullptr},  // っく is okurigana too
          {"Pe-ji      ", "", "六 [6/7]", "6 六 7 七"},
          {"Ka<S- >", "か", "", ""},   // Shift+Space commits and turns off
          {"Ka<TOGGLE>", "", "", ""},  // toggling off drops the reading
          {"Ka<BS>", "", "", nullptr},
          {"Kan<BS>", "", "か", nullptr},
          {"lab", "ab", "", "SKK"},
          {"Lab1", "ａｂ１", "", "全英"},
          {"lab<C-j>ka", "abか", "", "かな"},
          {"/abc", "", "abc", "SKK"},
      });
}

TEST_F(Skk, CandidatePagesAndCommittedBytes) {
  if (access(skktest::kJisyoL, R_OK) != 0) GTEST_SKIP() << "skkdic is not installed";
  for (const char *enc : {"UTF-8", "EUC-JP"}) {
    SCOPED_TRACE(enc);
    host h(enc);
    ASSERT_TRUE(h.load("skk"));
    imtest::expect_cases(
        h, skktest::kJisyoL, "<TOGGLE>",
        {
            {"Kanji ", "", "漢字 [1/12]", "かな"},
            {"Kanji     ", "", "寛治 [5/12]", nullptr},
            {"Kanji      ", "", "莞爾 [6/12]", "6 莞爾 7 完爾 8 完治 9 官寺 10 換字"},
            {"Kanji      <LEFT>", "", "寛治 [5/12]", "1 漢字 2 幹事 3 監事 4 感じ 5 寛治"},
            {"Kanji <DOWN>", "", "莞爾 [6/12]", "6 莞爾 7 完爾 8 完治 9 官寺 10 換字"},
            {"Kanji <RET>", "漢字", "", nullptr,
             strcmp(enc, "UTF-8") == 0 ? "\xE6\xBC\xA2\xE5\xAD\x97" : "\xB4\xC1\xBB\xFA"},
        });
  }
}

TEST_F(Skk, SameSessionsThroughYaskkserv) {
  std::string missing = skktest::yaskkserv_missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  ASSERT_TRUE(skktest::start_yaskkserv(server_, {skktest::kJisyoLServer}));
  std::string engine = "127.0.0.1:" + std::to_string(server_.port);
  host h("EUC-JP");
  ASSERT_TRUE(h.load("skk"));
  imtest::expect_cases(
      h, engine.c_str(), "<TOGGLE>",
      {
          {"Kanji ", "", "漢字 [1/12]", "かな"},
          {"Kanji      ", "", "莞爾 [6/12]", "6 莞爾 7 完爾 8 完治 9 官寺 10 換字"},
          {"Kanji <RET>", "漢字", "", nullptr, "\xB4\xC1\xBB\xFA"},
          {"OkuRu", "", "送る", nullptr},
          // Completion from the server: the readings it offers for かんじ.
          {"Kanji<TAB>", "", "かんじ", nullptr},
          {"Kanji<TAB><TAB>", "", "かんじいがい", nullptr},
          {"Kanji<TAB><TAB><C-g>", "", "かんじ", nullptr},
          {"Kanjo<TAB><TAB> ", "", "感情 [1/10]", nullptr},  // かんじょ, かんじょう
      });
}

TEST_F(Skk, InstancesShareTheFirstTableAndTheCandidateWindow) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("skk"));
  std::string engine = fixture();
  ui_im *a = h.create(engine.c_str());
  ui_im *b = h.create(engine.c_str(), IM_API_MAGIC, h.second_syms(), h.term_encoding());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  h.attach_candidate_window(b);
  h.clear();
  h.type(b, "<TOGGLE>Pe-ji      ");
  EXPECT_EQ(h.second_syms_calls(), 0);
  EXPECT_EQ(h.preedit().text, "六 [6/7]");
  EXPECT_EQ(h.status().text, "かな");  // the host shows candidates in its own window
  h.type(b, "<FOCUSOUT><FOCUSIN>");
  EXPECT_EQ(h.candidate_log(), (std::vector<std::string>{"hide", "show"}));
  h.type(a, "<FOCUSOUT>");  // no candidate window: nothing
  EXPECT_EQ(h.candidate_log().size(), 2u);
  EXPECT_EQ(h.destroy(a), 1);
  EXPECT_EQ(h.destroy(b), 0);
  // With no instance left, the next constructor takes its own table.
  ui_im *c = h.create(engine.c_str(), IM_API_MAGIC, h.second_syms(), h.term_encoding());
  ASSERT_NE(c, nullptr);
  EXPECT_GT(h.second_syms_calls(), 0);
  EXPECT_EQ(h.destroy(c), 0);
  // A host converter that cannot be made: no instance, and none counted.
  h.fail.conv_new = 0;
  EXPECT_EQ(h.create(engine.c_str()), nullptr);
  h.fail.conv_new = -1;
  ui_im *d = h.create(engine.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(h.destroy(d), 0);
}

TEST_F(Skk, CharactersTheTerminalCannotHoldAreReported) {
  std::string dict = home_ + "/utf8.jisyo";
  std::ofstream(dict, std::ios::binary) << "えも /笑\xF0\x9F\x98\x80/\n";
  dict += ":utf8";
  host h("EUC-JP");
  ASSERT_TRUE(h.load("skk"));
  ui_im *im = h.create(dict.c_str());
  ASSERT_NE(im, nullptr);
  h.type(im, "<TOGGLE>Emo ");
  EXPECT_EQ(h.preedit().text, "笑\xF0\x9F\x98\x80 [1/1]");
  testing::internal::CaptureStderr();
  h.type(im, "<RET>");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.committed(), "\xBE\xD0");  // 笑; EUC-JP has no form for U+1F600
  EXPECT_NE(err.find("Not sent: 1 character(s) with no form in the terminal encoding."),
            std::string::npos)
      << err;
  h.destroy(im);
}

TEST_F(Skk, RegistrationLearningAndANewInstance) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("skk"));
  std::string engine = fixture();
  ui_im *im = h.create(engine.c_str());
  ASSERT_NE(im, nullptr);
  h.type(im, "<TOGGLE>Nai ");  // no candidate: registration opens
  EXPECT_EQ(h.preedit().text, "ない:");
  h.type(im, "mu");
  EXPECT_EQ(h.preedit().text, "ない:む");
  h.type(im, "Tesuto  ");  // a conversion inside the registration
  EXPECT_EQ(h.preedit().text, "ない:む丙 [2/2]");
  h.type(im, "<RET>");
  EXPECT_EQ(h.preedit().text, "ない:む丙");
  h.type(im, "<RET>");  // an empty reading ends the registration
  EXPECT_EQ(h.committed_text(), "む丙");
  EXPECT_EQ(h.preedit().text, "");
  h.clear();
  h.type(im, "Tesuto <RET>");  // 丙 was learned for てすと inside the registration
  EXPECT_EQ(h.committed_text(), "丙");
  // A second instance shares the dictionaries; deleting the first is not
  // the last deletion, so nothing is saved yet.
  ui_im *second = h.create(engine.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(h.destroy(im), 1);
  EXPECT_NE(access(local_path().c_str(), F_OK), 0);
  EXPECT_EQ(h.destroy(second), 0);
  // The last deletion saved the learned words.
  std::string saved = read_text(local_path());
  EXPECT_NE(saved.find("ない /む丙/\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("てすと /丙/\n"), std::string::npos) << saved;
  imtest::expect_cases(h, engine.c_str(), "<TOGGLE>",
                       {
                           {"Tesuto ", "", "丙 [1/2]", nullptr},
                           {"Nai ", "", "む丙 [1/1]", nullptr},
                       });
}

TEST_F(Skk, LongRegistrationAndOkuriganaKeepInsideTheirStores) {
  host h("UTF-8");
  ASSERT_TRUE(h.load("skk"));
  std::string engine = fixture();
  ui_im *im = h.create(engine.c_str());
  ASSERT_NE(im, nullptr);
  // Register 100 characters of 永 and two more: the word keeps what a
  // look-up can give back.
  h.type(im, "<TOGGLE>Mada ");
  EXPECT_EQ(h.preedit().text, "まだ:");
  h.type(im, "NagaKu<RET>NagaKu<RET>");
  std::string prompt = h.preedit().text;
  EXPECT_EQ(prompt.substr(0, strlen("まだ:")), "まだ:");
  h.type(im, "<RET>");
  std::string committed = h.committed_text();
  EXPECT_EQ(committed.size(), std::string("永").size() * 100);
  EXPECT_EQ(committed.substr(0, 3), "永");
  EXPECT_EQ(h.destroy(im), 0);
}

}  // namespace

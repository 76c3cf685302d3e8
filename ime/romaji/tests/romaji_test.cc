// Key sequences through the romaji step, read back as UTF-8 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_utf8_conv.h>

#include "romaji.h"

namespace {

struct Store {
  std::vector<unsigned> codes;
};

void append(void *ctx, unsigned code) { static_cast<Store *>(ctx)->codes.push_back(code); }
void remove_last(void *ctx) {
  auto &codes = static_cast<Store *>(ctx)->codes;
  ASSERT_FALSE(codes.empty()) << "took back a letter that was never shown";
  codes.pop_back();
}

std::string to_utf8(const std::vector<unsigned> &codes) {
  std::string euc;
  for (unsigned c : codes) {
    if (c > 0xFF) euc += static_cast<char>(c >> 8);
    euc += static_cast<char>(c & 0xFF);
  }
  ef_parser *parser = ef_eucjp_parser_new();
  ef_conv *conv = ef_utf8_conv_new();
  parser->init(parser);
  parser->set_input(parser, reinterpret_cast<const unsigned char *>(euc.data()), euc.size());
  std::string out;
  unsigned char buf[64];
  while (size_t n = conv->convert(conv, buf, sizeof buf, parser))
    out.append(reinterpret_cast<char *>(buf), n);
  conv->destroy(conv);
  parser->destroy(parser);
  return out;
}

struct Typed {
  std::string text;      // everything in the target afterwards, pending letter included
  std::string produced;  // one digit per key
  im_romaji_state state;
};

Typed type(const std::string &keys, int katakana = 0) {
  Store store;
  im_romaji_target target = {append, remove_last, &store, katakana};
  Typed run{};
  for (char k : keys) run.produced += im_romaji_step(&target, &run.state, k) ? '1' : '0';
  run.text = to_utf8(store.codes);
  return run;
}

TEST(Romaji, Sequences) {
  struct Case {
    const char *keys;
    int katakana;
    const char *text;
    const char *produced;
  };
  const Case cases[] = {
      // kanji: k pending, か, n pending, j after n gives ん, じ.
      {"kanji", 0, "かんじ", "11111"},
      {"k", 0, "k", "1"},
      {"kka", 0, "っか", "111"},
      {"nn", 0, "ん", "11"},
      {"nna", 0, "んあ", "111"},
      {"kya", 0, "きゃ", "111"},
      {"nya", 0, "にゃ", "111"},
      {"xya", 0, "ゃ", "111"},
      {"cha", 0, "ちゃ", "111"},
      {"chi", 0, "ち", "111"},
      {"shi", 0, "し", "111"},
      {"sho", 0, "しょ", "111"},
      {"dhi", 0, "でぃ", "111"},
      {"fa", 0, "ふぁ", "11"},
      {"fu", 0, "ふ", "11"},
      {"ja", 0, "じゃ", "11"},
      {"je", 0, "じぇ", "11"},
      {"ji", 0, "じ", "11"},
      {"wo", 0, "を", "11"},
      {"la", 0, "ぁ", "11"},
      {"aiueo", 0, "あいうえお", "11111"},
      // Empty table entries drop the pending letter and produce nothing.
      {"yi", 0, "", "10"},
      {"wu", 0, "", "10"},
      {"va", 0, "", "10"},
      {"qa", 0, "", "10"},
      // A consonant that cannot continue is put back as a plain letter.
      {"tsu", 0, "tす", "111"},
      {"zya", 0, "じゃ", "111"},
      {"wy", 0, "wy", "11"},
      {"dhk", 0, "でhk", "111"},
      {"n ", 0, "ん ", "11"},
      {"Ka", 0, "か", "11"},
      // Symbols and digits come out full width.
      {",", 0, "，", "1"},
      {"-", 0, "ー", "1"},
      {"1", 0, "１", "1"},
      {"k!", 0, "k！", "11"},
      {"n.", 0, "n。", "11"},
      {"`", 0, "`", "1"},
      // Katakana flag.
      {"tya", 1, "チャ", "111"},
      {"kka", 1, "ッカ", "111"},
      {"nn", 1, "ン", "11"},
      {"a-", 1, "アー", "11"},
  };
  for (const Case &c : cases) {
    Typed run = type(c.keys, c.katakana);
    EXPECT_EQ(run.text, c.text) << c.keys;
    EXPECT_EQ(run.produced, c.produced) << c.keys;
  }
}

TEST(Romaji, PendingState) {
  struct Case {
    const char *keys;
    int pending;
    int shown;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"k", 'k' - 'a', 'k'},
      {"ky", IM_ROMAJI_ROW_SMALL_Y, 'y'},
      {"dh", IM_ROMAJI_ROW_SMALL_Y, 'h'},
      {"sh", IM_ROMAJI_ROW_CH_SH, 'h'},
      {"x", IM_ROMAJI_ROW_SMALL, 'x'},
      {"y", 'y' - 'a', 'y'},
      {"kk", 'k' - 'a', 'k'},
      {"ka", 0, 0},
      {"k,", 0, 0},
  };
  for (const Case &c : cases) {
    Typed run = type(c.keys);
    EXPECT_EQ(run.state.pending, c.pending) << c.keys;
    EXPECT_EQ(run.state.shown, c.shown) << c.keys;
  }
}

TEST(Romaji, EverySymbolKey) {
  // Each key of the symbol range maps to its full-width form; nothing else does.
  const char *keys = "!\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_{|}~";
  const char *wide =
      "！”＃＄％＆’（）＊＋，ー。／０１２３４５６７８９：；＜＝＞？＠［￥］＾＿｛｜｝〜";
  EXPECT_EQ(type(keys).text, wide);
  EXPECT_EQ(im_romaji_symbol('a'), 0u);
  EXPECT_EQ(im_romaji_symbol('`'), 0u);
  EXPECT_EQ(im_romaji_symbol(0x80), 0u);
}

}  // namespace

// qrun's relay: text converted, escape sequences untouched, broken bytes
// shown, characters cut by a read boundary waiting for their rest.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "encodings.h"
#include "relay.h"

namespace {

// Feeds the chunks one at a time, then ends the stream.
std::string run(const char *from, const char *to, const std::vector<std::string> &chunks,
                qrun::unmappable policy = qrun::unmappable::question_mark,
                unsigned *unmapped = nullptr) {
  const tesselconv::encoding *f = tesselconv::find_encoding(from);
  const tesselconv::encoding *t = tesselconv::find_encoding(to);
  EXPECT_TRUE(f && t);
  // The relay takes ownership of the parser and converter and destroys them when run returns. The
  // flag comes from the source encoding, since it decides whether designations and SO/SI are read
  // as text or passed on.
  qrun::relay r(f->parser_new(), t->conv_new(), qrun::is_iso2022_text(f->name), policy);
  std::string out;
  for (const std::string &c : chunks) {
    // One relay takes every chunk, so a character or sequence cut between two of them resumes from
    // the state the previous feed left.
    r.feed(reinterpret_cast<const unsigned char *>(c.data()), c.size(), out);
  }
  // A lone lead byte, such as 0x93 in the SHIFT_JIS row, is still waiting here and becomes U+FFFD
  // only now.
  r.finish(out);
  // Taken after finish, so that characters converted there are counted too.
  if (unmapped) *unmapped = r.take_unmapped();
  return out;
}

struct Case {
  const char *what;
  const char *from;
  // Each element is one feed call, so a comma marks a read boundary. Adjacent literals without a
  // comma are one chunk, split only because \xFC followed by b would be read as a longer hex
  // escape.
  std::vector<std::string> chunks;
  // String sequences are not converted: the title row keeps raw F0 D2 before BEL, while the same
  // bytes after it become Пр.
  std::string want;  // UTF-8
};

const Case kToScreen[] = {
    {"EUC-JP text around a colour sequence",
     "EUC-JP",
     {"\xC6\xFC\xCB\xDC\x1B[31m\xB8\xEC\x1B[0m\r\n"},
     "日本\x1B[31m語\x1B[0m\r\n"},
    {"a kanji cut by the read boundary waits",
     "EUC-JP",
     {"a\xC6",
      "\xFC"
      "b"},
     "a日b"},
    {"an escape sequence cut by the read boundary", "EUC-JP", {"\x1B[3", "1mx"}, "\x1B[31mx"},
    {"a designation inside EUC-JP is passed on, not read as kanji",
     "EUC-JP",
     {"\x1B$B\x46\x7C\x1B(B"},
     "\x1B$BF|\x1B(B"},
    {"ISO-2022-JP designations are text",
     "ISO-2022-JP",
     {"a\x1B$B\x46\x7C\x4B\x5C\x1B(Bb\r\n"},
     "a日本b\r\n"},
    {"ISO-2022-JP designation cut by the read boundary",
     "ISO-2022-JP",
     {"\x1B$", "B\x46\x7C\x1B(", "B."},
     "日."},
    {"a byte that starts no character",
     "BIG5",
     {"a\xFF"
      "b"},
     "a\xEF\xBF\xBD"
     "b"},
    {"a character cut off by a control", "EUC-JP", {"\xC6\n"}, "\xEF\xBF\xBD\n"},
    {"an unfinished character at the end of the stream", "SHIFT_JIS", {"x\x93"}, "x\xEF\xBF\xBD"},
    {"a title string passes whole",
     "KOI8-R",
     {"\x1B]0;\xF0\xD2\x07\xF0\xD2"},
     "\x1B]0;\xF0\xD2\x07Пр"},
    {"Shift_JIS trail bytes in the ASCII range", "SHIFT_JIS", {"\x95\x5C\x8E\xA6"}, "表示"},
    {"Big5", "BIG5", {"\xA4\xA4\xA4\xE5\r\n"}, "中文\r\n"},
    {"KOI8-R", "KOI8-R", {"\xF0\xD2\xC9\xD7\xC5\xD4"}, "Привет"},
    {"Latin-1 with C1 and ESC sequences",
     "ISO-8859-1",
     {"caf\xE9 \x1B[1mok\x1B[m"},
     "café \x1B[1mok\x1B[m"},
};

TEST(Relay, ProgramOutputReachesTheScreenInUtf8) {
  for (const Case &c : kToScreen) {
    EXPECT_EQ(run(c.from, "UTF-8", c.chunks), c.want) << c.what;
  }
}

TEST(Relay, EveryReadSplitGivesTheSameScreen) {
  const std::string input = "\x1B[1m\xC6\xFC\xCB\xDC\xB8\xEC\x1B]0;t\x07 \xA4\xAB\xA4\xCA\xFF\r\n";
  const std::string whole = run("EUC-JP", "UTF-8", {input});
  // Starting at 1 and stopping before size keeps both parts non-empty. A split at 5, for example,
  // leaves C6 waiting in the relay until FC arrives.
  for (size_t i = 1; i < input.size(); i++) {
    EXPECT_EQ(run("EUC-JP", "UTF-8", {input.substr(0, i), input.substr(i)}), whole)
        << "split at " << i;
  }
}

TEST(Relay, KeysReachTheChildInItsEncoding) {
  unsigned unmapped = 0;
  // Arrow key, kana, Return.
  EXPECT_EQ(run("UTF-8", "EUC-JP", {"\x1B[A", "かな\r"}, qrun::unmappable::drop, &unmapped),
            "\x1B[A\xA4\xAB\xA4\xCA\r");
  EXPECT_EQ(unmapped, 0u);
  // A key EUC-JP cannot hold is not sent, and is counted.
  EXPECT_EQ(run("UTF-8", "EUC-JP",
                {"a\xF0\x9F\x98\x80"
                 "b"},
                qrun::unmappable::drop, &unmapped),
            "ab");
  // The four UTF-8 bytes decode to one character, so the hook counts one, not four.
  EXPECT_EQ(unmapped, 1u);
  // Each read of keys into ISO-2022-JP ends back in ASCII.
  {
    const tesselconv::encoding *f = tesselconv::find_encoding("UTF-8");
    const tesselconv::encoding *t = tesselconv::find_encoding("ISO-2022-JP");
    // The flag is false because the source is UTF-8; the ISO 2022 target has no bearing on it.
    qrun::relay r(f->parser_new(), t->conv_new(), false, qrun::unmappable::drop);
    r.set_close_to_ascii(true);
    std::string out;
    for (const char *key : {"日", "a", "本"}) {
      r.feed(reinterpret_cast<const unsigned char *>(key), strlen(key), out);
    }
    // After 日 the last escape written is ESC $ B, so ESC ( B is added and the converter reset,
    // which makes 本 write its designation again. The a writes no escape and gets nothing added.
    EXPECT_EQ(out, "\x1B$BF|\x1B(Ba\x1B$BK\\\x1B(B");
  }
  // On the screen side such a character shows as '?'.
  EXPECT_EQ(run("UTF-8", "KOI8-R", {"x\xE6\x97\xA5y"}), "x?y");
}

}  // namespace

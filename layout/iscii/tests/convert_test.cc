// The ISCII converter and the indtab_* modules it loads by name: the
// tokenizer's shapes and greedy longest-prefix conversion, digits without a
// table, bytes that start no token, long runs, and every module's size,
// order and telling rows.
#include <gtest/gtest.h>
#include <ombu/bl_dl.h>
#include <ombu/bl_mem.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "iscii_convert.h"

namespace {

using bytes = std::vector<uint8_t>;
using layout_iscii::byte_buf;

bytes convert(int cs, const bytes& in) {
  byte_buf out;
  EXPECT_TRUE(layout_iscii::convert(cs, in.data(), in.size(), out));
  return bytes(out.data(), out.data() + out.size());
}

constexpr int kHindi = 243;
constexpr int kTamil = 248;

struct convert_case {
  const char* name;
  int cs;
  bytes in;
  bytes out;
};

class Convert : public ::testing::TestWithParam<convert_case> {};

TEST_P(Convert, GivesGlyphCodes) {
  const auto& c = GetParam();
  EXPECT_EQ(convert(c.cs, c.in), c.out);
}

const convert_case kConvertCases[] = {
    // One token, found whole.
    {"syllable_in_one_lookup", kHindi, {0xC8, 0xE8, 0xC8, 0xDB}, {0xCE, 0x7B, 0x7B, 0xC9}},
    // Two modifiers are two tokens; each converts alone (the table's A1 A2
    // row gives the same).
    {"two_modifiers", kHindi, {0xA1, 0xA2}, {0xC4, 0xC6}},
    {"modifier_then_vowel", kHindi, {0xA1, 0xA4}, {0xC4, 0x2B}},
    {"modifier_then_other_class", kHindi, {0xA1, 0xD9}, {0xC4}},
    {"modifier_with_nukta_is_om", kHindi, {0xA1, 0xE9}, {0xC5}},
    {"two_nuktas_are_two_tokens", kHindi, {0xE9, 0xE9}, {0xC3, 0xC3}},
    {"digits_and_full_stop", kHindi, {0xF3, 0xF1, 0xFA, 0xEA}, {'2', '0', '9', '*'}},
    // Three pa joined by halants are not in the table: the longest prefix
    // (pa halant pa) is, then the halant, then pa.
    {"longest_prefix_then_rest",
     kHindi,
     {0xC8, 0xE8, 0xC8, 0xE8, 0xC8},
     {0x7B, 0x7B, 0xC9, 0xC8, 0x7B, 0xC9}},
    // The byte 4D starts no token; after a consonant it is tried with it
    // and then dropped.
    {"byte_m", kHindi, {0x4D, 0xB3, 0x4D}, {0x66, 0xC9}},
    {"other_bytes_only", kHindi, {0x20, 0xD9, 0xEB, 0xFF, 0x00}, {}},
    // Tamil's font follows ISCII order; only the halant has an entry.
    {"tamil_identity_and_halant", kTamil, {0xB3, 0xE8, 0xB8, 0xF2}, {0xB3, 0xE8, 0xEB, 0xB8, '1'}},
    {"charset_without_table", 250, {0xB3, 0xF2}, {}},
    {"not_iscii", 18, {0xB3}, {}},
};

INSTANTIATE_TEST_SUITE_P(Tokens, Convert, ::testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertRuns, LongRunsConvertWholeAsTheirSyllables) {
  // 3000 bytes of ka-aa syllables: far past the 999-byte pieces, converted
  // whole.
  bytes one = convert(kHindi, {0xB3, 0xDA});
  ASSERT_FALSE(one.empty());
  bytes run, expected;
  for (int i = 0; i < 1500; i++) {
    run.insert(run.end(), {0xB3, 0xDA});
    expected.insert(expected.end(), one.begin(), one.end());
  }
  EXPECT_EQ(convert(kHindi, run), expected);

  // One chain of consonants and halants longer than a piece is cut at the
  // piece size and converted in two pieces.
  bytes chain;
  for (int i = 0; i < 700; i++) chain.insert(chain.end(), {0xC8, 0xE8});
  chain.push_back(0xC8);
  ASSERT_GT(chain.size(), layout_iscii::kPieceMax);
  bytes first(chain.begin(), chain.begin() + layout_iscii::kPieceMax);
  bytes second(chain.begin() + layout_iscii::kPieceMax, chain.end());
  bytes pieces = convert(kHindi, first);
  bytes rest = convert(kHindi, second);
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  EXPECT_EQ(convert(kHindi, chain), pieces);
}

TEST(ConvertRuns, NothingReachesStandardOutput) {
  // Bytes that start no token are dropped, never echoed to the terminal.
  fflush(stdout);
  char path[] = "/tmp/iscii_stdout_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  int saved = dup(1);
  dup2(fd, 1);
  convert(kHindi, {0x20, 0x41, 0xD9, 0x4D, 0xEE, 0xB3, 0x0A});
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
  close(fd);
  unlink(path);
}

TEST(ConvertTables, TablesOutOfOrderAreSearchedSorted) {
  // An inverted pair and a duplicate key.
  const indtab_entry entries[] = {{"b", "2"}, {"a", "1"}, {"c", "3"}, {"c", "4"}, {"ab", "5"}};
  layout_iscii::table t;
  indtab_entry* sorted = nullptr;
  ASSERT_TRUE(layout_iscii::prepare_table(entries, 5, &t, &sorted));
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(t.max_key, 2u);
  for (auto [key, value] : {std::pair{"a", "1"}, {"ab", "5"}, {"b", "2"}, {"c", "3"}}) {
    const char* v =
        layout_iscii::table_find(&t, reinterpret_cast<const uint8_t*>(key), std::strlen(key));
    ASSERT_NE(v, nullptr) << key;
    EXPECT_STREQ(v, value) << key;
  }
  EXPECT_EQ(layout_iscii::table_find(&t, reinterpret_cast<const uint8_t*>("abc"), 3), nullptr);
  bl_free(sorted);

  // A table in order is used as it is.
  ASSERT_TRUE(layout_iscii::prepare_table(entries + 1, 1, &t, &sorted));
  EXPECT_EQ(sorted, nullptr);
  EXPECT_EQ(t.entries, entries + 1);
}

// --- The modules -------------------------------------------------------------------

struct module_case {
  const char* name;
  int count;
  size_t max_key;
  size_t max_value;
  std::vector<std::pair<std::string, std::string>> rows;
};

class Module : public ::testing::TestWithParam<module_case> {};

TEST_P(Module, SizeOrderAndTellingRows) {
  const auto& c = GetParam();
  bl_dl_handle_t h = bl_dl_open("", c.name);
  ASSERT_NE(h, nullptr) << c.name;
  auto get = reinterpret_cast<indtab_get_table_func_t>(bl_dl_func_symbol(h, "libind_get_table"));
  ASSERT_NE(get, nullptr);
  int count = -1;
  const indtab_entry* e = get(&count);
  EXPECT_EQ(count, c.count);
  for (int i = 0; i < count; i++) {
    ASSERT_GE(std::strlen(e[i].key), 1u);
    EXPECT_LE(std::strlen(e[i].key), c.max_key) << i;
    EXPECT_GE(std::strlen(e[i].value), 1u) << i;
    EXPECT_LE(std::strlen(e[i].value), c.max_value) << i;
    if (i > 0) {
      ASSERT_LT(std::strcmp(e[i - 1].key, e[i].key), 0) << "entry " << i << " out of order";
    }
  }
  // Every key is found by the lookup the plug-in does.
  layout_iscii::table t{e, count, c.max_key};
  for (int i = 0; i < count; i++) {
    const char* v = layout_iscii::table_find(&t, reinterpret_cast<const uint8_t*>(e[i].key),
                                             std::strlen(e[i].key));
    ASSERT_EQ(v, e[i].value) << i;
  }
  for (const auto& [key, value] : c.rows) {
    const char* v =
        layout_iscii::table_find(&t, reinterpret_cast<const uint8_t*>(key.data()), key.size());
    ASSERT_NE(v, nullptr) << key;
    EXPECT_EQ(std::string(v), value) << key;
  }
  bl_dl_close(h);
}

const module_case kModuleCases[] = {
    {"indtab_assamese", 9380, 12, 12, {}},
    {"indtab_bengali", 7827, 12, 12, {}},
    {"indtab_gujarati", 9380, 12, 11, {}},
    {"indtab_hindi",
     9385,
     12,
     11,
     {{"\xA1", "\xC4"},
      {"\xA1\xA2", "\xC4\xC6"},
      {"\xA1\xA4", "\xC4\x2B"},
      {"\xC8\xE8\xC8\xDB", "\xCE\x7B\x7B\xC9"},
      {"\xE9\xE9", "\xC3"}}},
    {"indtab_kannada", 9380, 12, 11, {}},
    {"indtab_malayalam", 9380, 12, 12, {}},
    {"indtab_oriya", 9380, 12, 11, {}},
    {"indtab_punjabi", 9380, 12, 7, {}},
    {"indtab_tamil", 1, 1, 2, {{"\xE8", "\xE8\xEB"}}},
    {"indtab_telugu", 9380, 12, 17, {}},
    {"indtab_iitkeyb", 70, 3, 3, {{"A", "\xDA"}, {"ao", "\xB0"}, {"aoV", "\xAF"}, {"z", "\xA1"}}},
    {"indtab_inscript",
     79,
     1,
     3,
     {{"!", "\xAE"}, {"#", "\xE8\xCF"}, {"$", "\xCF\xE8"}, {"%", "\xBA\xE8\xBC"}, {"?", "\xCE"}}},
};

INSTANTIATE_TEST_SUITE_P(Tables, Module, ::testing::ValuesIn(kModuleCases),
                         [](const auto& info) { return std::string(info.param.name + 7); });

}  // namespace

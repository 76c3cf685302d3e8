// Messages, the allocator registry and the string helpers.
#include <gtest/gtest.h>

#include <ombu/bl_debug.h>
#include <ombu/bl_mem.h>
#include <ombu/bl_str.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "test_util.h"

namespace {

// Reads the file as raw bytes. A path that can't be opened gives an empty string, so a missing log
// shows up as a failed text comparison in the caller.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces every line header ("Dec 21 02:09:33[pid] ") at a line start
// with "<H>", so that a log can be compared as text.
std::string mark_headers(const std::string &log) {
  // The pid part of a header has a variable width, so it is built once here and its size is used
  // for both the bounds check and the skip.
  std::string pid = "[" + std::to_string(getpid()) + "] ";
  // Returns the length of the header that starts at i, or 0 when there is none, so one value
  // serves as both the answer and the distance to skip.
  auto header_at = [&](size_t i) -> size_t {
    // "Mmm dd hh:mm:ss": 15 characters, then the pid.
    static const char shape[] = "Aaa 9# 99:99:99";
    // Must come before the loop, which indexes log up to i + 14 without further checks.
    if (log.size() < i + 15 + pid.size()) return 0;
    for (size_t k = 0; k < 15; k++) {
      char c = log[i + k], want = shape[k];
      // The casts matter because the ctype functions are undefined for negative char values. Shape
      // characters other than the four class letters have to match themselves.
      bool ok = want == 'A'   ? isupper(static_cast<unsigned char>(c))
                : want == 'a' ? islower(static_cast<unsigned char>(c))
                : want == '9' ? isdigit(static_cast<unsigned char>(c))
                : want == '#' ? (c == ' ' || isdigit(static_cast<unsigned char>(c)))
                              : c == want;
      if (!ok) return 0;
    }
    return log.compare(i + 15, pid.size(), pid) == 0 ? 15 + pid.size() : 0;
  };
  std::string out;
  for (size_t i = 0; i < log.size();) {
    // Header-like text in the middle of a line is left in the output, so a header written at the
    // wrong place makes the comparison fail. The i == 0 test also keeps log[i - 1] in range.
    size_t h = (i == 0 || log[i - 1] == '\n') ? header_at(i) : 0;
    if (h) {
      out += "<H>";
      i += h;
    } else {
      out += log[i++];
    }
  }
  return out;
}

TEST(Messages, PrefixesAndResultCountsOnlyTheBody) {
  testing::internal::CaptureStderr();
  // "a1\n" is 3 bytes. The prefixed calls below return 2 for "b\n", "c\n" and "d\n", although
  // "DEBUG: " and the others are written too.
  EXPECT_EQ(bl_msg_printf("a%d\n", 1), 3);
  EXPECT_EQ(bl_debug_printf("b\n"), 2);
  EXPECT_EQ(bl_warn_printf("c\n"), 2);
  // With errno at 0 the prefix is plain "ERROR: ". A value left by an earlier call would add its
  // text in parentheses and break the comparison.
  errno = 0;
  EXPECT_EQ(bl_error_printf("d\n"), 2);
  errno = ENOENT;
  bl_error_printf("e %s\n", "x");
  EXPECT_EQ(errno, ENOENT);  // read, not reset
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "a1\nDEBUG: b\nWARN: c\nERROR: d\nERROR(No such file or directory): e x\n");
}

TEST(Messages, LogFileHeaderOnlyAtLineStart) {
  TempHome home;
  home.mkdir(".config/quillon");
  // A name containing "/" is resolved below .config in the home directory, which is where the path
  // built next expects it.
  ASSERT_EQ(bl_set_msg_log_file_name("quillon/msg.log"), 1);
  std::string log = home.path + "/.config/quillon/msg.log";

  bl_msg_printf("one");      // new file: header
  bl_warn_printf("two\n");   // continues the unfinished line
  bl_msg_printf("three\n");  // new line: header
  // Null switches output back to stderr, and must come before the capture below for "back" to be
  // seen there.
  bl_set_msg_log_file_name(nullptr);
  testing::internal::CaptureStderr();
  bl_msg_printf("back\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "back\n");

  EXPECT_EQ(mark_headers(read_file(log)), "<H>oneWARN: two\n<H>three\n");

  // A name without "/" is a dot-file in the home directory.
  bl_set_msg_log_file_name("plain.log");
  bl_msg_printf("x\n");
  bl_set_msg_log_file_name("");
  // Looks only for the end of the header and the message, so neither the time nor the pid has to
  // be known.
  EXPECT_NE(read_file(home.path + "/.plain.log").find("] x\n"), std::string::npos);
}

TEST(Messages, UnopenableLogFileFallsBackToStderr) {
  TempHome home;
  home.mkdir(".config/quillon");
  home.mkdir(".config/quillon/dir.log");  // a directory cannot be opened for appending
  bl_set_msg_log_file_name("quillon/dir.log");
  testing::internal::CaptureStderr();
  bl_msg_printf("kept\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kept\n");
  bl_set_msg_log_file_name(nullptr);
}

TEST(Memory, RegistryListsAndFreesLeftovers) {
  // Returns 1 when nothing was left registered. Starting from an empty registry is needed because
  // the dump below is compared as a whole.
  ASSERT_EQ(bl_mem_free_all(), 1);

  auto *p = static_cast<unsigned char *>(bl_mem_malloc(8, "f.c", 10, "fn"));
  ASSERT_NE(p, nullptr);
  // A new registered block is expected to be filled with 0xff, unlike the calloc block below,
  // which is zeroed.
  for (int i = 0; i < 8; i++) EXPECT_EQ(p[i], 0xff);
  // A null file name keeps the block out of the registry, so it must not appear in the dump.
  void *unregistered = bl_mem_calloc(4, 4, nullptr, 0, nullptr);
  ASSERT_NE(unregistered, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(unregistered)[15], 0);

  testing::internal::CaptureStderr();
  bl_mem_dump_all();
  std::string dump = testing::internal::GetCapturedStderr();
  // "<record>: <block>(size 8 , alloced at fn[l.10 in f.c] is allocated.\n"
  char record[32], block[32];
  snprintf(block, sizeof(block), "%p", static_cast<void *>(p));
  // The record's address can't be known in advance, so it is taken from the dump itself, up to the
  // first colon. The width of 31 leaves room for the terminator in record.
  ASSERT_EQ(sscanf(dump.c_str(), "%31[^:]: ", record), 1);
  EXPECT_EQ(dump, std::string(record) + ": " + block +
                      "(size 8 , alloced at fn[l.10 in f.c] is allocated.\n");

  // Unregistered blocks: remove does nothing, realloc stays unregistered,
  // free simply frees.
  bl_mem_remove(unregistered, "g.c", 1, "g");
  unregistered = bl_mem_realloc(unregistered, 64, "g.c", 2, "g");
  ASSERT_NE(unregistered, nullptr);

  // Registered realloc keeps the contents and moves the record.
  p[0] = 'x';
  p = static_cast<unsigned char *>(bl_mem_realloc(p, 4, "h.c", 20, "h"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 'x');

  testing::internal::CaptureStderr();
  // Returns 0 because a block was still registered. That block is released here, so p must not be
  // used or freed afterwards.
  EXPECT_EQ(bl_mem_free_all(), 0);
  std::string leaks = testing::internal::GetCapturedStderr();
  EXPECT_NE(leaks.find("(size 4 , alloced at h[l.20 in h.c] is not freed.\n"), std::string::npos)
      << leaks;
  // The unregistered block is neither reported nor freed by the call above, which is why it still
  // needs its own bl_mem_free().
  EXPECT_EQ(leaks.find("g.c"), std::string::npos);
  EXPECT_EQ(std::count(leaks.begin(), leaks.end(), '\n'), 1);
  bl_mem_free(unregistered, "g.c", 3, "g");

  testing::internal::CaptureStderr();
  EXPECT_EQ(bl_mem_free_all(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Memory, CallocOverflowAndStringDup) {
  // The product is 2^32, which wraps to 0 in 32 bits. The next one is 0x120000000, which wraps to
  // 0x20000000, so a check for a zero product alone would miss it. Both must fail even where
  // size_t is 64 bits wide.
  EXPECT_EQ(bl_mem_calloc(0x10000, 0x10000, "f", 1, "f"), nullptr);
  EXPECT_EQ(bl_mem_calloc(3, 0x60000000, "f", 1, "f"), nullptr);
  char *dup = bl_str_dup("text", "s.c", 5, "s");
  ASSERT_NE(dup, nullptr);
  EXPECT_STREQ(dup, "text");
  testing::internal::CaptureStderr();
  bl_mem_dump_all();
  // Four characters plus the terminator make the recorded size 5.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(size 5 , alloced at s[l.5 in s.c]"),
            std::string::npos);
  bl_mem_free(dup, "s.c", 6, "s");
  EXPECT_EQ(bl_mem_free_all(), 1);
}

// bl_malloc() and friends register blocks only in debugging builds.
TEST(Memory, AllocationMacrosFollowTheBuild) {
  ASSERT_EQ(bl_mem_free_all(), 1);
  void *p = bl_malloc(3);
  char *s = bl_strdup("abc");
  ASSERT_NE(p, nullptr);
  ASSERT_STREQ(s, "abc");
  // The debugging branch expects size 30, not 3, so the dump has to show the block as it is after
  // this call.
  p = bl_realloc(p, 30);
  testing::internal::CaptureStderr();
  bl_mem_dump_all();
  std::string dump = testing::internal::GetCapturedStderr();
#if defined(QUILLON_MEM_DEBUG) && QUILLON_MEM_DEBUG
  EXPECT_NE(dump.find("(size 30 , alloced at "), std::string::npos) << dump;
  EXPECT_NE(dump.find("(size 4 , alloced at "), std::string::npos) << dump;
  EXPECT_NE(dump.find(__FILE__), std::string::npos);
#else
  EXPECT_EQ(dump, "");
#endif
  bl_free(p);
  bl_free(s);
  EXPECT_EQ(bl_mem_free_all(), 1);
}

// Runs of spaces become tabs only where they reach a tab stop. With stops every 8 columns, "a" and
// seven spaces end at column 8 and shrink to "a\t", while "ab" and two spaces end at column 4 and
// stay. A tab width of 0 yields no output.
TEST(Strings, Tabify) {
  struct Case {
    std::string src;
    size_t tab;
    size_t dst_len;
    std::string want;
  } cases[] = {
      {"a       b", 8, 64, "a\tb"},
      {"ab  c", 8, 64, "ab  c"},
      {"        x", 4, 64, "\t\tx"},
      {"a   b", 4, 64, "a\tb"},
      {"\x01   b", 4, 64, "\x01   b"},  // control bytes take no column
      {"\x01    b", 4, 64, "\x01\tb"},
      {"\xa0   b", 4, 64, "\xa0\tb"},  // bytes from 0xa0 take one
      {"a\n   b", 4, 64, "a\n   b"},   // line feed resets the column
      {"ab  ", 8, 64, "ab  "},         // pending spaces at the end
      {"abcdef", 8, 3, "abc"},         // destination filled completely
      {"a       b", 8, 2, "a\t"},
      {"abc", 0, 64, ""},
      {"abc", 8, 0, ""},  // no room at all: nothing written
  };
  for (const auto &c : cases) {
    unsigned char dst[64];
    // The filler lets the check after the call notice a write just past dst_len.
    memset(dst, 0xee, sizeof(dst));
    size_t n = bl_str_tabify(dst, c.dst_len, reinterpret_cast<const unsigned char *>(c.src.data()),
                             c.src.size(), c.tab);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(dst), n), c.want) << c.src;
    // Cases that use all 64 bytes have no byte after the destination to inspect.
    if (c.dst_len < sizeof(dst)) {
      EXPECT_EQ(dst[c.dst_len], 0xee) << "wrote past the destination: " << c.src;
    }
  }
}

// Trailing spaces and tabs go, while leading and inner ones stay. A string made only of blanks is
// returned unchanged, not emptied.
TEST(Strings, ChopSpaces) {
  struct Case {
    const char *in, *want;
  } cases[] = {{"ab \t ", "ab"}, {"   ", "   "}, {"", ""}, {"a b", "a b"}, {"\tx\t", "\tx"}};
  for (const auto &c : cases) {
    std::string s = c.in;
    EXPECT_STREQ(bl_str_chop_spaces(s.data()), c.want);
  }
}

TEST(Strings, DecimalParsing) {
  struct Case {
    const char *s;
    bool ok;
    int value;
  } ints[] = {{"-0", true, 0},          {"123", true, 123},
              {"-45", true, -45},       {"", false, 0},
              {"-", false, 0},          {"12a", false, 0},
              {"2147483648", false, 0}, {"2147483647", true, 2147483647},
              {" 1", false, 0},         {"--1", false, 0}};
  for (const auto &c : ints) {
    // 777 is a marker that no case expects as a result, so it shows whether the output was
    // touched.
    int v = 777;
    EXPECT_EQ(bl_str_to_int(&v, c.s), c.ok) << c.s;
    EXPECT_EQ(v, c.ok ? c.value : 777) << c.s;  // nothing stored on failure
  }
  struct NCase {
    const char *s;
    size_t n;
    bool ok;
    unsigned int value;
  } uints[] = {{"12", 5, true, 12}, {"123", 2, true, 12}, {"", 3, true, 0},
               {"1", 0, false, 0},  {"1x", 2, false, 0},  {"-1", 2, false, 0}};
  for (const auto &c : uints) {
    unsigned int v = 777;
    // Parsing ends at n bytes or at the terminator, whichever comes first: "123" with 2 gives 12,
    // and "12" with 5 gives 12. An empty string with n = 3 is accepted as 0, but n = 0 is refused,
    // and so is "" in bl_str_to_uint() below.
    EXPECT_EQ(bl_str_n_to_uint(&v, c.s, c.n), c.ok) << c.s;
    EXPECT_EQ(v, c.ok ? c.value : 777u) << c.s;
  }
  unsigned int u = 7;
  EXPECT_EQ(bl_str_to_uint(&u, ""), 0);
  EXPECT_EQ(bl_str_to_uint(&u, "4294967295"), 1);
  EXPECT_EQ(u, 4294967295u);
  int i = 7;
  EXPECT_EQ(bl_str_n_to_int(&i, "-5", 1), 0);  // "-" is the only byte within the length
  EXPECT_EQ(bl_str_n_to_int(&i, "-", 4), 0);   // ... or before the terminator
  // The sign counts towards the length, so two bytes of "-56" are "-5".
  EXPECT_EQ(bl_str_n_to_int(&i, "-56", 2), 1);
  EXPECT_EQ(i, -5);
}

TEST(Strings, CountCompareCopy) {
  EXPECT_EQ(bl_count_char_in_str("a b  c", ' '), 3u);
  // Null is a valid argument: it equals null and sorts before any string.
  EXPECT_EQ(bl_compare_str(nullptr, nullptr), 0);
  EXPECT_EQ(bl_compare_str(nullptr, "a"), -1);
  EXPECT_EQ(bl_compare_str("a", nullptr), 1);
  EXPECT_LT(bl_compare_str("a", "b"), 0);
  EXPECT_EQ(__bl_str_copy(nullptr, "x"), nullptr);
  // The copy lives on this function's stack, so it must not be freed or outlive the test.
  char *copy = bl_str_alloca_dup("stack");
  EXPECT_STREQ(copy, "stack");
  char buf[4];
  // Returns the untruncated length, 6, while the buffer gets three characters and the terminator.
  EXPECT_EQ(bl_snprintf(buf, sizeof(buf), "%s", "abcdef"), 6);
  EXPECT_STREQ(buf, "abc");
}

// Matches are taken from the left without overlap, so "aaa" with "aa" to "b" gives "ba". No match
// gives null, which differs from the empty string left when the whole text is replaced by nothing.
TEST(Strings, Replace) {
  struct Case {
    const char *s, *pat, *rep, *want;
  } cases[] = {
      {"a.b.c", ".", "/", "a/b/c"}, {"abab", "ab", "x", "xx"},     {"aaa", "aa", "b", "ba"},
      {"xyz", "q", "r", nullptr},   {"xyz", "q", "long", nullptr}, {"k=v", "=", " = ", "k = v"},
      {"abc", "abc", "", ""},
  };
  for (const auto &c : cases) {
    char *got = bl_str_replace(c.s, c.pat, c.rep);
    if (!c.want) {
      EXPECT_EQ(got, nullptr) << c.s;
    } else {
      ASSERT_NE(got, nullptr) << c.s;
      EXPECT_STREQ(got, c.want);
    }
    // The caller owns the result. Passing the null of the no-match cases to free() is harmless.
    free(got);
  }
}

// "^" and a character from "@" to "_" give the control byte 0x40 lower, so "^G" (0x47) is 0x07,
// and "^?" is 0x7f. A lowercase letter just loses the caret, as in "^a". A lone backslash or caret
// at the end is dropped.
TEST(Strings, Unescape) {
  struct Case {
    const char *in;
    std::string want;
  } cases[] = {
      {"\\e[0m^G\\x41",
       "\x1b[0m\x07"
       "A"},
      {"\\n\\r\\t\\E\\q", "\n\r\t\x1bq"},
      {"^@x", std::string("\0x", 2)},
      {"^?^a^_",
       "\x7f"
       "a\x1f"},
      {"end\\", "end"},
      {"end^", "end"},
      {"\\xg", "xg"},       // no hex digit: an ordinary escaped "x"
      {"\\x4", "\x04"},     // one digit at the end of the string
      {"\\x4g!", "\x04!"},  // "x" and two characters consumed
      {"\\x7e7", "~7"},
  };
  for (const auto &c : cases) {
    char *got = bl_str_unescape(c.in);
    ASSERT_NE(got, nullptr);
    // "^@" produces a zero byte, at which strlen() would stop with 0, so the length of that case
    // is fixed at 2.
    size_t len = c.want.size() && c.want[0] == '\0' ? 2 : strlen(got);
    EXPECT_EQ(std::string(got, len), c.want) << c.in;
    free(got);
  }
}

}  // namespace

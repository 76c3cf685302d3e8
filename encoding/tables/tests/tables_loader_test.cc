// The table modules as libtessel's loader finds them. Run by
// loader_check.py in a staged library directory; QUILLON_MISSING_TABLE names
// the module left out of it (empty: none), whose family alone must fail.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <tessel/ef_char.h>
#include <tessel/ef_ucs4_map.h>

#include "test_chars.h"

namespace {

std::string missing() {
  const char* m = std::getenv("QUILLON_MISSING_TABLE");
  return m ? m : "";
}

using tessel_test::char_of;
using tessel_test::char_value;

// One character of each family, both ways.
struct family_case {
  const char* module;
  int cs;
  uint32_t code;
  int size;
  uint32_t ucs4;
};

const family_case kFamilies[] = {
    {"tessel_8bits", KOI8_R, 0xE1, 1, 0x410},
    {"tessel_8bits", ISO8859_2_R, 0x21, 1, 0x104},
    {"tessel_jajp", JISX0208_1983, 0x3021, 2, 0x4E9C},
    {"tessel_jajp", JISX0213_2000_2, 0x2122, 2, 0x4E02},
    {"tessel_zh", BIG5, 0xA440, 2, 0x4E00},
    {"tessel_zh", GB2312_80, 0x523B, 2, 0x4E00},
    {"tessel_kokr", UHC, 0xB0A1, 2, 0xAC00},
    {"tessel_kokr", KSC5601_1987, 0x3021, 2, 0xAC00},
};

TEST(TableLoader, UsesTheStagedLibraries) {
  const char* stage = std::getenv("QUILLON_STAGE_DIR");
  ASSERT_NE(stage, nullptr) << "run through loader_check.py";
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&ef_map_to_ucs4), &info), 0);
  EXPECT_EQ(std::string(info.dli_fname).rfind(stage, 0), 0u) << info.dli_fname;
}

TEST(TableLoader, OnlyTheMissingFamilyFails) {
  if (access(QUILLON_TESSEL_DIR "libtessel_zh.so", F_OK) == 0) {
    GTEST_SKIP() << "installed table modules in " QUILLON_TESSEL_DIR " are found first";
  }
  for (const family_case& f : kFamilies) {
    SCOPED_TRACE(std::string(f.module) + " cs " + std::to_string(f.cs));
    bool present = missing() != f.module;
    ef_char src = char_of(f.cs, f.code, f.size), dst{};
    ASSERT_EQ(ef_map_to_ucs4(&dst, &src), present);
    if (present) {
      EXPECT_EQ(dst.cs, ISO10646_UCS4);
      EXPECT_EQ(char_value(dst), f.ucs4);
    }
    ef_char back{};
    ASSERT_EQ(ef_map_ucs4_to_cs(&back, f.ucs4, static_cast<ef_charset>(f.cs)), present);
    if (present) {
      EXPECT_EQ(back.cs, f.cs);
      EXPECT_EQ(char_value(back), f.code);
    }
  }
  // The functions libtessel forwards by name.
  ef_char dst{};
  EXPECT_EQ(ef_map_ucs4_to_iscii(&dst, 0x995), missing() != "tessel_8bits");
  ef_char johab = char_of(JOHAB, 0x8861, 2);
  EXPECT_EQ(ef_map_johab_to_uhc(&dst, &johab), missing() != "tessel_kokr");
  // Built-in sets need no module.
  ef_char kata = char_of(JISX0201_KATA, 0x21, 1);
  EXPECT_TRUE(ef_map_to_ucs4(&dst, &kata));
  EXPECT_EQ(char_value(dst), 0xFF61u);
}

}  // namespace

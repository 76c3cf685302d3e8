// The table modules built in this tree are found on the default search path
// and serve the mappings of the library; a module that is not built makes
// only its own mappings fail.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <tessel/ef_ucs4_map.h>

#include "test_chars.h"

namespace {

// With QUILLON_BUILD_DIR unset every module counts as not built, whatever is on disk.
bool module_built(const char *name) {
  const char *build = getenv("QUILLON_BUILD_DIR");
  if (!build) return false;
  std::string path = std::string(build) + "/lib/lib" + name + ".so";
  return access(path.c_str(), R_OK) == 0;
}

using tessel_test::char_of;
using tessel_test::char_value;

TEST(RealModules, MappingsOfEachBuiltModule) {
  // Set by each module block that runs; decides at the end whether the test is skipped.
  bool any = false;
  ef_char d{};
  if (module_built("tessel_8bits")) {
    any = true;
    ASSERT_TRUE(ef_map_ucs4_to_cs(&d, 0x0E01, CP874));
    EXPECT_EQ(char_value(d), 0xA1u);
    ef_char cp = char_of(CP874, 0x80, 1);
    ASSERT_TRUE(ef_map_to_ucs4(&d, &cp));
    EXPECT_EQ(char_value(d), 0x20ACu);
    // The script is chosen from the code point, so the set is checked along with the byte: 0xB3
    // alone would not tell Bengali from another ISCII script.
    ASSERT_TRUE(ef_map_ucs4_to_iscii(&d, 0x0995));
    EXPECT_EQ(d.cs, ISCII_BENGALI);
    EXPECT_EQ(char_value(d), 0xB3u);
  } else {
    // The absent case is checked for this module only; the other blocks are passed over when their
    // module is missing.
    EXPECT_FALSE(ef_map_ucs4_to_cs(&d, 0x0E01, CP874));
  }
  if (module_built("tessel_jajp")) {
    any = true;
    ASSERT_TRUE(ef_map_ucs4_to_cs(&d, 0x3042, JISX0208_1983));
    EXPECT_EQ(char_value(d), 0x2422u);
  }
  if (module_built("tessel_zh")) {
    any = true;
    // The same code in two sets must give two different characters, so a lookup that ignored the
    // set would fail one of the checks.
    ef_char b5 = char_of(BIG5, 0xC6A1, 2), hk = char_of(HKSCS, 0xC6A1, 2);
    ASSERT_TRUE(ef_map_to_ucs4(&d, &b5));
    EXPECT_EQ(char_value(d), 0xF6B1u);
    ASSERT_TRUE(ef_map_to_ucs4(&d, &hk));
    EXPECT_EQ(char_value(d), 0x2460u);
    ASSERT_TRUE(ef_map_ucs4_to_cs(&d, 0x4E2D, GB2312_80));
    EXPECT_EQ(char_value(d), 0x5650u);
  }
  if (module_built("tessel_kokr")) {
    any = true;
    ef_char j = char_of(JOHAB, 0x8861, 2);
    ASSERT_TRUE(ef_map_johab_to_uhc(&d, &j));
    EXPECT_EQ(d.cs, UHC);
    EXPECT_EQ(char_value(d), 0xB0A1u);
    // KSC5601 uses the 7-bit form: 0x3021 is the UHC code 0xB0A1 above with the high bit of both
    // bytes cleared.
    ASSERT_TRUE(ef_map_ucs4_to_cs(&d, 0xAC00, KSC5601_1987));
    EXPECT_EQ(char_value(d), 0x3021u);
  }
  // Reports a skip where no mapping was exercised, after the absent-module check above has already
  // run.
  if (!any) GTEST_SKIP() << "no table module is built in this tree";
}

}  // namespace

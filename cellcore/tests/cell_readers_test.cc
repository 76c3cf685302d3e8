// The inline readers the layout plug-ins use agree with the exported
// readers on every kind of cell.
#include <cellcore/vt_char.h>
#include <cellcore/vt_line.h>
#include <gtest/gtest.h>

#include <string>

#include "cell_readers.h"

namespace {

using namespace cellcore;

TEST(CellReaders, AgreeWithTheExportedReaders) {
  // The area the cell tests register too (the table is process-wide and
  // fills up there; the same range gives the same entry).
  ASSERT_GT(vt_char_get_unicode_area_font(0x100000, 0x100FFF), 0);
  struct Case {
    std::string name;
    uint32_t code;
    int cs;
    uint32_t comb;  // a combining code to add, 0 for none
    bool plain;
  } cases[] = {
      {"ascii letter", 'a', US_ASCII, 0, true},
      {"ascii with mark", 'e', US_ASCII, 0x301, false},
      {"unicode", 0x5D0, ISO10646_UCS4, 0, true},
      {"unicode area", 0x100012, ISO10646_UCS4, 0, false},
      {"positioned", 0x644, VT_CS_UCS4_POSITIONED, 0, true},
      {"dec special", 'q', DEC_SPECIAL, 0, true},
      {"iscii hindi", 0xB3, ISCII_HINDI, 0, true},
      {"iscii with mark", 0xB3, ISCII_HINDI, 0xE8, false},
      {"jis x 0208", 0x3042, JISX0208_1983, 0, true},
      {"top code", 0x7FFFFF, ISO10646_UCS4, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt_char ch;
    vt_char_init(&ch);
    vt_char_set(&ch, c.code, static_cast<ef_charset>(c.cs), 0, 0, VT_FG_COLOR, VT_BG_COLOR, 1, 0, 2,
                0, 1);
    if (c.comb) {
      ASSERT_NE(
          vt_char_combine(&ch, c.comb, static_cast<ef_charset>(c.cs), 0, 1, 1, 2, 0, 0, 0, 0, 0),
          nullptr);
    }
    EXPECT_EQ(is_plain(&ch), c.plain);
    EXPECT_EQ(is_multi(&ch), c.comb != 0);
    int cs = -1;
    uint32_t code = 0;
    read_cs_code(&ch, &cs, &code);
    EXPECT_EQ(cs, vt_char_cs(&ch));
    EXPECT_EQ(code, vt_char_code(&ch));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(is_iscii_cs(cs), c.cs == ISCII_HINDI);
    if (c.plain) {
      EXPECT_EQ(plain_cs(&ch), c.cs);
      EXPECT_EQ(plain_code(&ch), c.code);
    }
    // The one-compare test holds for the cell's own charset only, and only
    // for a plain cell.
    for (int other : {static_cast<int>(US_ASCII), static_cast<int>(ISO10646_UCS4), c.cs}) {
      EXPECT_EQ(plain_key(&ch) == plain_key_of(other), c.plain && other == c.cs) << other;
    }
    vt_char_final(&ch);
  }
  EXPECT_TRUE(is_iscii_cs(ISCII_ASSAMESE));
  EXPECT_TRUE(is_iscii_cs(ISCII_TELUGU));
  EXPECT_TRUE(is_iscii_cs(ISCII_ASSAMESE + 10));
  EXPECT_FALSE(is_iscii_cs(ISCII_ASSAMESE - 1));
  EXPECT_FALSE(is_iscii_cs(ISCII_ASSAMESE + 11));
}

TEST(CellReaders, RowState) {
  vt_line l;
  ASSERT_EQ(vt_line_init(&l, 4), 1);
  int state = 0;
  l.layout_state = &state;
  l.layout_type = VT_LINE_ISCII;
  EXPECT_EQ(layout_state_as<int>(&l, VT_LINE_ISCII), &state);
  EXPECT_EQ(layout_state_as<int>(&l, VT_LINE_BIDI), nullptr);
  EXPECT_EQ(layout_state_as<int>(nullptr, VT_LINE_BIDI), nullptr);
  l.layout_state = nullptr;
  l.layout_type = VT_LINE_NO_LAYOUT;
  EXPECT_FALSE(needs_relayout(&l));
  vt_line_fill(&l, vt_sp_ch(), 0, 2);
  EXPECT_TRUE(needs_relayout(&l));
  vt_line_set_updated(&l);
  EXPECT_FALSE(needs_relayout(&l));
  vt_line_final(&l);
}

}  // namespace

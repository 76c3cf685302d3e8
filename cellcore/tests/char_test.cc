// The cell: bit layout, readers and writers, combining chains, deep copies,
// colours, positions and the Unicode-area table.
#include <cellcore/vt_char.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Ties vt_char_init and vt_char_final to scope, so a test that stops at a failed ASSERT still
// frees its combining array. The object must hold a valid cell when it goes out of scope.
struct cell {
  vt_char c;
  cell() { vt_char_init(&c); }
  ~cell() { vt_char_final(&c); }
  // Lets &c be passed straight to the functions under test; the address of the wrapper itself is
  // not available this way.
  vt_char* operator&() { return &c; }
};

// The charset is an int so that values such as VT_CS_UCS4_POSITIONED can be passed without a cast
// at each call, and the defaults leave a plain, single-width cell.
void set(vt_char* ch, uint32_t code, int cs, int fullwidth = 0, int comb = 0, int fg = VT_FG_COLOR,
         int bg = VT_BG_COLOR, int bold = 0, int italic = 0, int ul = 0, int crossed = 0,
         int blink = 0) {
  vt_char_set(ch, code, static_cast<ef_charset>(cs), fullwidth, comb, static_cast<vt_color_t>(fg),
              static_cast<vt_color_t>(bg), bold, italic, ul, crossed, blink);
}

TEST(Cell, FormsAndSize) {
  static_assert(sizeof(vt_char) == 8);
  cell c;
  // An initialised cell has only the single-form bit set, which is what tells it apart from a
  // pointer.
  EXPECT_EQ(c.c.ch.attr, 1u);
  EXPECT_EQ(c.c.ch.attr2, 0u);
  EXPECT_EQ(vt_char_code(&c), 0u);
  EXPECT_TRUE(vt_char_is_null(&c));
  EXPECT_EQ(vt_char_cols(&c), 1u);
  // The multi form stores a pointer whose bit 0 must be what the first word
  // shows, on either byte order.
  set(&c, 'e', ISO10646_UCS4);
  ASSERT_NE(vt_char_combine(&c, 0x301, ISO10646_UCS4, 0, 1, 1, 2, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(c.c.ch.attr & 1u, 0u);
  // The low half of the pointer has to read back as attr, because the form test looks at bit 0 of
  // that word.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c.c.multi_ch) & 0xFFFFFFFFu, c.c.ch.attr);
}

// Each row: the arguments of vt_char_set and the two words they must give.
TEST(Cell, BitLayout) {
  // In attr the charset starts at bit 5, the underline style at bit 21 and the foreground at bit
  // 23; attr2 holds the code from bit 9 up and the background in the low nine bits. For 'A' that
  // gives charset 18 shifted by 5, and 'A' shifted by 9 with background 0.
  struct Case {
    uint32_t code;
    int cs, fullwidth, comb, fg, bg, bold, italic, ul, crossed, blink;
    uint32_t attr, attr2;
  } cases[] = {
      {'A', US_ASCII, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | (18u << 5) | (1u << 19), 'A' << 9},
      {0x3042, JISX0208_1983, 1, 0, 7, 3, 0, 0, 0, 0, 0,
       1 | (0x82u << 5) | (1u << 14) | (1u << 19) | (7u << 23), (0x3042u << 9) | 3},
      {0x301, ISO10646_UCS4, 0, 1, 496, 497, 0, 0, 0, 0, 0,
       1 | 4 | (177u << 5) | (1u << 19) | (496u << 23), (0x301u << 9) | 497},
      {'x', US_ASCII, 0, 0, 511, 511, 1, 1, 3, 1, 1,
       1 | 8 | (18u << 5) | (1u << 15) | (1u << 16) | (1u << 18) | (1u << 19) | (3u << 21) |
           (511u << 23),
       ('x' << 9) | 511},
      // Values wider than their fields are cut.
      {0xFFFFFFFF, US_ASCII, 0, 0, 0x3FF, 0x3FF, 0, 0, 2, 0, 0,
       1 | (18u << 5) | (1u << 19) | (2u << 21) | (0x1FFu << 23), 0xFFFFFFFFu},
      // Zero-width controls of Unicode only.
      {0x200D, ISO10646_UCS4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | (177u << 5) | (1u << 19) | (1u << 20),
       0x200Du << 9},
      {0x200D, US_ASCII, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | (18u << 5) | (1u << 19), 0x200Du << 9},
      {0x202E, ISO10646_UCS4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | (177u << 5) | (1u << 19) | (1u << 20),
       0x202Eu << 9},
  };
  for (const Case& k : cases) {
    cell c;
    set(&c, k.code, k.cs, k.fullwidth, k.comb, k.fg, k.bg, k.bold, k.italic, k.ul, k.crossed,
        k.blink);
    SCOPED_TRACE(k.code);
    EXPECT_EQ(c.c.ch.attr, k.attr);
    EXPECT_EQ(c.c.ch.attr2, k.attr2);
    // Readers give back what was set.
    EXPECT_EQ(vt_char_code(&c), k.code & 0x7FFFFF);
    // The charset field must return the full value, also for 177, which needs eight bits.
    EXPECT_EQ(static_cast<int>(vt_char_cs(&c)), k.cs);
    EXPECT_EQ(vt_char_is_fullwidth(&c) != 0, k.fullwidth != 0);
    EXPECT_EQ(vt_char_is_comb(&c) != 0, k.comb != 0);
    EXPECT_EQ(vt_char_underline_style(&c), k.ul);
    EXPECT_EQ(vt_char_is_crossed_out(&c) != 0, k.crossed != 0);
    EXPECT_EQ(vt_char_is_blinking(&c) != 0, k.blink != 0);
    EXPECT_NE(vt_char_is_visible(&c), 0u);
    // Colours are nine bits wide, so 0x3FF reads back as 0x1FF.
    EXPECT_EQ(vt_char_fg_color(&c), k.fg & 0x1FF);
    EXPECT_EQ(vt_char_bg_color(&c), k.bg & 0x1FF);
    // The font value is the charset with style flags on top: the bold and italic 'x' row gives 18
    // | 0x400 | 0x800 = 0xC12.
    EXPECT_EQ(vt_char_font(&c), static_cast<uint32_t>(k.cs) | (k.fullwidth ? 0x200u : 0) |
                                    (k.bold ? 0x400u : 0) | (k.italic ? 0x800u : 0));
    // Bit 20 marks a zero-width character and wins over the full-width flag.
    EXPECT_EQ(vt_char_cols(&c), (k.attr & (1u << 20)) ? 0u : (k.fullwidth ? 2u : 1u));
  }
  // Flag readers return the masked bit itself.
  cell c;
  set(&c, 'a', US_ASCII, 1, 1, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(vt_char_is_fullwidth(&c), 1u << 14);
  EXPECT_EQ(vt_char_is_comb(&c), 4u);
  EXPECT_EQ(vt_char_is_blinking(&c), 1u << 18);
}

TEST(Cell, CombiningChainLimitAndDeepCopy) {
  cell c;
  set(&c, 'a', US_ASCII, 0, 0, 1, 2);
  // Fills the chain to its limit with 0x300 to 0x306; both ways of adding an eighth mark must then
  // be refused and leave the chain as it was.
  for (uint32_t i = 0; i < 7; i++) {
    vt_char* e = vt_char_combine(&c, 0x300 + i, ISO10646_UCS4, 0, 1, 1, 2, 0, 0, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(vt_char_code(e), 0x300 + i);
  }
  cell extra;
  set(&extra, 0x320, ISO10646_UCS4, 0, 1);
  EXPECT_EQ(vt_char_combine(&c, 0x310, ISO10646_UCS4, 0, 1, 1, 2, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(vt_char_combine_simple(&c, &extra), nullptr);
  unsigned int n = 0;
  vt_char* comb = vt_get_combining_chars(&c, &n);
  ASSERT_EQ(n, 7u);
  for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(vt_char_code(&comb[i]), 0x300 + i);
  EXPECT_EQ(vt_char_code(&c), static_cast<uint32_t>('a'));  // readers follow element 0
  // The base character is element 0 of the array, with the marks right after it.
  EXPECT_EQ(vt_get_base_char(&c), c.c.multi_ch);

  // A deep copy owns its own array.
  cell copy;
  ASSERT_EQ(vt_char_copy(&copy, &c), 1);
  EXPECT_NE(copy.c.multi_ch, c.c.multi_ch);
  EXPECT_TRUE(vt_char_code_equal(&copy, &c));
  // The codes match, but the cells hold different array pointers, and vt_char_equal tells them
  // apart.
  EXPECT_FALSE(vt_char_equal(&copy, &c));
  // Finalising the copy must not touch the array of c. The copy is then initialised again so that
  // its destructor does not free the same array twice.
  vt_char_final(&copy);
  vt_char_init(&copy);
  comb = vt_get_combining_chars(&c, &n);
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(vt_char_code(&comb[6]), 0x306u);
  EXPECT_EQ(vt_char_copy(&c, &c), 0);  // self copy keeps the cell
  EXPECT_EQ(vt_get_combining_chars(&c, &n), comb);

  // Fewer combining characters: codes differ.
  cell d;
  set(&d, 'a', US_ASCII);
  // Here d has one mark, 0x320, against the seven of c.
  vt_char_combine_simple(&d, &extra);
  EXPECT_FALSE(vt_char_code_equal(&d, &c));
  EXPECT_EQ(vt_get_combining_chars(&d, &n)->ch.attr & 2u, 0u);  // last element ends the chain
  // Bit 1 of an element says that another one follows, so the base carries it and the last mark
  // does not.
  EXPECT_NE(d.c.multi_ch[0].ch.attr & 2u, 0u);

  // A zero-width base takes no combining character.
  cell zw;
  set(&zw, 0x200D, ISO10646_UCS4);
  EXPECT_EQ(vt_char_cols(&zw), 0u);
  EXPECT_EQ(vt_char_combine_simple(&zw, &extra), nullptr);
  // A refused combination must leave the cell in the single form, without an array.
  EXPECT_NE(zw.c.ch.attr & 1u, 0u);

  // vt_char_set on a multi-form cell frees its array (checked by the leak checker).
  vt_char_set(&d, 'z', US_ASCII, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(vt_get_combining_chars(&d, &n), nullptr);
  EXPECT_EQ(n, 0u);
}

// Copying one of a cell's own elements over the cell (the way to drop its
// combining characters) leaves that element as a cell of its own.
TEST(Cell, CopyFromOwnElement) {
  struct Case {
    const char* name;
    unsigned int element;  // 0 the base, k the k-th combining character
    uint32_t code;
  } cases[] = {{"base", 0, 'a'}, {"first mark", 1, 0x301}, {"last mark", 3, 0x303}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cell ch;
    set(&ch, 'a', US_ASCII, 0, 0, 5, 6, 1);
    // The marks get the same colours as the base, so the colour checks below hold whichever
    // element is copied.
    for (uint32_t code = 0x301; code <= 0x303; code++) {
      ASSERT_NE(vt_char_combine(&ch, code, ISO10646_UCS4, 0, 1, 5, 6, 1, 0, 0, 0, 0), nullptr);
    }
    unsigned int n = 0;
    vt_char* comb = vt_get_combining_chars(&ch, &n);
    ASSERT_EQ(n, 3u);
    // The source lies inside the array that the copy releases, so vt_char_copy has to take the
    // element's value before freeing it. Element 3, for example, is comb[2].
    vt_char* src = c.element == 0 ? vt_get_base_char(&ch) : &comb[c.element - 1];
    // Returns 1 here, unlike copying a cell onto itself, because the source is an element and not
    // the cell.
    EXPECT_EQ(vt_char_copy(&ch, src), 1);
    EXPECT_EQ(vt_char_code(&ch), c.code);
    EXPECT_EQ(vt_get_combining_chars(&ch, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(vt_char_fg_color(&ch), 5);
    EXPECT_EQ(vt_char_bg_color(&ch), 6);
    // The same bytes as the element built afresh.
    cell fresh;
    // The base was set without the combining flag and the marks with it, so the reference cell has
    // to be built to match.
    if (c.element == 0) {
      set(&fresh, 'a', US_ASCII, 0, 0, 5, 6, 1);
    } else {
      set(&fresh, c.code, ISO10646_UCS4, 0, 1, 5, 6, 1);
    }
    // This also shows that the link to a following element was cleared: the base had bit 1 set
    // while in the chain, and the fresh cell has not.
    EXPECT_TRUE(vt_char_equal(&ch, &fresh));
    // The result must still work as a base and grow a new array.
    EXPECT_NE(vt_char_combine(&ch, 0x308, ISO10646_UCS4, 0, 1, 5, 6, 0, 0, 0, 0, 0), nullptr);
  }
}

TEST(Cell, PictureChar) {
  cell c;
  set(&c, 'a', US_ASCII);
  EXPECT_EQ(vt_get_picture_char(&c), nullptr);
  vt_char_combine(&c, 0x301, ISO10646_UCS4, 0, 1, 0, 0, 0, 0, 0, 0, 0);
  // An ordinary accent is not taken for a picture; the combined element needs the charset
  // VT_CS_PICTURE.
  EXPECT_EQ(vt_get_picture_char(&c), nullptr);
  cell p;
  set(&p, 'a', US_ASCII);
  vt_char* e =
      vt_char_combine(&p, 5, static_cast<ef_charset>(VT_CS_PICTURE), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // The very element in the chain is returned, not a copy of it.
  EXPECT_EQ(vt_get_picture_char(&p), e);
}

// The four arguments are bold, underline, blinking and reversed colours. In vt_char_change_attr 1
// sets, -1 clears and 0 leaves as is, while in vt_char_reverse_attr 1 toggles.
TEST(Cell, AttributeWriters) {
  cell c;
  set(&c, 'a', US_ASCII, 0, 0, 5, 6, 0, 0, 2);
  // The foreground fills the top nine bits of the same word, so it is saved to show that writing
  // the flags does not disturb it.
  uint32_t fg_bits = c.c.ch.attr >> 23;
  vt_char_change_attr(&c, 1, 1, 1, 1);
  EXPECT_EQ(vt_char_underline_style(&c), 1);  // setting gives style 1, even from 2
  EXPECT_NE(c.c.ch.attr & (1u << 15), 0u);
  EXPECT_NE(vt_char_is_blinking(&c), 0u);
  EXPECT_NE(c.c.ch.attr & (1u << 4), 0u);
  EXPECT_EQ(c.c.ch.attr >> 23, fg_bits);
  vt_char_change_attr(&c, 0, -1, -1, 0);
  EXPECT_EQ(vt_char_underline_style(&c), 0);
  EXPECT_EQ(vt_char_is_blinking(&c), 0u);
  EXPECT_NE(c.c.ch.attr & (1u << 15), 0u);  // 0 leaves bold
  vt_char_set_visible(&c, 0);
  // Four zeros change no attribute, yet the call still makes a hidden cell visible.
  vt_char_change_attr(&c, 0, 0, 0, 0);
  EXPECT_NE(vt_char_is_visible(&c), 0u);  // ends up visible

  // Bold and reversed were on and go off, while the underline was off and comes back as style 1.
  vt_char_reverse_attr(&c, 1, 1, 0, 1);
  EXPECT_EQ(c.c.ch.attr & (1u << 15), 0u);
  EXPECT_EQ(vt_char_underline_style(&c), 1);
  EXPECT_EQ(c.c.ch.attr & (1u << 4), 0u);
  vt_char_change_attr(&c, 0, 1, 0, 0);
  vt_char_reverse_attr(&c, 0, 1, 0, 0);
  EXPECT_EQ(vt_char_underline_style(&c), 0);

  // Multi-form cells are left unchanged.
  vt_char_combine(&c, 0x301, ISO10646_UCS4, 0, 1, 0, 0, 0, 0, 0, 0, 0);
  // Two elements are enough, as the cell holds the base and one mark.
  vt_char before[2];
  std::memcpy(before, c.c.multi_ch, sizeof(before));
  vt_char_change_attr(&c, 1, 1, 1, 1);
  vt_char_reverse_attr(&c, 1, 1, 1, 1);
  EXPECT_EQ(std::memcmp(before, c.c.multi_ch, sizeof(before)), 0);

  // Colours go to every element; code and charset to the base.
  vt_char_set_fg_color(&c, 300);
  vt_char_set_bg_color(&c, 301);
  // Element 1 is the mark, so this shows that the colour went beyond the base.
  EXPECT_EQ(c.c.multi_ch[1].ch.attr >> 23, 300u);
  EXPECT_EQ(c.c.multi_ch[1].ch.attr2 & 0x1FF, 301u);
  vt_char_set_code(&c, 'q');
  vt_char_set_cs(&c, ISO10646_UCS4);
  EXPECT_EQ(vt_char_code(&c), static_cast<uint32_t>('q'));
  EXPECT_EQ(vt_char_cs(&c), ISO10646_UCS4);
  // The code and the background share attr2, so writing a new code must keep the low nine bits.
  EXPECT_EQ(c.c.multi_ch[0].ch.attr2 & 0x1FF, 301u);
  // The mark keeps its own code after the base has been changed.
  EXPECT_EQ(vt_char_code(&c.c.multi_ch[1]), 0x301u);
}

TEST(Cell, ColoursWithReverseAndVisibility) {
  cell c;
  set(&c, 'a', US_ASCII, 0, 0, 10, 20);
  EXPECT_EQ(vt_char_fg_color(&c), 10);
  EXPECT_EQ(vt_char_bg_color(&c), 20);
  vt_char_set_visible(&c, 0);
  EXPECT_EQ(vt_char_fg_color(&c), 20);  // invisible: drawn in its background
  EXPECT_EQ(vt_char_bg_color(&c), 20);
  // Reversing swaps the roles of 10 and 20. While the cell is still invisible its foreground reads
  // as the background, which is now 10; once visible it reads 20, and restoring brings back 10.
  EXPECT_EQ(vt_char_reverse_color(&c), 1);
  EXPECT_EQ(vt_char_reverse_color(&c), 0);  // already reversed
  EXPECT_EQ(vt_char_fg_color(&c), 10);
  EXPECT_EQ(vt_char_bg_color(&c), 10);
  vt_char_set_visible(&c, 1);
  EXPECT_EQ(vt_char_fg_color(&c), 20);
  EXPECT_EQ(vt_char_restore_color(&c), 1);
  EXPECT_EQ(vt_char_restore_color(&c), 0);
  EXPECT_EQ(vt_char_fg_color(&c), 10);

  vt_char_combine(&c, 0x301, ISO10646_UCS4, 0, 1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(vt_char_reverse_color(&c), 1);
  // A multi-form cell reports 1 each time, even when it is already reversed, whereas the single
  // form above gave 0 the second time.
  EXPECT_EQ(vt_char_reverse_color(&c), 1);
  // The reversal reaches the mark too, not just the base.
  EXPECT_NE(c.c.multi_ch[1].ch.attr & (1u << 4), 0u);
}

TEST(Cell, MultiColumnSwitch) {
  cell c;
  set(&c, 0x3042, JISX0208_1983, 1);
  EXPECT_EQ(vt_char_cols(&c), 2u);
  // The switch is process-wide, so it has to be turned on again before the test ends, or later
  // tests would see full-width cells one column wide.
  vt_set_use_multi_col_char(0);
  EXPECT_EQ(vt_char_cols(&c), 1u);
  // Only the column count follows the switch; the flag stored in the cell stays.
  EXPECT_NE(vt_char_is_fullwidth(&c), 0u);
  vt_set_use_multi_col_char(1);
  EXPECT_EQ(vt_char_cols(&c), 2u);
}

TEST(Cell, CodeIsAndSharedCells) {
  cell c;
  set(&c, 'a', US_ASCII);
  EXPECT_TRUE(vt_char_code_is(&c, 'a', US_ASCII));
  // Outside Unicode areas both code and charset must match, so the same letter in another charset
  // is a different character.
  EXPECT_FALSE(vt_char_code_is(&c, 'a', ISO10646_UCS4));
  EXPECT_FALSE(vt_char_code_is(&c, 'b', US_ASCII));
  vt_char* sp = vt_sp_ch();
  EXPECT_EQ(vt_char_code(sp), 0x20u);
  EXPECT_EQ(vt_char_cs(sp), US_ASCII);
  EXPECT_EQ(vt_char_fg_color(sp), VT_FG_COLOR);
  EXPECT_EQ(vt_char_bg_color(sp), VT_BG_COLOR);
  EXPECT_EQ(vt_char_cols(sp), 1u);
  EXPECT_EQ(vt_char_code(vt_nl_ch()), 10u);
  // Each call returns the same shared cell, so callers must not modify or finalise it.
  EXPECT_EQ(vt_sp_ch(), sp);
}

TEST(Cell, PositionedElements) {
  cell c;
  set(&c, 'a', US_ASCII, 0, 0, 5, 6);
  // A position is accepted only by a cell with the positioned charset. Elsewhere the call returns
  // 0, the readers give 0, and the colours stay as they were.
  EXPECT_EQ(vt_char_set_position(&c, -3, 12), 0);
  EXPECT_EQ(vt_char_get_offset(&c), 0);
  EXPECT_EQ(vt_char_get_width(&c), 0u);
  EXPECT_EQ(vt_char_fg_color(&c), 5);
  set(&c, 0x627, VT_CS_UCS4_POSITIONED);
  EXPECT_EQ(vt_char_set_position(&c, -3, 12), 1);
  EXPECT_EQ(vt_char_get_offset(&c), -3);
  EXPECT_EQ(vt_char_get_width(&c), 12u);
  // The largest offset and width checked here, 127 and 255, must not spill into each other or into
  // the code.
  EXPECT_EQ(vt_char_set_position(&c, 127, 255), 1);
  EXPECT_EQ(vt_char_get_offset(&c), 127);
  EXPECT_EQ(vt_char_get_width(&c), 255u);
  EXPECT_EQ(vt_char_code(&c), 0x627u);
}

// The area table is process-wide; these codes are used by no other test.
TEST(Cell, UnicodeAreas) {
  int first = vt_char_get_unicode_area_font(0x100000, 0x100FFF);
  ASSERT_GT(first, 0);
  // The font value is the area index times 4096 plus the Unicode charset 177, so the next new area
  // is exactly 4096 higher.
  EXPECT_EQ(first % 4096, 177);
  // Asking for the same range again finds the existing entry and uses up no new one.
  EXPECT_EQ(vt_char_get_unicode_area_font(0x100000, 0x100FFF), first);
  int second = vt_char_get_unicode_area_font(0x100800, 0x1017FF);  // overlaps the first
  EXPECT_EQ(second, first + 4096);

  cell c;
  set(&c, 0x100900, ISO10646_UCS4, 0, 0, 3, 4);
  // 0x100900 lies in both ranges, while 0x100100 further down lies in the first alone and so keeps
  // that font.
  EXPECT_EQ(static_cast<int>(vt_char_font(&c)), second);  // the later area wins
  EXPECT_EQ(vt_char_cs(&c), ISO10646_UCS4);
  // Bit 17 marks a cell whose character belongs to an area.
  EXPECT_NE(c.c.ch.attr & (1u << 17), 0u);
  EXPECT_TRUE(vt_char_code_is(&c, 0x100900, US_ASCII));  // area characters match any charset
  set(&c, 0x100100, ISO10646_UCS4);
  EXPECT_EQ(static_cast<int>(vt_char_font(&c)), first);
  set(&c, 0x100100, US_ASCII);  // only Unicode characters fall into areas
  EXPECT_EQ(vt_char_font(&c), static_cast<uint32_t>(US_ASCII));

  // Charset 433 keeps the area index; the cell then carries a position.
  set(&c, 0x100900, ISO10646_UCS4, 1, 0, 3, 4);
  vt_char_set_cs(&c, static_cast<ef_charset>(VT_CS_UCS4_POSITIONED));
  EXPECT_EQ(static_cast<int>(vt_char_cs(&c)), VT_CS_UCS4_POSITIONED);
  // The index must survive the change of charset, so that the positioned cell still finds the font
  // of its area.
  EXPECT_EQ(VT_FONT_AREA_INDEX(vt_char_font(&c)), static_cast<uint32_t>(second / 4096));
  EXPECT_EQ(VT_FONT_CS(vt_char_font(&c)), 433u);
  EXPECT_NE(vt_char_font(&c) & VT_FONT_FULLWIDTH, 0u);
  EXPECT_EQ(vt_char_set_position(&c, 1, 2), 1);
  vt_char_set_cs(&c, ISO10646_UCS4);
  EXPECT_EQ(vt_char_cs(&c), ISO10646_UCS4);

  // The table holds 255 areas.
  int last = 0;
  // 300 distinct one-code ranges are more than the table can hold, so the loop ends on -1 when the
  // table fills; the bound stops it if that never happens. The step of 2 keeps the ranges apart.
  for (uint32_t i = 0; last != -1 && i < 300; i++) {
    last = vt_char_get_unicode_area_font(0x102000 + i * 2, 0x102000 + i * 2);
    if (last != -1) {
      EXPECT_LE(last / 4096, 255);
    }
  }
  // Both streams are captured and joined, so the check does not depend on which one the message
  // goes to.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // This range was not registered before, so it needs a new entry and must fail.
  int full = vt_char_get_unicode_area_font(0x10F000, 0x10F001);
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(full, -1);
  EXPECT_NE(out.find("No more unicode areas.\n"), std::string::npos);
  // A full table refuses new ranges only; a known range still gets its old font.
  EXPECT_EQ(vt_char_get_unicode_area_font(0x100000, 0x100FFF),
            first);  // existing areas still found
}

}  // namespace

// The sample scrollbar view, loaded by name as a host loads it and checked
// pixel by pixel on the in-memory drawing layer.

#include "sb_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kPaper = RGB(1, 2, 3);
constexpr COLORREF kPen = RGB(220, 20, 20);
constexpr COLORREF kBrush = RGB(20, 220, 20);
constexpr COLORREF kOtherPen = RGB(20, 20, 220);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

using Rows = std::vector<std::string>;

// Rows y0 .. y0 + n - 1 of a DC as characters: ' ' white, '#' black, '-'
// the host's pen, 'B' its brush, '.' untouched, '?' never painted, '~' outside the surface.
Rows read_rows(HDC dc, int width, int y0, int n, COLORREF pen = kPen) {
  Rows rows;
  for (int y = y0; y < y0 + n; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      row += c == kWhite           ? ' '
             : c == kBlack         ? '#'
             : c == pen            ? '-'
             : c == kBrush         ? 'B'
             : c == kPaper         ? '.'
             : c == WG_UNSET_COLOR ? '?'
                                   : '~';
    }
    rows.push_back(row);
  }
  return rows;
}

// The four arrows as a person draws them, with the untouched 14th column.
const Rows kUp = {
    "             .", " -----------#.", " -----#-----#.", " -----#-----#.", " ----###----#.",
    " ----###----#.", " ---#####---#.", " ---#####---#.", " --#######--#.", " --#######--#.",
    " -#########-#.", " -----------#.", " -----------#.", "#############.",
};
const Rows kUpPressed = {
    "             .", " -----------#.", " ----- -----#.", " ----- -----#.", " ----   ----#.",
    " ----   ----#.", " ---     ---#.", " ---     ---#.", " --       --#.", " --       --#.",
    " -         -#.", " -----------#.", " -----------#.", "#############.",
};
const Rows kDown = {
    "             .", " -----------#.", " -----------#.", " -#########-#.", " --#######--#.",
    " --#######--#.", " ---#####---#.", " ---#####---#.", " ----###----#.", " ----###----#.",
    " -----#-----#.", " -----#-----#.", " -----------#.", "#############.",
};
const Rows kDownPressed = {
    "             .", " -----------#.", " -----------#.", " -         -#.", " --       --#.",
    " --       --#.", " ---     ---#.", " ---     ---#.", " ----   ----#.", " ----   ----#.",
    " ----- -----#.", " ----- -----#.", " -----------#.", "#############.",
};

Rows with_fg_as(Rows rows, char c) {
  for (std::string &r : rows)
    for (char &ch : r)
      if (ch == '-') ch = c;
  return rows;
}

class SampleView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin_.load("sample")) << "the sample module is not on the search path";
  }
  void TearDown() override {
    bar_.close();
    plugin_.unload();
  }
  // A window 14 pixels wide, one more than the bar, to catch overdrawing.
  void open(int height) { ASSERT_TRUE(bar_.open(plugin_, 14, height, kPaper, kPen, kBrush)); }
  ui_scrollbar_view_t *view() { return bar_.view; }

  sbhost::plugin plugin_;
  sbhost::scrollbar bar_;
};

TEST_F(SampleView, RecordHintsAndColours) {
  ui_scrollbar_view_t *v = plugin_.view_new();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->api_version, 1);
  EXPECT_EQ(v->window, nullptr);
  EXPECT_EQ(v->height, 0u);
  unsigned int width = 0, top = 1, bottom = 0, up_height = 0, down_height = 0;
  int up_y = 0, down_y = 0;
  v->geometry_hints(v, &width, &top, &bottom, &up_y, &up_height, &down_y, &down_height);
  EXPECT_EQ(width, 13u);
  EXPECT_EQ(top, 0u);
  EXPECT_EQ(bottom, 28u);
  EXPECT_EQ(up_y, -28);
  EXPECT_EQ(up_height, 14u);
  EXPECT_EQ(down_y, -14);
  EXPECT_EQ(down_height, 14u);
  const char *fg = nullptr;
  const char *bg = nullptr;
  v->default_colors(v, &fg, &bg);
  EXPECT_STREQ(fg, "gray");
  EXPECT_STREQ(bg, "lightgray");
  v->delete_view(v);
}

TEST_F(SampleView, RealizeAndResizeStoreTheHostValues) {
  open(60);
  int display = 0;
  HWND other = wg_window_new(13, 80, kPaper);
  view()->on_realized(view(), &display, 3, bar_.window, bar_.dc, 60);
  EXPECT_EQ(view()->display, &display);
  EXPECT_EQ(view()->screen, 3);
  EXPECT_EQ(view()->window, bar_.window);
  EXPECT_EQ(view()->drawing_context, bar_.dc);
  EXPECT_EQ(view()->height, 60u);
  view()->on_resized(view(), other, 80);
  EXPECT_EQ(view()->window, other);
  EXPECT_EQ(view()->height, 80u);
  EXPECT_EQ(view()->drawing_context, bar_.dc);
  view()->on_resized(view(), bar_.window, 60);
  EXPECT_EQ(wg_window_delete(other), 1);
}

// Each bitmap, copied by its button operation for a bar 100 pixels high:
// the up button lands on rows 72-85, the down button on rows 86-99. Before
// the foreground colour is announced the '-' pixels are left unpainted.
TEST_F(SampleView, ButtonsShowTheirPictures) {
  struct Case {
    bool up, pressed;
    const Rows *picture;
  } cases[] = {
      {true, false, &kUp},
      {true, true, &kUpPressed},
      {false, false, &kDown},
      {false, true, &kDownPressed},
  };
  open(100);
  for (bool coloured : {false, true}) {
    if (coloured) view()->on_color_changed(view(), 1);
    for (const Case &c : cases) {
      if (c.up)
        view()->paint_up_button(view(), c.pressed);
      else
        view()->paint_down_button(view(), c.pressed);
      const int y = c.up ? 72 : 86;
      const Rows want = coloured ? *c.picture : with_fg_as(*c.picture, '?');
      EXPECT_EQ(read_rows(bar_.dc, 14, y, 14), want)
          << (c.up ? "up" : "down") << (c.pressed ? " pressed" : "")
          << (coloured ? "" : " uncoloured");
    }
    // Nothing above the buttons was touched.
    EXPECT_EQ(read_rows(bar_.dc, 14, 71, 1), Rows{".............."});
  }
}

TEST_F(SampleView, ColourChangeFollowsTheHostPen) {
  open(100);
  view()->on_color_changed(view(), 1);

  // The host's pen is selected back; the host may free it once it is no
  // longer its current pen, so the view holds it nowhere.
  EXPECT_EQ(SelectObject(bar_.dc, bar_.pen), static_cast<HGDIOBJ>(bar_.pen));
  const unsigned int live = wg_live_objects();
  ASSERT_TRUE(bar_.set_pen(kOtherPen));
  EXPECT_EQ(wg_live_objects(), live);

  // Not the foreground: no drawing call at all, the arrows keep the old colour.
  wg_reset_call_counts();
  view()->on_color_changed(view(), 0);
  EXPECT_EQ(wg_total_calls(), 0u);
  view()->paint_up_button(view(), 0);
  EXPECT_EQ(read_rows(bar_.dc, 14, 72, 14), kUp);

  // The foreground again: every arrow takes the new pen's colour.
  view()->on_color_changed(view(), 1);
  view()->paint_up_button(view(), 0);
  view()->paint_down_button(view(), 1);
  EXPECT_EQ(read_rows(bar_.dc, 14, 72, 14, kOtherPen), kUp);
  EXPECT_EQ(read_rows(bar_.dc, 14, 86, 14, kOtherPen), kDownPressed);
  EXPECT_EQ(SelectObject(bar_.dc, bar_.pen), static_cast<HGDIOBJ>(bar_.pen));
}

// The slider: the host's rectangle inside a white left and top edge and a
// black right and bottom edge; '-' is the host's pen, 'B' its brush.
TEST_F(SampleView, BarIsARaisedBox) {
  struct Case {
    int y;
    unsigned int height;
    Rows want;  // rows y - 1 .. y + height
  } cases[] = {
      {2,
       5,
       {"..............", "            #.", " -BBBBBBBBBB#.", " -BBBBBBBBBB#.", " -BBBBBBBBBB#.",
        " ############.", ".............."}},
      {5, 2, {"..............", "            #.", " ############.", ".............."}},
      // One pixel high: the bottom edge lies on row y itself.
      {9, 1, {"..............", " ############.", ".............."}},
  };
  for (const Case &c : cases) {
    open(40);
    view()->paint_bar(view(), c.y, c.height);
    EXPECT_EQ(read_rows(bar_.dc, 14, c.y - 1, static_cast<int>(c.height) + 2), c.want)
        << "y " << c.y << " height " << c.height;
    // The host's pen is current again.
    EXPECT_EQ(SelectObject(bar_.dc, bar_.pen), static_cast<HGDIOBJ>(bar_.pen));
    bar_.close();
  }
}

TEST_F(SampleView, BackgroundFillsTheRectangle) {
  open(20);
  view()->paint_background(view(), 2, 3);
  EXPECT_EQ(read_rows(bar_.dc, 14, 1, 6),
            (Rows{"..............", "--------------", "-BBBBBBBBBBBB-", "-BBBBBBBBBBBB-",
                  "--------------", ".............."}));
  // With no outline the fill covers exactly the bar's 13 columns and the
  // given rows.
  SelectObject(bar_.dc, GetStockObject(NULL_PEN));
  view()->paint_background(view(), 10, 3);
  EXPECT_EQ(read_rows(bar_.dc, 14, 9, 5),
            (Rows{"..............", "BBBBBBBBBBBBB.", "BBBBBBBBBBBBB.", "BBBBBBBBBBBBB.",
                  ".............."}));
  SelectObject(bar_.dc, bar_.pen);
}

TEST_F(SampleView, DeleteReleasesEverything) {
  // Never realized: freed without a single drawing call.
  ui_scrollbar_view_t *idle = plugin_.view_new();
  ASSERT_NE(idle, nullptr);
  wg_reset_call_counts();
  void (*delete_view)(ui_scrollbar_view_t *) = idle->delete_view;
  delete_view(idle);
  delete_view(nullptr);
  EXPECT_EQ(wg_total_calls(), 0u);

  // Realized (twice, as a host re-creating its window might): the memory DC
  // and the four bitmaps go, nothing is left behind.
  const unsigned int before = wg_live_objects();
  open(50);
  const unsigned int with_view = wg_live_objects();
  view()->on_realized(view(), nullptr, 0, bar_.window, bar_.dc, 50);
  EXPECT_EQ(wg_live_objects(), with_view);
  view()->on_color_changed(view(), 1);
  wg_reset_call_counts();
  view()->delete_view(view());
  bar_.view = nullptr;
  EXPECT_EQ(wg_call_count(WG_CALL_DELETE_DC), 1u);
  EXPECT_EQ(wg_call_count(WG_CALL_DELETE_OBJECT), 4u);
  EXPECT_EQ(wg_live_objects(), with_view - 5);
  bar_.close();
  EXPECT_EQ(wg_live_objects(), before);
}

TEST_F(SampleView, PicturesToBitmaps) {
  open(10);
  HDC mdc = CreateCompatibleDC(bar_.dc);
  const char *picture[] = {" #-x", "-# ", "## -"};
  HBITMAP bitmap = plugin_.get_icon_pixmap(view(), bar_.dc, mdc, picture, 4, 3, 24, kPen, kBrush);
  ASSERT_NE(bitmap, nullptr);
  // Left selected: only spaces and '#' painted; a short row stops early.
  EXPECT_EQ(read_rows(mdc, 5, 0, 4), (Rows{" #??~", "?# ?~", "## ?~", "~~~~~"}));

  // '-' runs in the pen's colour; a run reaching the end of its row (or of a
  // short row) ends there.
  const char *runs[] = {"-- -", "-", "x--"};
  SelectObject(mdc, bar_.pen);
  EXPECT_EQ(plugin_.draw_icon_pixmap_fg(view(), mdc, runs, 4, 3), 1);
  EXPECT_EQ(read_rows(mdc, 4, 0, 3), (Rows{"--?-", "-# ?", "#--?"}));
  DeleteDC(mdc);
  EXPECT_TRUE(DeleteObject(bitmap));
}

// What sbview_render writes: a BMP whose every pixel is the window's.
TEST_F(SampleView, RenderedBmpHoldsTheWindow) {
  ASSERT_TRUE(bar_.open(plugin_, 13, 60, kPaper, kPen, kPen));
  ASSERT_TRUE(sbhost::render(bar_, kPen, kBrush, 10, 12, true, false));
  const std::string path = std::string(::testing::TempDir()) + "sbview_render_test.bmp";
  const int scale = 3;
  ASSERT_TRUE(sbhost::write_bmp(path.c_str(), bar_.dc, 13, 60, scale));

  std::FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  std::remove(path.c_str());
  auto u32 = [&](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(u32(2), bytes.size());
  const uint32_t offset = u32(10), w = u32(18), h = u32(22);
  EXPECT_EQ(w, 13u * scale);
  EXPECT_EQ(h, 60u * scale);
  EXPECT_EQ(bytes[28], 24);
  const uint32_t stride = 120;  // 39 pixels of 3 bytes, padded to a multiple of 4
  ASSERT_EQ(bytes.size(), offset + stride * h);
  int wrong = 0;
  for (uint32_t row = 0; row < h; ++row) {
    for (uint32_t col = 0; col < w; ++col) {
      const unsigned char *p = &bytes[offset + (h - 1 - row) * stride + col * 3];
      const COLORREF got = RGB(p[2], p[1], p[0]);
      if (got != GetPixel(bar_.dc, static_cast<int>(col) / scale, static_cast<int>(row) / scale))
        ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  // The slider's white top edge, the pressed up button's white arrow.
  EXPECT_EQ(GetPixel(bar_.dc, 5, 10), kWhite);
  EXPECT_EQ(GetPixel(bar_.dc, 6, 32 + 6), kWhite);
  EXPECT_EQ(GetPixel(bar_.dc, 6, 46 + 6), kBlack);
}

}  // namespace

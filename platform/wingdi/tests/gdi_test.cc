// The in-memory drawing layer: pixel rules of lines, rectangles and copies,
// object selection and lifetime, and the call counters.

#include <wingdi/wg_memory.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kPaper = RGB(1, 2, 3);
constexpr COLORREF kInk = RGB(200, 10, 10);
constexpr COLORREF kFill = RGB(10, 200, 10);

// A window with its device context, freed at the end of the test.
struct Canvas {
  Canvas(int w, int h) : width(w), height(h) {
    window = wg_window_new(w, h, kPaper);
    dc = GetDC(window);
  }
  ~Canvas() {
    ReleaseDC(window, dc);
    wg_window_delete(window);
  }
  // Rows of the surface: '.' paper, '#' ink, '+' fill, '?' anything else.
  std::vector<std::string> rows() const { return rows_of(dc, width, height); }
  static std::vector<std::string> rows_of(HDC dc, int width, int height) {
    std::vector<std::string> out;
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        row += c == kPaper ? '.' : c == kInk ? '#' : c == kFill ? '+' : '?';
      }
      out.push_back(row);
    }
    return out;
  }
  int width, height;
  HWND window;
  HDC dc;
};

TEST(WinGdiLine, EndPointIsNotDrawn) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::string> want;
  } cases[] = {
      {0, 1, 3, 1, {".....", "###..", ".....", ".....", "....."}},
      {3, 1, 0, 1, {".....", ".###.", ".....", ".....", "....."}},
      {2, 0, 2, 4, {"..#..", "..#..", "..#..", "..#..", "....."}},
      {2, 4, 2, 0, {".....", "..#..", "..#..", "..#..", "..#.."}},
      // A one-step diagonal sets exactly its start pixel.
      {1, 1, 2, 2, {".....", ".#...", ".....", ".....", "....."}},
      {0, 0, 3, 3, {"#....", ".#...", "..#..", ".....", "....."}},
      {2, 2, 2, 2, {".....", ".....", ".....", ".....", "....."}},
      // Clipped at the surface edges.
      {-3, 4, 9, 4, {".....", ".....", ".....", ".....", "#####"}},
  };
  HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  for (const Case &c : cases) {
    Canvas canvas(5, 5);
    SelectObject(canvas.dc, pen);
    MoveToEx(canvas.dc, c.x0, c.y0, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc, c.x1, c.y1));
    EXPECT_EQ(canvas.rows(), c.want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    POINT at{};
    MoveToEx(canvas.dc, 0, 0, &at);
    EXPECT_EQ(at.x, c.x1);
    EXPECT_EQ(at.y, c.y1);
  }
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(WinGdiLine, NullPenDrawsNothingButMoves) {
  Canvas canvas(4, 2);
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 4, 0);
  EXPECT_EQ(canvas.rows(), (std::vector<std::string>{"....", "...."}));
  POINT at{};
  MoveToEx(canvas.dc, 0, 0, &at);
  EXPECT_EQ(at.x, 4);
}

TEST(WinGdiRectangle, OutlineFillAndNullTools) {
  struct Case {
    bool null_pen, null_brush;
    std::vector<std::string> want;
  } cases[] = {
      {false, false, {"......", ".####.", ".#++#.", ".#++#.", ".####.", "......"}},
      {false, true, {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}},
      // Without an outline the filled area loses its last column and row.
      {true, false, {"......", ".+++..", ".+++..", ".+++..", "......", "......"}},
      {true, true, {"......", "......", "......", "......", "......", "......"}},
  };
  HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  HBRUSH brush = CreateSolidBrush(kFill);
  for (const Case &c : cases) {
    Canvas canvas(6, 6);
    SelectObject(canvas.dc, c.null_pen ? GetStockObject(NULL_PEN) : pen);
    SelectObject(canvas.dc, c.null_brush ? GetStockObject(NULL_BRUSH) : brush);
    ASSERT_TRUE(Rectangle(canvas.dc, 1, 1, 5, 5));
    EXPECT_EQ(canvas.rows(), c.want) << c.null_pen << c.null_brush;
  }
  {
    // Swapped corners give the same figure; a one-row box is its outline.
    Canvas canvas(6, 3);
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, brush);
    Rectangle(canvas.dc, 5, 2, 1, 1);
    EXPECT_EQ(canvas.rows(), (std::vector<std::string>{"......", ".####.", "......"}));
  }
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(WinGdiObjects, SelectionAndLifetime) {
  const unsigned int before = wg_live_objects();
  HWND window = wg_window_new(8, 8, kPaper);
  HDC wdc = GetDC(window);
  HDC mdc = CreateCompatibleDC(wdc);
  HDC other = CreateCompatibleDC(wdc);
  HBITMAP bitmap = CreateCompatibleBitmap(wdc, 3, 2);
  HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  ASSERT_TRUE(window && wdc && mdc && other && bitmap && pen);
  EXPECT_EQ(wg_live_objects(), before + 5);

  // A new bitmap is marked unset; a window DC takes no bitmap; a bitmap sits
  // in one memory DC at a time.
  EXPECT_EQ(SelectObject(wdc, bitmap), nullptr);
  HGDIOBJ initial = SelectObject(mdc, bitmap);
  EXPECT_NE(initial, nullptr);
  EXPECT_EQ(GetPixel(mdc, 2, 1), WG_UNSET_COLOR);
  EXPECT_EQ(GetPixel(mdc, 3, 1), CLR_INVALID);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);

  // Selecting returns what was selected before, kind by kind.
  EXPECT_EQ(SelectObject(mdc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(mdc, GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(mdc, GetStockObject(NULL_PEN)), static_cast<HGDIOBJ>(pen));

  // Selected objects cannot be freed; once deselected they can, once.
  SelectObject(other, pen);
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(mdc, pen), nullptr);
  EXPECT_EQ(SelectObject(mdc, initial), static_cast<HGDIOBJ>(bitmap));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_PEN)));  // stock: kept
  EXPECT_EQ(GetStockObject(42), nullptr);

  // Window DCs are released, not deleted, and only to their own window.
  EXPECT_FALSE(DeleteDC(wdc));
  EXPECT_TRUE(DeleteDC(mdc));
  EXPECT_FALSE(DeleteDC(mdc));
  HWND stranger = wg_window_new(1, 1, kPaper);
  EXPECT_EQ(ReleaseDC(stranger, wdc), 0);
  EXPECT_EQ(wg_window_delete(window), 0);  // its DC is still out
  EXPECT_EQ(ReleaseDC(window, wdc), 1);
  EXPECT_EQ(wg_window_delete(window), 1);
  EXPECT_EQ(wg_window_delete(stranger), 1);
  EXPECT_EQ(GetDC(window), nullptr);
  EXPECT_EQ(wg_live_objects(), before);
  EXPECT_EQ(wg_window_new(0, 5, kPaper), nullptr);
}

TEST(WinGdiBitBlt, CopiesClippedBlocks) {
  Canvas canvas(6, 4);
  HDC mdc = CreateCompatibleDC(canvas.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 3, 3);
  HGDIOBJ initial = SelectObject(mdc, bitmap);
  HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  HBRUSH brush = CreateSolidBrush(kFill);
  SelectObject(mdc, pen);
  SelectObject(mdc, brush);
  Rectangle(mdc, 0, 0, 3, 3);  // ### / #+# / ###

  EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 3, 3, mdc, 0, 0, 0x00EE0086u));
  EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 3, 3, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(canvas.dc, 4, 2, 3, 3, mdc, 0, 0, SRCCOPY));   // off the right and bottom
  EXPECT_TRUE(BitBlt(canvas.dc, 0, -1, 2, 3, mdc, 1, 0, SRCCOPY));  // off the top
  // A block larger than the source copies only what the source has.
  EXPECT_TRUE(BitBlt(canvas.dc, 2, 0, 9, 9, mdc, 2, 2, SRCCOPY));
  EXPECT_EQ(canvas.rows(), (std::vector<std::string>{"+##...", "##....", "....##", "....#+"}));

  // Overlapping copy inside one surface reads the source before writing.
  EXPECT_TRUE(BitBlt(canvas.dc, 0, 1, 6, 3, canvas.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(canvas.rows(), (std::vector<std::string>{"+##...", "+##...", "##....", "....##"}));

  SelectObject(mdc, initial);
  DeleteDC(mdc);
  DeleteObject(bitmap);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(WinGdiCounters, CountEveryEntryPoint) {
  wg_reset_call_counts();
  EXPECT_EQ(wg_total_calls(), 0u);
  HWND window = wg_window_new(2, 2, kPaper);  // not a drawing call
  EXPECT_EQ(wg_total_calls(), 0u);
  HDC dc = GetDC(window);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  LineTo(dc, 1, 1);
  LineTo(nullptr, 1, 1);  // failed calls count as well
  ReleaseDC(window, dc);
  EXPECT_EQ(wg_call_count(WG_CALL_GET_DC), 1u);
  EXPECT_EQ(wg_call_count(WG_CALL_SELECT_OBJECT), 2u);
  EXPECT_EQ(wg_call_count(WG_CALL_GET_STOCK_OBJECT), 2u);
  EXPECT_EQ(wg_call_count(WG_CALL_LINE_TO), 2u);
  EXPECT_EQ(wg_call_count(WG_CALL_RELEASE_DC), 1u);
  EXPECT_EQ(wg_total_calls(), 8u);
  EXPECT_EQ(wg_call_count(WG_CALL_KINDS), 0u);
  wg_reset_call_counts();
  EXPECT_EQ(wg_total_calls(), 0u);
  wg_window_delete(window);
}

}  // namespace

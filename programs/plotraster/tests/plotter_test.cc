// Renders small ReGIS inputs in-process and checks the pixels of the BMP
// read back, plus the state the pixels cannot show (position, command).
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "bmp_reader.h"
#include "plotter.h"

using plotraster::Command;
using plotraster::kHeight;
using plotraster::kWidth;
using plotraster::Plotter;
using Pt = std::pair<int, int>;

namespace {

// Collects the coordinates that differ from opaque white, whatever their colour, so that tests can
// compare shapes as sets. A pixel painted in white itself does not count as drawn.
std::set<Pt> non_white(const Image &img) {
  std::set<Pt> s;
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++)
      if (img.at(x, y) != kWhite) s.insert({x, y});
  return s;
}

// Opaque colours carry 0xFF in the alpha byte, so a value of 0 cannot be one of them; finding it
// means a fill left its temporary marking behind. This reads the plotter's own canvas instead of a
// saved BMP.
bool no_marker_left(const Plotter &p) {
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      if (p.pixel(x, y) == 0) return false;
  return true;
}

struct PixelCase {
  const char *name;
  const char *input;
  std::vector<Pt> on;   // pixels in `color`
  std::vector<Pt> off;  // pixels left white
  uint32_t color = kBlack;
};

void check_cases(const std::vector<PixelCase> &cases) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Image img = render(c.input);
    // The size is checked before any pixel because at() indexes without a bounds check. A failed
    // assertion returns from this helper, which skips the rest of the table but not the rest of
    // the calling test.
    ASSERT_EQ(img.w, kWidth);
    ASSERT_EQ(img.h, kHeight);
    for (auto [x, y] : c.on) EXPECT_EQ(img.at(x, y), c.color) << "(" << x << "," << y << ")";
    for (auto [x, y] : c.off) EXPECT_EQ(img.at(x, y), kWhite) << "(" << x << "," << y << ")";
  }
}

}  // namespace

TEST(Canvas, EmptyInputGivesWhite800x480) {
  Image img = render("");
  // An image that failed to load is 0 by 0 and would pass the emptiness check below, so the size
  // is asserted first.
  ASSERT_EQ(img.w, 800);
  ASSERT_EQ(img.h, 480);
  EXPECT_TRUE(non_white(img).empty());
}

TEST(Vector, BresenhamSetsExactlyTheLinePixels) {
  Image img = render("P[10,10]V[20,15]");
  // Here dx = 10 and dy = 5, so the error starts at 5. The first step moves x alone, since twice
  // the error, 10, is not below dx; the error is then 0 and the second step moves both. Rows
  // therefore change at even x, and a different rule for ties would fail here.
  std::set<Pt> want = {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12},
                       {16, 13}, {17, 13}, {18, 14}, {19, 14}, {20, 15}};
  EXPECT_EQ(non_white(img), want);
}

// Lines on the canvas take an unclipped path; both paths must set the
// pixels of the plain algorithm.
TEST(Vector, MatchesReferenceOnAndOffCanvas) {
  // The fixed seed repeats the same lines on each run with a given standard library. Even rounds
  // keep both ends on the canvas, odd rounds let them fall far outside it.
  std::mt19937 rng(7);
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 200; i++) {
    bool inside = i % 2 == 0;
    int x0 = inside ? u(0, 799) : u(-900, 1700), y0 = inside ? u(0, 479) : u(-900, 1400);
    int x1 = inside ? u(0, 799) : u(-900, 1700), y1 = inside ? u(0, 479) : u(-900, 1400);
    std::set<Pt> want;
    {
      int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1,
          sy = y0 < y1 ? 1 : -1, e = dx - dy, x = x0, y = y0;
      // The limit counts pixels off the canvas too, as the plotter does. A mostly horizontal line
      // from x = 1700 to x = -900 ends at x = 701, after 1000 pixels.
      for (int n = 0; n < 1000; n++) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) want.insert({x, y});
        if (x == x1 && y == y1) break;
        // The doubled error is taken once, before either step changes e, so both tests see the
        // same value and a diagonal step can happen.
        int e2 = 2 * e;
        if (e2 > -dy) e -= dy, x += sx;
        if (e2 < dx) e += dx, y += sy;
      }
    }
    char in[128];
    // The blank after each bracket and comma keeps a negative number absolute; a sign directly
    // after them would make the coordinate relative to the current point.
    snprintf(in, sizeof in, "P[ %d, %d]V[ %d, %d]", x0, y0, x1, y1);
    Plotter p;
    render_with(p, "");
    p.feed_line(in, strlen(in));
    std::set<Pt> got;
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++)
        if (p.pixel(x, y) != kWhite) got.insert({x, y});
    ASSERT_EQ(got, want) << in;
  }
}

// In the 1000-pixel row, the line from x = 1500 reaches x = 501 and leaves 500 white. The closing
// rows look at (25,25), which lies on the diagonal from (40,40) back to the pushed (10,10). Ten
// pushes are stored: with eleven (B), the first (E) belongs to the one that was dropped and draws
// nothing, and the second draws the diagonal.
TEST(Vector, Cases) {
  check_cases({
      {"relative x, empty y",
       "P[100,100]V[+50,]",
       {{100, 100}, {125, 100}, {150, 100}},
       {{151, 100}, {99, 100}, {125, 101}}},
      {"negative relative result stops at 0", "P[100,100]V[-500,+0]", {{0, 100}, {50, 100}}, {}},
      {"a line stops after 1000 pixels",
       "P[1500,5]V[0,5]",
       {{501, 5}, {799, 5}},
       {{500, 5}, {0, 5}}},
      {"(B) ... (E) closes the path",
       "P[10,10]V(B)[40,10][40,40](E)",
       {{25, 10}, {40, 25}, {25, 25}},
       {}},
      {"(S) ... (E) does not close",
       "P[10,10]V(S)[40,10][40,40](E)",
       {{25, 10}, {40, 25}},
       {{25, 25}}},
      {"an 11th push is not stored; its pop does nothing",
       "P[10,10]V(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)[40,10][40,40](E)",
       {{40, 25}},
       {{25, 25}}},
      {"the pop after it draws back to the 10th",
       "P[10,10]V(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)"
       "[40,10][40,40](E)(E)",
       {{25, 25}},
       {}},
      {"a command letter empties the stack",
       "P[10,10]V(B)[40,10][40,40]P[40,40]V(E)",
       {},
       {{25, 25}}},
      {"pop from an empty stack", "P[10,10]V(E)(E)[12,10]", {{11, 10}}, {{9, 10}}},
      {"lower-case v, repeated operands", "P[0,200]v[10,200][10,210]", {{5, 200}, {10, 205}}, {}},
      {"empty coordinate is the current point", "P[7,7]V[]", {{7, 7}}, {{8, 7}, {6, 7}, {7, 8}}},
      {"a [ without ] draws nothing", "P[7,7]V[20,7", {}, {{7, 7}, {10, 7}}},
      {"absolute negative coordinates are clipped",
       "P[ -50, -50]V[50,50]",
       {{0, 0}, {50, 50}},
       {{51, 51}}},
      {"lines carry over line ends", "P[30,300]\nV[60,300]\n[60,330]", {{45, 300}, {60, 315}}, {}},
  });
}

TEST(Vector, UnknownOptionWithCommandLetterSwitchesCommand) {
  Plotter p;
  // The list is read character by character: its P takes the coordinates.
  Image img = render_with(p, "P[10,10]V(Q,P[300,300])[20,10]");
  // The P inside the list stays in force after the closing parenthesis, so [20,10] is a move as
  // well: the pen ends there and no pixel is set.
  EXPECT_EQ(p.command(), Command::position);
  EXPECT_EQ(p.x(), 20);
  EXPECT_EQ(p.y(), 10);
  EXPECT_TRUE(non_white(img).empty());
}

// A relative result below 0 stops at 0, as 5 - 9 does, and a sum beyond the int range stays at its
// maximum instead of wrapping. Absolute numbers too long for an int saturate at either end. The
// blank decides which rule applies: ", -999..." is absolute and gives the smallest int, while
// ",-999..." is relative and gives 0.
TEST(Position, RelativeAndClamped) {
  struct {
    const char *input;
    int x, y;
  } cases[] = {
      {"P[100,100]V[+50,]", 150, 100},
      {"P[100,100]V[-500,+0]", 0, 100},
      {"P[10,20]P[,+5]", 10, 25},
      {"P[10,20]P[+3]", 13, 20},
      {"P[5,5]P[-9,-9]", 0, 0},
      {"P[99999999999999999999, -99999999999999999999]", 2147483647, -2147483647 - 1},
      {"P[5,5]P[,-99999999999999999999]", 5, 0},
      {"P[2147483647,0]P[+2147483647,+5]", 2147483647, 5},
  };
  for (auto &c : cases) {
    Plotter p;
    render_with(p, c.input);
    EXPECT_EQ(p.x(), c.x) << c.input;
    EXPECT_EQ(p.y(), c.y) << c.input;
  }
}

// Every circle pixel lies within one pixel of the true circle and comes
// with its seven mirror images.
void check_circle(const std::set<Pt> &px, int cx, int cy, int r) {
  // The circle must lie wholly on the canvas, since a clipped pixel would be missing as a mirror
  // image. An empty set is refused first because the loop below would accept it.
  ASSERT_FALSE(px.empty());
  for (auto [x, y] : px) {
    int dx = x - cx, dy = y - cy;
    EXPECT_LT(std::fabs(std::hypot(dx, dy) - r), 1.0) << x << "," << y;
    for (Pt m :
         {Pt{cx - dx, cy + dy}, Pt{cx + dx, cy - dy}, Pt{cx - dx, cy - dy}, Pt{cx + dy, cy + dx},
          Pt{cx - dy, cy + dx}, Pt{cx + dy, cy - dx}, Pt{cx - dy, cy - dx}})
      EXPECT_TRUE(px.count(m)) << "mirror of " << x << "," << y;
  }
  // A few symmetric dots would satisfy the checks above, so the four extreme points are required
  // as well.
  for (Pt t : {Pt{cx, cy - r}, Pt{cx, cy + r}, Pt{cx - r, cy}, Pt{cx + r, cy}})
    EXPECT_TRUE(px.count(t));
}

TEST(Circle, RadiusCentreAndSymmetry) {
  {
    Plotter p;
    Image img = render_with(p, "P[100,100]C[100,50]");
    check_circle(non_white(img), 100, 100, 50);
    EXPECT_EQ(p.x(), 100);  // the position does not move
    EXPECT_EQ(p.y(), 100);
  }
  // With (C) the operand is the centre and the current point lies on the circle: from (100,100) to
  // (100,50) the radius is 50.
  check_circle(non_white(render("P[100,100]C(C)[100,50]")), 100, 50, 50);
  check_circle(non_white(render("P[200,200]C[230,240]")), 200, 200, 50);  // 30-40-50
  check_circle(non_white(render("P[200,200]C[+7,]")), 200, 200, 7);
  // An operand one pixel away gives a single dot at the centre, not a ring.
  EXPECT_EQ(non_white(render("P[200,200]C[201,200]")), (std::set<Pt>{{200, 200}}));
  // (C) is reset by the next command letter.
  check_circle(non_white(render("C(C)P[100,100]C[100,50]")), 100, 100, 50);
}

// The windowed rasteriser used for large radii visits fewer steps but must
// set exactly the pixels of the plain loop.
TEST(Circle, WindowedMatchesPlainLoop) {
  struct {
    int64_t cx, cy, r;
  } cases[] = {{400, 240, 100},    {400, 1200, 1000},  {-1500, 240, 1700},
               {400, -3000, 3240}, {2000, 2000, 2500}, {0, 0, 2},
               {799, 479, 3},      {400, 4335, 4095},  {-3000, -3000, 4500}};
  for (auto &c : cases) {
    Plotter a, b;
    // Both calls describe the same circle and differ in the last argument alone, so any differing
    // pixel comes from the choice of rasteriser.
    a.draw_circle(c.cx, c.cy, c.r, 0);
    b.draw_circle(c.cx, c.cy, c.r, 1);
    int diff = 0, drawn = 0;
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) {
        diff += a.pixel(x, y) != b.pixel(x, y);
        drawn += a.pixel(x, y) != kWhite;
      }
    EXPECT_EQ(diff, 0) << c.cx << "," << c.cy << " r " << c.r;
    // Two blank canvases would also be equal. Each circle in the table therefore crosses the
    // canvas: the one centred at (400,1200) with radius 1000, for example, has its top at row 200.
    EXPECT_GT(drawn, 0) << c.cx << "," << c.cy << " r " << c.r;
  }
  // Small radii are compared one by one. Around (390,250) the circle passes the bottom edge from
  // radius 230 and the top edge from 251, so whole and clipped circles are both covered. The first
  // difference ends the test.
  for (int r = 1; r < 300; r++) {
    Plotter a, b;
    a.draw_circle(390, 250, r, 0);
    b.draw_circle(390, 250, r, 1);
    for (int y = 0; y < kHeight; y += 1)
      for (int x = 0; x < kWidth; x++)
        if (a.pixel(x, y) != b.pixel(x, y)) FAIL() << "r " << r << " at " << x << "," << y;
  }
}

// The radius is 100000240, so 400 columns away from the middle the arc has risen by about 400 *
// 400 / 200000000 = 0.0008 pixel. It stays one row thick, which is why the rows next to 240 must
// be white.
TEST(Circle, HugeRadiusDrawsOnlyTheVisibleArc) {
  // Centre far above the canvas; the bottom of the circle crosses row 240.
  Image img = render("P[400, -100000000]C[400,240]");
  EXPECT_EQ(img.at(400, 240), kBlack);
  EXPECT_EQ(img.at(400, 241), kWhite);
  EXPECT_EQ(img.at(400, 239), kWhite);
  // Entirely around the canvas: nothing visible.
  EXPECT_TRUE(non_white(render("P[400,240]C[400,2000000000]")).empty());
}

TEST(Fill, DiscIncludingOutline) {
  Plotter p;
  Image img = render_with(p, "P[300,200]F(C[350,200])");
  for (Pt t : {Pt{300, 200}, Pt{350, 200}, Pt{250, 200}, Pt{300, 150}, Pt{300, 250}, Pt{330, 230},
               Pt{280, 170}})
    EXPECT_EQ(img.at(t.first, t.second), kBlack) << t.first << "," << t.second;
  for (Pt t : {Pt{351, 200}, Pt{249, 200}, Pt{300, 149}, Pt{300, 251}, Pt{340, 240}})
    EXPECT_EQ(img.at(t.first, t.second), kWhite) << t.first << "," << t.second;
  // The command last used inside the parentheses remains current after the fill, so further
  // operands go to C.
  EXPECT_EQ(p.command(), Command::circle);
  EXPECT_EQ(p.writing_color(), kBlack);
  // After the fill the circle command goes on with a plain outline.
  Image more = render("P[300,200]F(C[350,200])[320,200]P[600,200]C[+20,]");
  EXPECT_EQ(more.at(620, 200), kBlack);
  // A white centre shows that filling stopped at the closing parenthesis of F and did not carry
  // over to this circle.
  EXPECT_EQ(more.at(600, 200), kWhite);
}

// The triangle's slanted edge runs from (200,100) to (100,150). At x = 190 it is at y = 105, so
// (190,104) is inside; at x = 160 it is at y = 120, so (160,140) is outside. In the row about one
// region, the second circle keeps its outline but stays hollow. A colour set inside a fill ends
// with it, so the circle drawn afterwards is black again.
TEST(Fill, Cases) {
  check_cases({
      {"in the writing colour",
       "W(I2)P[100,100]F(C[+20,])",
       {{100, 100}, {120, 100}},
       {{122, 100}},
       0xFFCC2121},
      {"closed polygon",
       "W(I3)P[100,100]F(V(B)[200,100][100,150](E))",
       {{110, 110}, {150, 110}, {190, 104}, {100, 150}, {150, 100}},
       {{160, 140}, {99, 120}},
       0xFF33CC33},
      {"drawing inside the outline is filled over",
       "W(I1)P[380,240]V[420,240]W(I4)P[400,240]F(C[+30,])",
       {{380, 240}, {400, 220}},
       {{431, 240}},
       0xFFCC33CC},
      {"a line along the top fills the whole canvas",
       "F(V[0,0][799,0])",
       {{0, 0}, {400, 240}, {799, 479}},
       {}},
      {"no seed: the outline still shows",
       "W(I2)F(V[0,479][799,479])",
       {{0, 479}, {400, 479}},
       {{400, 478}},
       0xFFCC2121},
      {"writing inside a fill is undone", "P[100,100]F(W(I2)C[+10,])C[+20,]", {{120, 100}}, {}},
      {"only one region per fill",
       "P[100,100]F(C[+10,]P[300,100]C[+10,])",
       {{100, 100}, {300, 90}},
       {{300, 100}}},
  });
}

// These inputs end a fill in awkward ways: without a starting point, flooding through an open
// outline, inside another fill, or erasing the screen midway. After each of them the whole canvas
// must hold real colours again.
TEST(Fill, LeavesNoMarkerPixels) {
  const char *inputs[] = {
      "F(V[100,100][101,130])",                    // steep: outline above the seed row
      "F(V[0,479][799,479])",                      // no seed
      "F(V[10,10][30,10])F(V[10,20][30,20])",      // open outlines flood everything
      "P[100,100]F(C[+10,]F(C[+5,]))",             // nested fill
      "P[100,100]F(C[+30,]P[700,400]F(C[+20,]))",  // nested fill elsewhere
      "P[795,475]F(C[+20,])P[5,5]F(C[+20,])",      // clipped outlines
      "F(S(E)V[1,1][5,5])",
  };
  for (const char *in : inputs) {
    Plotter p;
    render_with(p, in);
    EXPECT_TRUE(no_marker_left(p)) << in;
  }
}

// Setting a background leaves the canvas as it is until E paints it. Entries outside 0 to 15 and
// unreadable ones keep the previous background. RGB parts are clamped to 0..255: R300 G-5 B128
// becomes FF, 00, 80. Two distant pixels are checked to show that the erase covers more than one
// spot.
TEST(Screen, BackgroundAndErase) {
  struct {
    const char *input;
    uint32_t bg;
    uint32_t canvas;  // pixel (400, 240)
  } cases[] = {
      {"S(I2)", 0xFFCC2121, kWhite},
      {"S(I12)", 0xFF995499, kWhite},
      {"S(I2,E)", 0xFFCC2121, 0xFFCC2121},
      {"S(I(R0G0B255),E)", 0xFF0000FF, 0xFF0000FF},
      {"S(I(R300G-5B128),E)", 0xFFFF0080, 0xFFFF0080},
      {"S(I16,E)", kWhite, kWhite},
      {"S(I-1)S(Ix)S(I99)", kWhite, kWhite},
      {"P[0,240]V[799,240]S(E)", kWhite, kWhite},
      {"S(I3)\nS(E)", 0xFF33CC33, 0xFF33CC33},
  };
  for (auto &c : cases) {
    Plotter p;
    Image img = render_with(p, c.input);
    EXPECT_EQ(p.background_color(), c.bg) << c.input;
    EXPECT_EQ(img.at(400, 240), c.canvas) << c.input;
    EXPECT_EQ(img.at(0, 0), c.canvas) << c.input;
  }
}

TEST(Writing, ColourIndex) {
  struct {
    const char *input;
    uint32_t color;
  } cases[] = {
      {"W(I3)", 0xFF33CC33}, {"W(I15)", 0xFFCCCCCC}, {"W(I16)", kBlack},
      {"W(I-2)", kBlack},    {"W(I(Q))", kBlack},    {"W(P1,I9)", 0xFF545499},
  };
  for (auto &c : cases) {
    Plotter p;
    Image img = render_with(p, std::string(c.input) + "P[10,10]V[20,10]");
    EXPECT_EQ(p.writing_color(), c.color) << c.input;
    EXPECT_EQ(img.at(15, 10), c.color) << c.input;
  }
}

class Text : public ::testing::Test {
 protected:
  // The variable is removed before the path is looked up, so that a setting in the caller's
  // environment cannot change the font being measured. TTF_Init counts its calls, and TearDown
  // gives this one back.
  void SetUp() override {
    unsetenv("REGIS_FONT");
    font_ = plotraster::default_font_path();
    ASSERT_EQ(TTF_Init(), 0);
  }
  void TearDown() override { TTF_Quit(); }
  // Measures a string independently of the plotter, as the expected advance of x. Hinting can
  // change glyph widths, so it is set before measuring. A font that does not open gives -1, which
  // no real width can equal.
  int width(const std::string &s, int size) {
    TTF_Font *f = TTF_OpenFont(font_.c_str(), size);
    EXPECT_NE(f, nullptr) << font_;
    if (!f) return -1;
    TTF_SetFontHinting(f, TTF_HINTING_MONO);
    int w = 0, h = 0;
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    TTF_CloseFont(f);
    return w;
  }
  std::string font_;
};

TEST_F(Text, DrawnInWritingColourAndXAdvances) {
  Plotter p;
  Image img = render_with(p, "P[100,100]W(I3)T'a''b'");
  int w = width("a'b", 13);
  ASSERT_GT(w, 0);
  // A doubled quote stands for one quote character. This makes sure that the quote has a width of
  // its own; otherwise losing it would go unnoticed in the check of x.
  EXPECT_NE(w, width("ab", 13));
  EXPECT_EQ(p.x(), 100 + w);
  EXPECT_EQ(p.y(), 100);
  // Every touched pixel is green blended over white, some fully green,
  // and all lie right of and below the current position.
  int full = 0, touched = 0;
  for (auto [x, y] : non_white(img)) {
    uint32_t c = img.at(x, y);
    // Green 33CC33 has equal red and blue, and mixing it with white keeps them equal and not above
    // green: half and half gives about 99, E5, 99. Another writing colour or background would
    // break one of the two relations.
    int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    EXPECT_EQ(r, b) << x << "," << y;
    EXPECT_GE(g, r) << x << "," << y;
    EXPECT_GE(x, 100);
    EXPECT_LT(x, 100 + w);
    EXPECT_GE(y, 100);
    full += c == 0xFF33CC33;
    touched++;
  }
  EXPECT_GT(touched, 10);
  EXPECT_GT(full, 0);

  Plotter q;
  render_with(q, "P[100,100]T'a''b' \"c\"");
  // A second string under the same T starts where the first ended, and either quote character may
  // enclose it.
  EXPECT_EQ(q.x(), 100 + w + width("c", 13));
}

// S takes 0 to 16; other numbers and relative sizes leave the font as it was, and of two S options
// the later one wins. The cell [10,40] gives 15, not the 30 that three quarters of its height
// would make. Results are held between 1 and 480.
TEST_F(Text, CellSizeSetsFontSize) {
  struct {
    const char *input;
    int size;
  } cases[] = {
      {"", 13},
      {"T(S3)", 33},
      {"T(S0)", 7},
      {"T(S16)", 180},
      {"T(S17)", 13},
      {"T(S-1)", 13},
      {"T(S[10,40])", 15},
      {"T(S[+0,+0])", 13},
      {"T(S3)T(S[+9])", 33},
      {"T(S1,S4)", 45},
      {"T(S[0,0])", 1},
      {"T(S[99999,99999])", 480},
  };
  for (auto &c : cases) {
    Plotter p;
    render_with(p, c.input);
    EXPECT_EQ(p.font_size(), c.size) << c.input;
  }
  // The font is reopened at the new size: a bigger cell gives wider text.
  Plotter a;
  render_with(a, "T'm'T(S4)'m'");
  EXPECT_EQ(a.x(), width("m", 13) + width("m", 45));
}

// A string runs over line ends: LF starts a new line of text at the x where
// the string began, one cell (20 pixels for the default cell) lower.
TEST_F(Text, StringsRunOverLines) {
  Plotter p;
  render_with(p, "P[10,0]T'abc\ndef'P[+0,+50]");
  EXPECT_EQ(p.x(), 10 + width("def", 13));
  // The line feed adds 20 and the P after the string adds 50.
  EXPECT_EQ(p.y(), 70);
  EXPECT_EQ(p.command(), Command::position);
  // Left open at the end of the input, it is drawn up to the end.
  Plotter q;
  render_with(q, "T'abc\nP[+0,50]");
  // The P belongs to the open string, so it is drawn as text from x = 0 and does not move the pen.
  EXPECT_EQ(q.x(), width("P[+0,50]", 13));
  EXPECT_EQ(q.y(), 20);
  EXPECT_EQ(q.command(), Command::text);
}

TEST_F(Text, OffCanvasTextStillAdvances) {
  Plotter p;
  render_with(p, "P[2000,100]T'abc'P[100, -5000]T'abc'");
  EXPECT_EQ(p.x(), 100 + width("abc", 13));
  Plotter q;
  render_with(q, "P[2147483000,0]T'" + std::string(100, 'm') + "'");
  // The start leaves 647 pixels up to the largest int and the text is wider than that, so x must
  // stop there and not wrap to a negative value.
  EXPECT_EQ(q.x(), 2147483647);
}

// Long strings: the visible part is drawn wherever the string starts, and
// x advances by the width of the whole string.
TEST_F(Text, LongStringsDrawTheirVisiblePart) {
  const std::string m(20000, 'm');
  const int size = 16;  // the cell [20,22] gives 22 * 3 / 4
  const int full = width(m, size);
  // This width guarantees that the string starting at x = -50000 still reaches across the canvas.
  ASSERT_GT(full, 100000);
  struct {
    const char *start;
    int x;
  } cases[] = {{"P[10,100]", 10}, {"P[ -50000,100]", -50000}, {"P[ -200000,100]", -200000}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.start);
    Plotter p;
    render_with(p, std::string("T(S[20,22])") + c.start + "T'" + m + "'");
    EXPECT_EQ(p.font_size(), size);
    EXPECT_EQ(p.x(), c.x + full);
    // Whether the string starting at -200000 reaches the canvas depends on how wide the font's m
    // is, so the expectation is computed from the measured width.
    bool visible = c.x + full > 0;
    int inked = 0;
    for (int y = 100; y < 125; y++)
      for (int x = 0; x < kWidth; x += 7) inked += p.pixel(x, y) != kWhite;
    if (visible)
      EXPECT_GT(inked, 40);
    else
      EXPECT_EQ(inked, 0);
  }
  // A string of pieces draws the pixels of the same string drawn whole.
  Plotter whole, pieces;
  render_with(whole, "T(S[20,22])P[10,100]T'" + std::string(50, 'm') + "'");
  render_with(pieces, "T(S[20,22])P[10,100]T'" + m + "'");
  // The comparison stops at the width of 50 letters because the long string continues beyond it.
  // Within that part, a piece placed one pixel off would show.
  for (int y = 100; y < 125; y++)
    for (int x = 0; x < 10 + width(std::string(50, 'm'), size); x++)
      ASSERT_EQ(whole.pixel(x, y), pieces.pixel(x, y)) << x << "," << y;
}

TEST(Input, EscapeIntroducerSkippedOnFirstLineOnly) {
  // The text before "p" would move the pen to (5,5) if it were read.
  EXPECT_EQ(render("\x1bP[5,5]pV[100,100]").at(3, 3), kBlack);
  // The diagonal passes (3,3) when the pen starts at the origin, so a black pixel there proves
  // that the skipped text did not move it.
  EXPECT_EQ(render("\x1b[2J\x1bP1pV[100,100]\n").at(3, 3), kBlack);
  EXPECT_EQ(render("\x1b no introducer P[5,5]\nV[100,100]").at(3, 3), kBlack);
}

TEST(Input, EscapeSequencesAnywhere) {
  // A device-control introducer later in the input is skipped as well.
  EXPECT_EQ(render("\n\x1bP[5,5]pV[100,100]").at(3, 3), kBlack);
  // After ESC \ the text up to the next ESC P ... p is the text terminal's.
  Image img = render("P[10,10]\x1b\\ V[100,10] text \x1b[1;1H\x1bP1pV[10,100]");
  EXPECT_EQ(img.at(50, 10), kWhite);
  // The V between the two sequences was ignored, so the pen is still at (10,10) and the last line
  // runs straight down through (10,50).
  EXPECT_EQ(img.at(10, 50), kBlack);
  // A macrograph that leaves ReGIS leaves it for the text after its call.
  Image macro = render("@:A V[+10,+0]\x1b\\@;P[0,50]@A V[+10,+0] \x1bP1pV[+0,+10]");
  EXPECT_EQ(macro.at(5, 50), kBlack);
  // The macrograph draws to (10,50) and then leaves ReGIS, so the V after the call is plain text.
  // The final V starts from (10,50) again and goes down.
  EXPECT_EQ(macro.at(15, 50), kWhite);
  EXPECT_EQ(macro.at(10, 55), kBlack);
  // A control sequence inside ReGIS is stepped over whole.
  EXPECT_EQ(render("P[10,10]V\x1b[2J[20,10]").at(15, 10), kBlack);
}

TEST(Input, LongLinesAreReadWhole) {
  // A coordinate far beyond any fixed-size line buffer.
  std::string line = "S(E)" + std::string(100000, ' ') + "P[10,20]V[30,20]" +
                     std::string(300, ';') + "T(S3)" + "\n";
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  ASSERT_NE(f, nullptr);
  fwrite(line.data(), 1, line.size(), f);
  // The buffer and length of open_memstream are valid once the stream is flushed or closed, so it
  // is closed before they are used.
  fclose(f);
  FILE *in = fmemopen(buf, len, "rb");
  ASSERT_NE(in, nullptr);
  Plotter p;
  plotraster::LineFeeder feeder(p);
  EXPECT_TRUE(feeder.stream(in));
  fclose(in);
  // The input stream reads directly from this buffer, so it is released after that stream is
  // closed.
  free(buf);
  // The line comes after 100000 blanks and the font size after 300 more semicolons, so together
  // they show that the input was read to its end.
  EXPECT_EQ(p.pixel(20, 20), kBlack);
  EXPECT_EQ(p.x(), 30);
  EXPECT_EQ(p.font_size(), 33);
}

TEST(Input, HostileInputStaysOnCanvas) {
  std::string nested;
  for (int i = 0; i < 200; i++) nested += "F(C[+3,]";
  // The array contains zero bytes. The string is built from its size, less the final terminator,
  // because building it from the pointer alone would stop at the first zero.
  static const char binary[] = "P[1,1]\0V[50,1]\xff\xfe\x80T'\xc3\x28\0'";
  const std::string cases[] = {
      "[[[[[[[[[[[[[[[[((((((((((((((((]]]]]]))))))",
      nested,
      "V(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)(B)(E)(E)(E)(E)(E)(E)(E)(E)(E)(E)(E)(E)(E)(E)(E)",
      "P[ -2147483648, -2147483648]V[2147483647,2147483647]C[ -2147483648,2147483647]",
      "C(C)[2147483647,2147483647]P[2147483647,2147483647]C[ -2147483648, -2147483648]",
      "T(S[2147483647,2147483647])'x'T(S[-9,-9])'y'",
      std::string(binary, sizeof binary - 1),
      "F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(V[0,0][799,0]))))))))))))))))))))",
      "S(I(R2147483647G-2147483648B9999999999),E)W(I99999999999999)",
      "F(",
      "V[",
      "T'",
      "S(",
      "T(",
      "(",
      ")",
      "\x1b",
      "F()",
  };
  for (const std::string &in : cases) {
    Plotter p;
    Image img = render_with(p, in);
    // No particular picture is expected of such input, just a canvas that is still full size, can
    // be saved and read back, and holds no leftover marking, even after 200 fills that were opened
    // and not closed.
    EXPECT_EQ(img.w, kWidth) << in;
    EXPECT_EQ(img.h, kHeight) << in;
    EXPECT_TRUE(no_marker_left(p)) << in;
  }
}

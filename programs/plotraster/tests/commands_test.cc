// Pixel tests of the commands beyond plain coordinates: pixel vectors and
// the multiplier, colour specifiers, macrographs, arcs and curves, screen
// addressing, writing modes and patterns, and the fill of outlines whose
// vertices are joined across moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bmp_reader.h"
#include "plotter.h"

using plotraster::Command;
using plotraster::kHeight;
using plotraster::kWidth;
using plotraster::Plotter;
using Pt = std::pair<int, int>;

namespace {

constexpr uint32_t kBlue = 0xFF3333CC, kRed = 0xFFCC2121, kGreen = 0xFF33CC33, kGrey15 = 0xFFCCCCCC;

std::set<Pt> inked(const Plotter &p) {
  std::set<Pt> s;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      if (p.pixel(x, y) != kWhite) s.insert({x, y});
  return s;
}

void feed(Plotter &p, const std::string &s) {
  plotraster::LineFeeder f(p);
  f.buffer(s.data(), s.size());
}

struct Case {
  const char *name;
  const char *input;
  std::vector<Pt> on;   // pixels in `color`
  std::vector<Pt> off;  // pixels left white
  uint32_t color = kBlack;
  int x = -1, y = -1;  // the position afterwards, when >= 0
};

void check(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Plotter p;
    feed(p, c.input);
    for (auto [x, y] : c.on) EXPECT_EQ(p.pixel(x, y), c.color) << "(" << x << "," << y << ")";
    for (auto [x, y] : c.off) EXPECT_EQ(p.pixel(x, y), kWhite) << "(" << x << "," << y << ")";
    if (c.x >= 0) {
      EXPECT_EQ(p.x(), c.x);
      EXPECT_EQ(p.y(), c.y);
    }
  }
}

}  // namespace

TEST(PixelVector, DigitsStepByTheMultiplier) {
  check({
      {"V digits draw one segment each",
       "P[100,100]W(M10)V0066",
       {{100, 100}, {110, 100}, {120, 100}, {120, 110}, {120, 120}},
       {{121, 100}, {110, 110}},
       kBlack,
       120,
       120},
      {"diagonals move M in x and in y: 0 3 6 closes a triangle",
       "P[50,50]W(M5)V036",
       {{55, 50}, {52, 47}, {50, 45}, {50, 48}},
       {{56, 50}, {51, 44}, {50, 51}},
       kBlack,
       50,
       50},
      {"P digits move without drawing",
       "P[10,10]W(M20)P77V[+1,+0]",
       {{50, 50}, {51, 50}},
       {{30, 30}, {10, 10}},
       kBlack,
       51,
       50},
      {"every direction",
       "P[100,100]V01234567",
       {{101, 100}, {102, 99}, {102, 98}, {101, 97}},
       {},
       kBlack,
       100,
       100},
      {"digits may be split by blanks and lines",
       "P[10,10]W(M2)V 00\n 6 6",
       {{14, 14}},
       {},
       kBlack,
       14,
       14},
      {"W(M(24)) is the same as W(M24)", "P[0,0]W(M(24))P0", {}, {}, kBlack, 24, 0},
      {"a move below 0 stops at 0", "P[5,5]W(M10)P3", {}, {}, kBlack, 0, 0},
      {"8 and 9 are not directions", "P[5,5]V89", {}, {{5, 5}}, kBlack, 5, 5},
  });
  Plotter p;
  feed(p, "W(M7)");
  EXPECT_EQ(p.multiplier(), 7);
}

TEST(Colour, LettersAndHlsPickTheNearestEntry) {
  struct {
    const char *input;
    uint32_t writing, background;
  } cases[] = {
      {"W(I(R))", kRed, kWhite},
      {"W(I(r))S(I(b))", kRed, kBlue},
      {"W(I(W))", kGrey15, kWhite},
      {"W(I(D))S(I(Y))", kBlack, 0xFFCCCC33},
      {"W(I(G))", kGreen, kWhite},
      {"W(I(H120L50S100))", kRed, kWhite},     // hue 120 is red
      {"W(I(H 0 L 50 S 60))", kBlue, kWhite},  // hue 0 is blue
      {"W(I(AH240L50S60))", kGreen, kWhite},
      {"S(I(H0L80S0))", kBlack, kGrey15},
      {"W(I(Q))W(I())", kBlack, kWhite},  // not a colour: unchanged
  };
  for (auto &c : cases) {
    Plotter p;
    feed(p, c.input);
    EXPECT_EQ(p.writing_color(), c.writing) << c.input;
    EXPECT_EQ(p.background_color(), c.background) << c.input;
  }
}

TEST(Colour, MapEntriesChange) {
  Plotter p;
  feed(p, "S(M1(H120L50S100)2(AG),M 3 (L25))\nS(\nM 4 (H 0 L 50 S 60)\nM 5\t(AW)\n)W(I1)S(I3)");
  EXPECT_EQ(p.map_color(1), 0xFFFF0000u);
  EXPECT_EQ(p.map_color(2), 0xFF00FF00u);
  EXPECT_EQ(p.map_color(3), 0xFF404040u);
  EXPECT_EQ(p.map_color(4), 0xFF3333CCu);
  EXPECT_EQ(p.map_color(5), 0xFFFFFFFFu);
  EXPECT_EQ(p.map_color(6), 0xFFCCCC33u);  // untouched
  EXPECT_EQ(p.writing_color(), 0xFFFF0000u);
  EXPECT_EQ(p.background_color(), 0xFF404040u);
}

TEST(Macrograph, DefineCallClear) {
  check({
      {"two squares",
       "@:Q V(B)[+20][,+20][-20](E) @;  P[10,10]@Q P[50,10]@Q",
       {{20, 10}, {30, 20}, {10, 20}, {60, 10}, {70, 20}},
       {{40, 20}}},
      {"a definition draws nothing", "@:Q V[100,100]@;", {}, {{50, 50}, {0, 0}}},
      {"the name is not case-sensitive", "@:q V[100,0]@;@Q", {{50, 0}}, {}},
      {"over several lines, with comments",
       "@:A\n  V[+10,+0] ;\"right\"\n  V[+0,+10]\n@;\n@a",
       {{5, 0}, {10, 5}},
       {}},
      {"@. clears them all", "@:A V[100,0]@;@.@A", {}, {{50, 0}}},
      {"an empty definition clears one", "@:A V[100,0]@;@:A@;@A", {}, {{50, 0}}},
      {"calls nest", "@:A V[+10,+0]@;@:B @A V[+0,+10] @A @;@B", {{5, 0}, {10, 5}, {15, 10}}, {}},
      {"a macrograph cannot call itself", "@:A V[+10,+0] @A @;@A", {{10, 0}}, {{15, 0}}},
      {"inside a fill",
       "@:S V[+20,+0][+0,+20][-20,+0][+0,-20]@;P[100,100]F(@S)",
       {{110, 110}},
       {{125, 110}}},
      {"a ; inside a definition is kept", "@:A V[+10,+0]; V[+0,+10]@;@A", {{10, 5}}, {}},
  });
}

TEST(Macrograph, DepthAndExpansionAreBounded) {
  // A chain of 20 macrographs, each drawing one pixel further right and
  // calling the next: only 16 levels run.
  std::string chain;
  for (int i = 0; i < 20; i++) {
    char n = static_cast<char>('A' + i), next = static_cast<char>('A' + i + 1);
    chain += std::string("@:") + n + "V[+1,+0]@" + next + "@;";
  }
  Plotter p;
  feed(p, chain + "P[0,5]@A");
  EXPECT_EQ(p.x(), plotraster::Plotter::kMaxMacroDepth);

  // Each level calls the next one eight times: 8^16 calls if nothing
  // stopped them; the expansion budget ends it with one warning.
  std::string tree;

  for (int i = 0; i < 17; i++) {
    char n = static_cast<char>('A' + i), next = static_cast<char>('A' + i + 1);
    tree += std::string("@:") + n + "P[+1,+0]";
    for (int k = 0; k < 8; k++) tree += std::string("@") + next;
    tree += "@;";
  }
  Plotter q;
  feed(q, tree + "@A");
  EXPECT_NE(q.warnings().find("macrograph calls stopped"), std::string::npos);
  EXPECT_EQ(std::count(q.warnings().begin(), q.warnings().end(), '\n'), 1);
}

// A macrograph that clears itself while it runs finishes its text; later
// calls find it empty.
TEST(Macrograph, RedefinedWhileRunning) {
  Plotter p;
  feed(p, "@:A V[+10,+0] @:A@;P[10,10]@A@A");
  EXPECT_EQ(p.x(), 20);
  EXPECT_EQ(p.y(), 10);
}

// Arcs of radius 50 round (200, 200), checked at points of the circle in
// each quadrant: an arc passes within a pixel of the points it covers.
TEST(Curve, Arcs) {
  auto near = [](const Plotter &p, int x, int y) {
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++)
        if (p.pixel(x + dx, y + dy) == kBlack) return true;
    return false;
  };
  const Pt right{250, 200}, top{200, 150}, left{150, 200}, bottom{200, 250};
  const Pt upper_right{235, 165}, lower_right{235, 235}, upper_left{165, 165}, lower_left{165, 235};
  struct {
    const char *name, *input;
    std::vector<Pt> on, off;
    int x, y;
  } cases[] = {
      {"counter-clockwise from the start point; the position stays",
       "P[200,200]C(A90)[+50]",
       {right, top, upper_right},
       {lower_right, upper_left, lower_left},
       200,
       200},
      {"a negative span runs clockwise",
       "P[200,200]C(A-90)[+50]",
       {right, bottom, lower_right},
       {upper_right, upper_left, lower_left},
       200,
       200},
      {"round a given centre, the position moves to the end",
       "P[250,200]C(A90C)[200,200]",
       {right, top, upper_right},
       {lower_right, upper_left},
       200,
       150},
      {"C,A is the same",
       "P[250,200]C(C,A180)[200,200]",
       {right, top, left, upper_left},
       {lower_right, lower_left},
       150,
       200},
      {"without a span, the whole circle",
       "P[200,200]C(A)[+50]",
       {right, top, left, bottom, lower_right, lower_left},
       {},
       200,
       200},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Plotter p;
    feed(p, c.input);
    for (auto [x, y] : c.on) EXPECT_TRUE(near(p, x, y)) << x << "," << y;
    for (auto [x, y] : c.off) EXPECT_FALSE(near(p, x, y)) << x << "," << y;
    EXPECT_EQ(p.x(), c.x);
    EXPECT_EQ(p.y(), c.y);
  }
  check({
      {"a filled arc closes with a chord",
       "P[200,200]F(C(A180)[+50])",
       {{200, 180}, {200, 152}},
       {{200, 220}}},
      {"two arcs joined across a move fill two discs",
       "P[200,200]F(C(A+270)[+50,-50]P[+100]C(A+270)[-50,+50])",
       {{200, 200}, {300, 200}, {250, 200}, {150, 200}, {350, 200}},
       {{200, 300}, {400, 400}}},
  });
}

TEST(Curve, Sequences) {
  // The open curve goes through its inner points, not its ends.
  Plotter p;
  feed(p, "P[100,300]C(S)[200,200][300,300][400,200][500,300](E)");
  EXPECT_EQ(p.x(), 500);  // the position ends at the last point
  EXPECT_EQ(p.y(), 300);
  std::set<Pt> s = inked(p);
  for (Pt pt : {Pt{200, 200}, Pt{300, 300}, Pt{400, 200}}) EXPECT_TRUE(s.count(pt));
  for (auto [x, y] : s) {
    EXPECT_GE(x, 200);
    EXPECT_LE(x, 400);
  }
  // Padding with [] draws to both ends.
  Plotter q;
  feed(q, "P[100,300]C(S)[][200,200][300,300][]");
  feed(q, "(E)");
  std::set<Pt> padded = inked(q);
  EXPECT_TRUE(padded.count({100, 300}));
  EXPECT_TRUE(padded.count({300, 300}));
  // A closed curve runs through the start and back to it.
  Plotter r;
  feed(r, "P[300,100]C(B)[+100,+100][-100,+100][-100,-100](E)");
  EXPECT_EQ(r.x(), 300);
  EXPECT_EQ(r.y(), 100);
  std::set<Pt> loop = inked(r);
  for (Pt pt : {Pt{300, 100}, Pt{400, 200}, Pt{300, 300}, Pt{200, 200}})
    EXPECT_TRUE(loop.count(pt));
  EXPECT_FALSE(loop.count({300, 200}));
  // Filled, a closed curve is a solid shape.
  Plotter f;
  feed(f, "W(I2)P[300,100]F(C(B)[+100,+100][-100,+100][-100,-100](E))");
  EXPECT_EQ(f.pixel(300, 200), kRed);
  EXPECT_EQ(f.pixel(100, 200), kWhite);
  // A command letter ends a sequence as (E) would.
  Plotter g;
  feed(g, "P[300,100]C(B)[+100,+100][-100,+100][-100,-100]P[0,0]");
  EXPECT_EQ(inked(g), loop);
}

TEST(Screen, AddressingMapsOntoTheCanvas) {
  check({
      {"80 x 48 units, 10 pixels each",
       "S(A[0,0][79,47])P[10,10]V[20,10]",
       {{100, 100}, {150, 100}, {200, 100}},
       {{99, 100}, {201, 100}, {15, 10}},
       kBlack,
       20,
       10},
      {"pixel vectors are in user units too",
       "S(A[0,0][79,47])P[10,10]V0",
       {{110, 100}},
       {},
       kBlack,
       11,
       10},
      {"circles scale", "S(A[0,0][79,47])P[40,24]C[+5]", {{450, 240}, {400, 190}}, {{405, 240}}},
      {"y up when y2 < y1", "S(A[0,479][799,0])P[10,10]V[20,10]", {{15, 469}}, {{15, 10}}},
      {"one scale for both axes: the smaller one",
       "S(A[0,0][399,23])P[0,10]V[10,10]",
       {{0, 20}, {20, 20}},
       {{0, 200}, {21, 20}}},
      {"both corners are needed", "S(A[0,0])P[10,10]V[20,10]", {{15, 10}}, {}},
      {"back to the default",
       "S(A[0,0][79,47])S(A[0,0][799,479])P[10,10]V[20,10]",
       {{15, 10}},
       {{150, 100}}},
  });
}

TEST(Screen, EraseEndsCurvesAndStacks) {
  check({
      {"S(E) erases to the background", "S(I2)P[10,10]V[50,10]S(E)", {{30, 10}, {0, 0}}, {}, kRed},
  });
}

TEST(Writing, ComplementAndPlaneMask) {
  Plotter p;
  feed(p,
       "W(I(B))P[10,10]F(V[+40,+0][+0,+40][-40,+0][+0,-40])"
       "W(F14,C)P[20,20]F(V[+20,+0][+0,+20][-20,+0][+0,-20])");
  EXPECT_EQ(p.pixel(15, 15), kBlue);
  EXPECT_EQ(p.pixel(30, 30), kGrey15);  // entry 1 with planes 1-3 inverted is 15
  // Complemented twice, a line over a map colour is gone again.
  Plotter q;
  feed(q, "S(I1,E)W(F15,C)P[0,5]V[100,5]");
  EXPECT_EQ(q.pixel(50, 5), q.map_color(1 ^ 15));
  feed(q, "P[0,5]V[100,5]");
  EXPECT_EQ(q.pixel(50, 5), kBlue);
  Plotter r;
  feed(r, "W(I3)P[0,5]V[100,5]W(C)P[0,5]V[100,5]W(V)P[0,7]V[100,7]");
  EXPECT_EQ(r.pixel(50, 5), r.map_color(3 ^ 15));
  EXPECT_EQ(r.pixel(50, 7), kGreen);
  // A mode set among a fill's commands paints that fill: entry 1 becomes 14.
  Plotter m;
  feed(m,
       "W(I1)P[100,100]F(V[+50,+0][+0,+50][-50,+0][+0,-50])"
       "P[110,110]F(W(C)V[+20,+0][+0,+20][-20,+0][+0,-20])");
  EXPECT_EQ(m.pixel(105, 105), kBlue);
  EXPECT_EQ(m.pixel(120, 120), m.map_color(14));
  // Erase writes the background.
  Plotter e;
  feed(e, "S(I2)W(I3)P[0,5]V[100,5]W(E)P[50,5]V[60,5]");
  EXPECT_EQ(e.pixel(40, 5), kGreen);
  EXPECT_EQ(e.pixel(55, 5), kRed);
}

// A W option of P, V, C, T or S holds until the next command letter, ";",
// the next W option, or the end of the fill it is in.
TEST(Writing, TemporaryControls) {
  check({
      {"V(W(I2)) draws in red",
       "P[100,100]V(W(I2))[+50,+0]P[100,110]V[+50,+0]",
       {{125, 100}},
       {},
       kRed},
      {"and the next command in the colour from before",
       "P[100,100]V(W(I2))[+50,+0]P[100,110]V[+50,+0]",
       {{125, 110}},
       {},
       kBlack},
      {"P(W(M50)) moves 50, the next P by the multiplier from before",
       "P[100,100]W(M10)P(W(M50))7P1",
       {},
       {},
       kBlack,
       160,
       140},
      {"C(W(M30))0 has radius 30",
       "P[200,200]C(W(M30))0P[0,0]V0",
       {{230, 200}, {200, 170}, {1, 0}},
       {{210, 200}, {2, 0}}},
      {"C(C,W(I2)) with other options",
       "P[200,200]C(C,W(I2))[+20,+0]",
       {{200, 200}, {240, 200}},
       {},
       kRed},
      {"; ends it", "P[100,100]V(W(I2))[+10,+0];[+10,+0]V[+10,+0]", {{115, 100}}, {}, kBlack},
      {"S(W(M5)) ends at the next letter", "S(W(M5))P0", {}, {}, kBlack, 1, 0},
      {"in a fill it colours the fill, and ends with it",
       "P[100,100]F(V(W(I2))[+50,+0][+0,+50][-50,+0][+0,-50])",
       {{125, 125}, {100, 100}},
       {},
       kRed},
      {"after that fill the colour from before",
       "P[100,100]F(V(W(I2))[+50,+0][+0,+50][-50,+0][+0,-50])P[0,300]V[+10,+0]",
       {{5, 300}},
       {},
       kBlack},
  });
  // Text in the option's colour; the colour from before afterwards.
  Plotter t;
  feed(t, "P[10,10]T(W(I2),S2)'MMMM'P[0,300]V[+10,+0]");
  int red = 0;
  for (int y = 10; y < 50; y++)
    for (int x = 10; x < 120; x++) red += t.pixel(x, y) == kRed;
  EXPECT_GT(red, 20);
  EXPECT_EQ(t.pixel(5, 300), kBlack);
  EXPECT_EQ(t.writing_color(), kBlack);
}

TEST(Writing, LinePatterns) {
  auto row = [](const std::string &in) {
    Plotter p;
    feed(p, in);
    std::string s;
    for (int x = 0; x < 24; x++) s += p.pixel(x, 10) == kBlack ? '#' : '.';
    return s;
  };
  // Each bit covers 2 pixels by default; 1000 repeats to 10001000.
  EXPECT_EQ(row("W(P1000)P[0,10]V[23,10]"), "##......##......##......");
  EXPECT_EQ(row("W(P4(M1))P[0,10]V[23,10]"), "#.#.#.#.#.#.#.#.#.#.#.#.");
  EXPECT_EQ(row("W(P2)P[0,10]V[23,10]"), "########........########");
  EXPECT_EQ(row("W(P0)P[0,10]V[23,10]"), "........................");
  EXPECT_EQ(row("W(P2,N1)P[0,10]V[23,10]"), "........########........");
  // The pattern runs on across segments and restarts at a command letter.
  // The shared end pixel of two segments takes two steps of the pattern.
  EXPECT_EQ(row("W(P1000)P[0,10]V[3,10][23,10]"), "##.....##......##......#");
  EXPECT_EQ(row("W(P1000)P[0,10]V[5,10]V[23,10]"), "##...##......##......##.");
  EXPECT_EQ(row("W(P1000,P1)P[0,10]V[23,10]"), "########################");
}

TEST(Fill, OutlineJoinsVerticesAcrossMoves) {
  // The swallow-tail of a signal flag: V[] places vertices after P moves.
  std::string alfa = "P[100,100]W(M30)F( V 00 P56 V[] P76 V[] 44 2222 )";
  Plotter p;
  feed(p, alfa);
  EXPECT_EQ(p.pixel(115, 110), kBlack);
  EXPECT_EQ(p.pixel(150, 200), kBlack);
  EXPECT_EQ(p.pixel(155, 160), kWhite);  // the notch
  EXPECT_EQ(p.pixel(300, 300), kWhite);  // not a flooded canvas
  EXPECT_EQ(p.x(), 100);                 // the fill gives the position back
  EXPECT_EQ(p.y(), 100);
  check({
      {"an outline starting with V[] at the origin",
       "F(V[] [+100,+50] [-100,+50])",
       {{10, 50}, {50, 40}, {0, 0}, {100, 50}},
       {{300, 300}, {60, 20}, {60, 80}}},
      {"V(B) ... V(E) closes across P moves",
       "P[10,10]F(V(B) P[+0,+100] V[] P[+80,-10] V[] P[+0,-80] V[] V(E))",
       {{15, 15}, {85, 25}, {50, 90}},
       {{300, 300}, {85, 105}}},
      // The current point is no vertex: the piece from it to the first
      // vertex is not painted.
      {"without a closing vertex the outline closes straight",
       "P[10,10]F(V[+50,+0][+0,+50][-50,+0])",
       {{55, 20}, {20, 55}, {60, 10}, {10, 60}},
       {{20, 20}, {35, 10}, {10, 10}}},
      {"a polygon with a sharp top-left corner",
       "P[0,100]F(V[100,0][200,100][100,200])",
       {{100, 100}, {102, 10}},
       {{300, 300}, {20, 20}}},
      {"fill with a circle in pixel vectors",
       "P[100,100]W(M30)F(C0)",
       {{100, 100}, {125, 100}},
       {{135, 100}}},
      {"P moves draw nothing; the vertices are joined",
       "P[10,10]F(V[+50,+0]P[+0,+50]V[]P[-50,+0]V[])",
       {{50, 50}, {60, 35}},
       {{30, 30}, {300, 300}, {35, 10}},
       kBlack,
       10,
       10},
      {"W(I) among a fill's commands sets the colour it is painted in",
       "P[100,100]F(W(I2)V[+50,+0][+0,+50][-50,+0][+0,-50])",
       {{125, 125}, {100, 100}, {150, 150}},
       {{99, 99}, {151, 125}},
       kRed},
      {"after a first item that is a W alone, the items after it are run too",
       "P[100,100]F(W(I2), V[+50,+0][+0,+50][-50,+0][+0,-50])",
       {{125, 125}, {100, 100}},
       {{99, 99}},
       kRed},
      {"otherwise only the first item is",
       "P[10,10]F(V[+50,+0][+0,+50][-50,+0][+0,-50],P[300,300]C[+10])",
       {{35, 35}},
       {{310, 300}, {300, 290}}},
      {"so it does in a fill inside a fill",
       "P[100,100]F(V[+50,+0][+0,+50][-50,+0][+0,-50]F(W(I2)P[+25,+25]C[+5]))",
       {{125, 125}, {110, 110}, {150, 150}},
       {{99, 99}},
       kRed},
  });
}

TEST(Commands, CommentsAndResynchronisation) {
  check({
      // Command letters inside a quoted comment do nothing.
      {"a string outside T is a comment",
       "P[10,10]V[20,10]\"Place V[300,300] there\"[30,10]",
       {{15, 10}, {25, 10}},
       {{100, 100}}},
      {"comments run over lines",
       ";\"one\nP[200,200]V[300,300]\n\"P[10,10]V[20,10]",
       {{15, 10}},
       {{250, 250}}},
      {"; ends the command: digits after it are not vectors",
       "P[10,10]V[20,10];0000",
       {{15, 10}},
       {{21, 10}},
       kBlack,
       20,
       10},
      {"; inside an option list ends it", "W(I2;I3)P[10,10]V[20,10]", {{15, 10}}, {}, kRed},
      {"L and its hex digits are skipped", "P[10,10]L\"A\"FF,81,C3V[20,10]", {{15, 10}}, {}},
      {"R reports are skipped", "P[10,10]R(P)V[20,10]", {{15, 10}}, {}},
      {"option lists run over lines", "W(\nI2\n)P[10,10]V[20,10]", {{15, 10}}, {}, kRed},
      {"a [ without ] hides its digits", "P[10,10]V[1234\nV[20,10]", {{15, 10}}, {{11, 9}}},
  });
}

// The real pictures of data/regis/: every one renders, the signal flags
// called by their macrographs, and their commands give the same picture
// whatever the line breaks between them.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "plotter.h"

using plotraster::kHeight;
using plotraster::kWidth;
using plotraster::Plotter;

namespace {

std::string data_dir() {
  const char *d = getenv("PLOTRASTER_REGIS_DATA");
  return d ? d : "";
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct Picture {
  std::string name, text;
};

// Every picture of the set; a flag file only defines its macrograph, so it
// is followed by a call at a pixel multiplier of 30.
std::vector<Picture> pictures() {
  std::vector<Picture> out;
  DIR *d = opendir(data_dir().c_str());
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".regis") == 0 && n.rfind("regis_", 0) == 0)
      out.push_back({n.substr(0, n.size() - 6), read_file(data_dir() + "/" + n)});
  }
  closedir(d);
  std::sort(out.begin(), out.end(), [](auto &a, auto &b) { return a.name < b.name; });
  for (Picture &p : out) {
    size_t def = p.text.find("@:");
    if (p.name.rfind("regis_interco_", 0) == 0 && def != std::string::npos)
      p.text += std::string("\nP[100,100]W(M30)@") + p.text[def + 2] + "\n";
  }
  return out;
}

std::vector<uint32_t> render_pixels(const std::string &text) {
  Plotter p;
  plotraster::LineFeeder f(p);
  f.buffer(text.data(), text.size());
  std::vector<uint32_t> px(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) px[size_t(y) * kWidth + x] = p.pixel(x, y);
  return px;
}

// The same commands with a line break before every command letter outside
// quoted strings, escape sequences and macrograph names.
std::string one_command_per_line(const std::string &s) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (strchr("CFPSTVW@", c) && c && !(i > 0 && strchr("\x1b@:", s[i - 1]))) {
      out += '\n';
    }
    out += c;
  }
  return out;
}

// The same commands on one line: every line break outside comments becomes
// a space. The first line keeps its own end: the escape sequence before the
// ReGIS data is skipped only on the first line.
std::string all_on_one_line(const std::string &s) {
  std::string out = s;
  size_t first = s[0] == 0x1B ? s.find('\n') + 1 : 0;
  std::replace(out.begin() + static_cast<long>(first), out.end(), '\n', ' ');
  return out;
}

}  // namespace

TEST(Pictures, EveryOneRenders) {
  std::vector<Picture> all = pictures();
  ASSERT_EQ(all.size(), 34u) << "pictures in " << data_dir();
  for (const Picture &pic : all) {
    SCOPED_TRACE(pic.name);
    std::vector<uint32_t> px = render_pixels(pic.text);
    EXPECT_EQ(std::count(px.begin(), px.end(), 0u), 0) << "marker pixels left";
    // Pixels that differ from the background of the top-left corner.
    long inked = std::count_if(px.begin(), px.end(), [&](uint32_t c) { return c != px[0]; });
    if (pic.name == "regis_resetpalette")
      EXPECT_EQ(inked, 0);  // it only loads the colour map
    else
      EXPECT_GT(inked, 500);
    // No flag floods the canvas: far from the flag the canvas stays white.
    if (pic.name.rfind("regis_interco_", 0) == 0) {
      EXPECT_EQ(px[size_t(400) * kWidth + 700], kWhite);
      EXPECT_EQ(px[size_t(50) * kWidth + 50], kWhite);
    }
  }
}

TEST(Pictures, LineBreaksDoNotMatter) {
  for (const Picture &pic : pictures()) {
    SCOPED_TRACE(pic.name);
    std::vector<uint32_t> base = render_pixels(pic.text);
    EXPECT_TRUE(render_pixels(one_command_per_line(pic.text)) == base) << "one command per line";
    EXPECT_TRUE(render_pixels(all_on_one_line(pic.text)) == base) << "all on one line";
  }
}

// Known pixels of some flags at P[100,100] with W(M30): colour letters pick
// the nearest map entries (W is 15, B is 1, R is 2, Y is 6, D is 0).
TEST(Pictures, FlagColoursAndShapes) {
  std::vector<Picture> all = pictures();
  auto flag = [&](const std::string &name) {
    for (const Picture &p : all)
      if (p.name == "regis_interco_" + name) return render_pixels(p.text);
    ADD_FAILURE() << name;
    return std::vector<uint32_t>(size_t(kWidth) * kHeight);
  };
  auto at = [](const std::vector<uint32_t> &px, int x, int y) {
    return px[size_t(y) * kWidth + x];
  };
  constexpr uint32_t kW = 0xFFCCCCCC, kB = 0xFF3333CC, kR = 0xFFCC2121, kY = 0xFFCCCC33;
  // Alfa: white hoist, blue swallow-tail whose notch stays clear. Its
  // outline joins vertices placed by V[] after P moves.
  auto alfa = flag("alfa");
  EXPECT_EQ(at(alfa, 130, 160), kW);
  EXPECT_EQ(at(alfa, 175, 160), kB);
  EXPECT_EQ(at(alfa, 215, 160), kWhite);
  EXPECT_EQ(at(alfa, 215, 105), kB);
  EXPECT_EQ(at(alfa, 225, 160), kWhite);
  // Bravo: red with the same notch.
  auto bravo = flag("bravo");
  EXPECT_EQ(at(bravo, 150, 160), kR);
  EXPECT_EQ(at(bravo, 215, 160), kWhite);
  // India: a black disc of radius 30 on yellow.
  auto india = flag("india");
  EXPECT_EQ(at(india, 160, 160), 0xFF000000u);
  EXPECT_EQ(at(india, 110, 110), kY);
  // November: complement writing of stripes across the blue field turns it
  // into white and back again where they cross: blue and white checks.
  auto november = flag("november");
  EXPECT_EQ(at(november, 115, 115), kB);
  EXPECT_EQ(at(november, 115, 145), kW);
  EXPECT_EQ(at(november, 145, 115), kW);
  EXPECT_EQ(at(november, 145, 145), kB);
  // Interco, drawn at the origin at scale 1: the red first stripe of the
  // pennant; the stripes close through V(B) ... V(E) across P moves.
  for (const Picture &p : all)
    if (p.name == "regis_interco_interco") {
      auto px = render_pixels("P[100,50]W(M10)\n" + p.text);
      EXPECT_EQ(at(px, 105, 60), kR);
      EXPECT_EQ(at(px, 175, 60), kR);  // the top corner of the first stripe
      EXPECT_EQ(at(px, 215, 100), kW);
      EXPECT_EQ(at(px, 400, 300), kWhite);
    }
}

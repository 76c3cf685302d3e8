// Runs the plotraster program itself: usage text, exit statuses, the
// missing-font message, and real ReGIS files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "plotter.h"

extern char **environ;

namespace {

struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string err;
};

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const std::string &path, const std::string &data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

// Runs the program with `args`, `env_extra` added to (or, with a value of
// nullptr, removed from) the environment; standard error is captured.
RunResult run(const std::vector<std::string> &args,
        const std::vector<std::pair<std::string, const char *>> &env_extra = {}) {
  const char *bin = getenv("PLOTRASTER_BIN");
  RunResult r;
  if (!bin) {
    ADD_FAILURE() << "PLOTRASTER_BIN not set";
    return r;
  }
  std::vector<std::string> env_store;
  for (char **e = environ; *e; e++) {
    std::string kv = *e;
    bool replaced = false;
    for (auto &[k, v] : env_extra)
      if (kv.compare(0, k.size() + 1, k + "=") == 0) replaced = true;
    if (!replaced) env_store.push_back(kv);
  }
  for (auto &[k, v] : env_extra)
    if (v) env_store.push_back(k + "=" + v);
  std::vector<char *> envp, argv;
  for (auto &s : env_store) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_store = {bin};
  arg_store.insert(arg_store.end(), args.begin(), args.end());
  for (auto &s : arg_store) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::string err_path = scratch_path("stderr.txt");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  if (posix_spawn(&pid, bin, &fa, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    ADD_FAILURE() << "cannot start " << bin;
    return r;
  }
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  r.err = read_file(err_path);
  unlink(err_path.c_str());
  return r;
}

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

const char kUsage[] =
    "plotraster [src: regis text file] [dst: bitmap file]\n"
    " (Environment variables) REGIS_FONT=[font path]\n";

}  // namespace

TEST(Program, UsageAndStatuses) {
  std::string in = scratch_path("in.regis"), out = scratch_path("out.bmp");
  write_file(in, "P[10,10]V[20,10]\n");
  for (auto args : std::vector<std::vector<std::string>>{{}, {in}, {in, out, "extra"}}) {
    RunResult r = run(args);
    EXPECT_EQ(r.status, 255) << args.size();
    EXPECT_EQ(r.err, kUsage);
  }
  EXPECT_FALSE(exists(out));

  RunResult missing = run({scratch_path("no-such-input.regis"), out});
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.err, "");
  EXPECT_FALSE(exists(out));

  EXPECT_EQ(run({"/", out}).status, 255);  // a directory cannot be read
  EXPECT_EQ(run({in, "/nonexistent-dir/out.bmp"}).status, 255);

  RunResult ok = run({in, out});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  Image img = load_bmp(out);
  ASSERT_EQ(img.w, 800);
  ASSERT_EQ(img.h, 480);
  EXPECT_EQ(img.at(15, 10), kBlack);
  EXPECT_EQ(img.at(15, 11), kWhite);
  unlink(out.c_str());

  // Empty input, and a last line without line feed.
  write_file(in, "");
  EXPECT_EQ(run({in, out}).status, 0);
  EXPECT_EQ(load_bmp(out).w, 800);
  write_file(in, "P[10,10]V[20,10]");
  EXPECT_EQ(run({in, out}).status, 0);
  EXPECT_EQ(load_bmp(out).at(15, 10), kBlack);
  unlink(in.c_str());
  unlink(out.c_str());
}

TEST(Program, MissingFontReportedOnceDrawingGoesOn) {
  std::string in = scratch_path("in.regis"), out = scratch_path("out.bmp");
  write_file(in, "T'a'P[10,10]V[50,10]T'b'\nT(S4)'c'P[100,100]C[+5,]\n");
  RunResult r = run({in, out}, {{"REGIS_FONT", "/nonexistent/font.ttf"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Not found /nonexistent/font.ttf.\n");
  Image img = load_bmp(out);
  ASSERT_EQ(img.w, 800);
  EXPECT_EQ(img.at(30, 10), kBlack);
  EXPECT_EQ(img.at(105, 100), kBlack);
  unlink(out.c_str());

  // With the system's font the text shows and nothing is reported.
  RunResult good = run({in, out}, {{"REGIS_FONT", nullptr}});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  Image with_text = load_bmp(out);
  ASSERT_EQ(with_text.w, 800);
  int inked = 0;
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 30; x++) inked += with_text.at(x, y) != kWhite;
  EXPECT_GT(inked, 0);
  unlink(in.c_str());
  unlink(out.c_str());
}

// Plotting output of plotutils' ReGIS driver: an escape sequence before the
// introducer, colour letters and options outside the subset.
void check_graph_frame(const std::string &regis_path) {
  std::string out = scratch_path("graph.bmp");
  RunResult r = run({regis_path, out});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Image img = load_bmp(out);
  unlink(out.c_str());
  ASSERT_EQ(img.w, 800);
  ASSERT_EQ(img.h, 480);
  // The frame "P[240,383] V[][527][,96][240][,383]".
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {240, 383}, {527, 383}, {527, 96}, {240, 96}, {383, 383}, {240, 200}, {400, 96}})
    EXPECT_EQ(img.at(x, y), kBlack) << x << "," << y;
  EXPECT_EQ(img.at(100, 50), kWhite);
}

TEST(Program, PlotutilsOutput) {
  const char *data = getenv("PLOTRASTER_REGIS_DATA");
  ASSERT_NE(data, nullptr);
  check_graph_frame(std::string(data) + "/graph_squares.regis");

  // Fresh output of the installed plotutils, when it is there.
  if (access("/usr/bin/graph", X_OK) != 0) return;
  std::string points = scratch_path("points.txt"), regis = scratch_path("graph.regis");
  write_file(points, "0 3\n1 -1\n2 5\n3 2\n4 8\n5 0\n");
  std::string cmd = "/usr/bin/graph -T regis " + points + " > " + regis;
  ASSERT_EQ(system(cmd.c_str()), 0);
  check_graph_frame(regis);
  unlink(points.c_str());
  unlink(regis.c_str());
}

TEST(Program, RealPicturesRender) {
  const char *data = getenv("PLOTRASTER_REGIS_DATA");
  ASSERT_NE(data, nullptr);
  for (const char *name : {"regis_ode_lorenz", "regis_ode_henon", "regis_interco_charlie",
                           "regis_interco_zulu", "regis_interco_interco", "regis_hersheydemo",
                           "regis_resetpalette"}) {
    std::string out = scratch_path("real.bmp");
    RunResult r = run({std::string(data) + "/" + name + ".regis", out});
    EXPECT_EQ(r.status, 0) << name;
    Image img = load_bmp(out);
    EXPECT_EQ(img.w, 800) << name;
    EXPECT_EQ(img.h, 480) << name;
    unlink(out.c_str());
  }
}

// A plot whose lines run to nearly 3000 bytes gives the same picture as the
// same commands one per line.
TEST(Program, LongLinesMatchShortLines) {
  const char *data = getenv("PLOTRASTER_REGIS_DATA");
  ASSERT_NE(data, nullptr);
  std::string whole = read_file(std::string(data) + "/regis_ode_lorenz.regis");
  ASSERT_GT(whole.size(), 100000u);
  size_t first_nl = whole.find('\n');
  std::string split = whole.substr(0, first_nl + 1);
  size_t longest = 0, len = 0;
  for (size_t i = first_nl + 1; i < whole.size(); i++) {
    char c = whole[i];
    if (c == 'V' || c == 'P') split += '\n';
    split += c;
    len = c == '\n' ? 0 : len + 1;
    longest = std::max(longest, len);
  }
  EXPECT_GT(longest, 2000u);
  plotraster::Plotter a, b;
  plotraster::LineFeeder fa(a), fb(b);
  fa.buffer(whole.data(), whole.size());
  fb.buffer(split.data(), split.size());
  int differ = 0, drawn = 0;
  for (int y = 0; y < plotraster::kHeight; y++)
    for (int x = 0; x < plotraster::kWidth; x++) {
      differ += a.pixel(x, y) != b.pixel(x, y);
      drawn += a.pixel(x, y) != kWhite;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(drawn, 1000);
}

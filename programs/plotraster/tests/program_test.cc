// Runs the plotraster program itself: usage text, exit statuses, the
// missing-font message, and real ReGIS files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
// nullptr, removed from) the environment; standard error is captured. A
// non-zero `max_file_size` limits the size of the files it may write, as a
// full disk would; a non-zero `max_memory` limits its address space. With
// `unprivileged`, a program started as root runs as the user nobody, so
// that file permissions apply to it.
RunResult run(const std::vector<std::string> &args,
              const std::vector<std::pair<std::string, const char *>> &env_extra = {},
              rlim_t max_file_size = 0, rlim_t max_memory = 0, bool unprivileged = false) {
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
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot fork";
    return r;
  }
  if (pid == 0) {
    int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
    if (max_file_size) {
      struct rlimit lim = {max_file_size, max_file_size};
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
    }
    if (unprivileged && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
    if (max_memory) {
      struct rlimit lim = {max_memory, max_memory};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(126);
    }
    execve(bin, argv.data(), envp.data());
    _exit(127);
  }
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

// Files in `dir` whose names start with `prefix`.
std::vector<std::string> files_starting(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Every failure ends with status -1 and one line saying what failed and
// where, and leaves no picture behind.
TEST(Program, FailuresSayWhatAndWhere) {
  std::string in = scratch_path("in.regis"), out = scratch_path("out.bmp");
  std::string dir = scratch_path("dir");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  write_file(in, "P[10,10]V[20,10]\n");
  std::string missing = scratch_path("no-such-input.regis");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{missing, out}, "plotraster: cannot open " + missing + ": No such file or directory\n"},
      {{dir, out}, "plotraster: cannot read " + dir + ": Is a directory\n"},
      {{in, "/nonexistent-dir/out.bmp"},
       "plotraster: cannot write /nonexistent-dir/out.bmp: No such file or directory\n"},
      {{in, in + "/out.bmp"}, "plotraster: cannot write " + in + "/out.bmp: Not a directory\n"},
      {{in, dir}, "plotraster: cannot write " + dir + ": Is a directory\n"},
  };
  for (const Case &c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 255) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_FALSE(exists(out));
  EXPECT_TRUE(files_starting(dir, "").size() == 2) << "only . and .. in " << dir;
  rmdir(dir.c_str());
  unlink(in.c_str());
}

// A folder the user may not write to, or a picture the user may not write
// to in a folder open to all: the message names it, and the old picture
// stays (a rename could replace a file its user may not write).
TEST(Program, ReadOnlyFolderKeepsTheOldPicture) {
  for (bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "read-only folder" : "read-only picture");
    std::string dir = scratch_path("readonly");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string in = scratch_path("ro-in.regis"), out = dir + "/out.bmp";
    write_file(in, "P[10,10]V[20,10]\n");
    write_file(out, "old picture");
    chmod(in.c_str(), 0644);
    chmod(out.c_str(), folder ? 0644 : 0444);
    chmod(dir.c_str(), folder ? 0555 : 0777);
    RunResult r = run({in, out}, {}, 0, 0, true);
    chmod(dir.c_str(), 0755);
    std::string kept = read_file(out);
    unlink(out.c_str());
    std::vector<std::string> left = files_starting(dir, "");
    rmdir(dir.c_str());
    unlink(in.c_str());
    if (r.status == 127 || r.err.rfind("plotraster: cannot open", 0) == 0)
      GTEST_SKIP() << "the program or its input is out of reach of an unprivileged user";
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "plotraster: cannot write " + out + ": Permission denied\n");
    EXPECT_TRUE(kept == "old picture") << "the old picture was replaced";
    EXPECT_EQ(left.size(), 2u) << "a temporary file left behind";
  }
}

// On a full disk the write fails: the old picture stays as it was and no
// temporary file is left beside it.
TEST(Program, FullDiskKeepsTheOldPicture) {
  std::string dir = scratch_path("full");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::string in = dir + "/in.regis", out = dir + "/out.bmp";
  write_file(in, "P[10,10]V[20,10]\n");
  write_file(out, "old picture");
  RunResult r = run({in, out}, {}, 100000);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "plotraster: cannot write " + out + ": File too large\n");
  EXPECT_EQ(read_file(out), "old picture");
  EXPECT_EQ(files_starting(dir, "out.bmp"), std::vector<std::string>{"out.bmp"});
  // Without the limit the picture replaces the old file.
  EXPECT_EQ(run({in, out}).status, 0);
  EXPECT_EQ(load_bmp(out).at(15, 10), kBlack);
  EXPECT_EQ(files_starting(dir, "out.bmp"), std::vector<std::string>{"out.bmp"});
  unlink(in.c_str());
  unlink(out.c_str());
  rmdir(dir.c_str());
}

// A symbolic link stays a link and the file it names gets the picture, also
// when that file does not exist yet; a pipe is written into, not replaced
// by a file of the same name.
TEST(Program, OutputThroughLinksAndPipes) {
  std::string dir = scratch_path("links");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::string in = dir + "/in.regis";
  write_file(in, "P[10,10]V[20,10]\n");
  auto is_link = [](const std::string &p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  auto drawn = [](const std::string &p) {
    Image img = load_bmp(p);
    return img.loaded() && img.at(15, 10) == kBlack && img.at(15, 11) == kWhite;
  };
  std::string real = dir + "/real.bmp", link = dir + "/link.bmp";
  write_file(real, "old picture");
  ASSERT_EQ(symlink("real.bmp", link.c_str()), 0);
  RunResult r = run({in, link});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(is_link(link));
  EXPECT_TRUE(drawn(real));

  std::string dangling = dir + "/dangling.bmp", named = dir + "/named.bmp";
  ASSERT_EQ(symlink("named.bmp", dangling.c_str()), 0);
  EXPECT_EQ(run({in, dangling}).status, 0);
  EXPECT_TRUE(is_link(dangling));
  EXPECT_TRUE(drawn(named));

  // The reader holds the pipe open from the start, so the program's open
  // does not wait, and it drains the pipe until the program has ended.
  std::string pipe_path = dir + "/pipe.bmp";
  ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
  int fd = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::atomic<bool> ended{false};
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno == EAGAIN) {
        if (ended) break;
        usleep(1000);
      } else {
        break;
      }
    }
  });
  RunResult piped = run({in, pipe_path});
  ended = true;
  reader.join();
  close(fd);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  struct stat st;
  EXPECT_TRUE(stat(pipe_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  std::string copy = dir + "/copy.bmp";
  write_file(copy, got);
  EXPECT_TRUE(drawn(copy));

  for (const std::string &f : {in, real, link, dangling, named, pipe_path, copy}) unlink(f.c_str());
  EXPECT_EQ(files_starting(dir, "").size(), 2u) << "only . and .. left in " << dir;
  rmdir(dir.c_str());
}

// A REGIS_FONT that cannot be opened gives one warning; text is drawn in
// the default font and drawing goes on.
TEST(Program, MissingFontFallsBackToTheDefault) {
  std::string in = scratch_path("in.regis"), out = scratch_path("out.bmp");
  write_file(in, "T'a'P[10,10]V[50,10]T'b'\nT(S4)'c'P[100,100]C[+5,]\n");
  RunResult r = run({in, out}, {{"REGIS_FONT", "/nonexistent/font.ttf"}});
  EXPECT_EQ(r.status, 0);
  std::string fallback = plotraster::system_font_path();
  EXPECT_EQ(r.err.rfind("plotraster: cannot open the font /nonexistent/font.ttf (REGIS_FONT): ", 0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("; using " + fallback + "\n"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  Image img = load_bmp(out);
  ASSERT_EQ(img.w, 800);
  EXPECT_EQ(img.at(30, 10), kBlack);
  EXPECT_EQ(img.at(105, 100), kBlack);
  unlink(out.c_str());

  // The same picture as with the default font chosen from the start.
  RunResult good = run({in, out}, {{"REGIS_FONT", nullptr}});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");
  Image with_default = load_bmp(out);
  ASSERT_EQ(with_default.w, 800);
  EXPECT_EQ(img.px, with_default.px);
  int inked = 0;
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 30; x++) inked += with_default.at(x, y) != kWhite;
  EXPECT_GT(inked, 0);
  unlink(in.c_str());
  unlink(out.c_str());
}

#if defined(__SANITIZE_ADDRESS__)
#define PLOTRASTER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOTRASTER_ASAN 1
#endif
#endif

// A string of 200,000 characters renders in a small address space: only
// the pieces that can reach the canvas are rendered.
TEST(Program, LongTextInBoundedMemory) {
#ifdef PLOTRASTER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
  std::string in = scratch_path("long.regis"), out = scratch_path("long.bmp");
  write_file(in, "T(S[20,22])P[10,100]T'" + std::string(200000, 'm') + "'P[10,200]V[+100,+0]\n");
  RunResult r = run({in, out}, {{"REGIS_FONT", nullptr}}, 0, rlim_t(128) << 20);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  Image img = load_bmp(out);
  ASSERT_EQ(img.w, 800);
  int left = 0, right = 0;
  for (int y = 100; y < 125; y++) {
    for (int x = 10; x < 50; x++) left += img.at(x, y) != kWhite;
    for (int x = 760; x < 800; x++) right += img.at(x, y) != kWhite;
  }
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
  EXPECT_EQ(img.at(50, 200), kBlack);
  unlink(in.c_str());
  unlink(out.c_str());
#endif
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
  // S(I(w)) picks the map entry nearest to white, the light grey 15.
  EXPECT_EQ(img.at(100, 50), 0xFFCCCCCCu);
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

// The program renders real pictures, a signal flag called by its
// macrograph among them.
TEST(Program, RealPicturesRender) {
  const char *data = getenv("PLOTRASTER_REGIS_DATA");
  ASSERT_NE(data, nullptr);
  std::string flag = scratch_path("alfa.regis");
  write_file(flag,
             read_file(std::string(data) + "/regis_interco_alfa.regis") + "P[100,100]W(M30)@A\n");
  for (std::string path : {std::string(data) + "/regis_ode_lorenz.regis", flag,
                           std::string(data) + "/regis_hersheydemo.regis"}) {
    std::string out = scratch_path("real.bmp");
    RunResult r = run({path, out});
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.err, "") << path;
    Image img = load_bmp(out);
    EXPECT_EQ(img.w, 800) << path;
    EXPECT_EQ(img.h, 480) << path;
    int inked = 0;
    for (uint32_t px : img.px) inked += px != img.px[0];
    EXPECT_GT(inked, 1000) << path;
    unlink(out.c_str());
  }
  unlink(flag.c_str());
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

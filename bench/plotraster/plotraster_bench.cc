// Times the plotraster program on a generated picture of mixed vectors,
// circles and fills against the floor of the same run: a process that reads
// the same bytes line by line and creates and saves an empty canvas. The
// flood fill of a full-canvas region is timed on its own, in-process.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plotter.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Mix {
  long vectors = 0, circles = 0, fills = 0;
};

// A plot-like picture: short runs of relative vectors (as plotting programs
// write them), circles, filled discs and filled triangles, several commands
// per line and some very long lines.
std::string generate(long commands, Mix *mix) {
  std::mt19937 rng(12345);
  auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string out = "\x1b[2J\x1bP1pS(I0)S(E)W(I7)\n";
  long line_len = 0;
  for (long i = 0; i < commands; i++) {
    int kind = u(0, 99);
    char buf[160];
    if (kind < 70) {
      snprintf(buf, sizeof buf, "P[%d,%d]V[%+d,%+d]", u(0, 799), u(0, 479), u(-40, 40), u(-40, 40));
      mix->vectors++;
    } else if (kind < 88) {
      snprintf(buf, sizeof buf, "W(I%d)P[%d,%d]C[%+d,]", u(1, 15), u(40, 760), u(40, 440),
               u(2, 30));
      mix->circles++;
    } else if (kind < 96) {
      snprintf(buf, sizeof buf, "W(I%d)P[%d,%d]F(C[%+d,])", u(1, 15), u(20, 780), u(20, 460),
               u(2, 10));
      mix->fills++;
    } else {
      int x = u(20, 760), y = u(20, 440), w = u(4, 20), h = u(4, 20);
      snprintf(buf, sizeof buf, "W(I%d)P[%d,%d]F(V(B)[%+d,+0][%d,%+d](E))", u(1, 15), x, y, w, x,
               h);
      mix->fills++;
    }
    out += buf;
    line_len += static_cast<long>(strlen(buf));
    // Mostly short lines, every so often one of several kilobytes.
    if (line_len > (i % 97 == 0 ? 8000 : 60)) {
      out += '\n';
      line_len = 0;
    }
  }
  out += "\x1b\\\n";
  return out;
}

double run_process(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    perror(argv[0]);
    exit(1);
  }
  int st;
  waitpid(pid, &st, 0);
  double t = ms_since(t0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    fprintf(stderr, "%s failed\n", argv[0]);
    exit(1);
  }
  return t;
}

// The floor: what every run must do whatever the picture.
int floor_main(const char *in_path, const char *out_path) {
  FILE *in = fopen(in_path, "rb");
  if (!in) return 1;
  char *buf = nullptr;
  size_t cap = 0;
  size_t total = 0;
  ssize_t got;
  while ((got = getline(&buf, &cap, in)) >= 0) total += static_cast<size_t>(got);
  free(buf);
  fclose(in);
  plotraster::Plotter p;
  if (!p.ok() || total == 0) return 1;
  return p.save_bmp(out_path) ? 0 : 1;
}

double full_canvas_fill_ms(int reps) {
  plotraster::Plotter p;
  std::vector<double> t;
  const std::string reset = "S(E)";
  const std::string fill = "F(V[0,0][799,0])";
  for (int i = 0; i < reps; i++) {
    p.feed_line(reset.data(), reset.size());
    auto t0 = Clock::now();
    p.feed_line(fill.data(), fill.size());
    t.push_back(ms_since(t0));
    if (p.pixel(400, 479) != 0xFF000000u) {
      fprintf(stderr, "fill did not cover the canvas\n");
      exit(1);
    }
  }
  return median(t);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--floor") return floor_main(argv[2], argv[3]);
  long commands = argc > 1 ? atol(argv[1]) : 150000;
  int runs = argc > 2 ? atoi(argv[2]) : 9;
  std::string dir = PLOTRASTER_BENCH_DIR;
  std::string in = dir + "/bench_input.regis";
  std::string out = dir + "/bench_out.bmp";
  std::string floor_out = dir + "/bench_floor.bmp";

  Mix mix;
  std::string text = generate(commands, &mix);
  FILE *f = fopen(in.c_str(), "wb");
  if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
    perror(in.c_str());
    return 1;
  }
  printf("plotraster bench: %ld commands (%ld vectors, %ld circles, %ld fills), %.2f MB\n",
         commands, mix.vectors, mix.circles, mix.fills, text.size() / 1e6);

  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  std::vector<double> tp, tf;
  run_process({PLOTRASTER_BIN, in, out});  // warm the page cache
  for (int i = 0; i < runs; i++) {
    tf.push_back(run_process({self, "--floor", in, floor_out}));
    tp.push_back(run_process({PLOTRASTER_BIN, in, out}));
  }
  double floor_ms = median(tf), prog_ms = median(tp);
  printf("floor (read the input, create and save an empty canvas): %8.2f ms  (median of %d)\n",
         floor_ms, runs);
  printf("plotraster, whole process:                               %8.2f ms  (median of %d)\n",
         prog_ms, runs);
  printf("ratio to the floor: %.2f  (target below 3)\n", prog_ms / floor_ms);

  {
    plotraster::Plotter p;
    plotraster::LineFeeder feeder(p);
    auto t0 = Clock::now();
    feeder.buffer(text.data(), text.size());
    printf("in-process dispatch and drawing alone:                   %8.2f ms\n", ms_since(t0));
  }
  printf("full-canvas flood fill:                                  %8.3f ms  (median of 50)\n",
         full_canvas_fill_ms(50));
  unlink(out.c_str());
  unlink(floor_out.c_str());
  return 0;
}

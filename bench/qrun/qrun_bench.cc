// qrun beside luit, in one run: both run on a pseudo-terminal of their own
// as a terminal emulator would run them, and this program plays the
// terminal, reading the master side.
//
//   throughput: `cat` of a large EUC-JP file shown in UTF-8 (MB/s of input)
//   latency:    a key typed to `cat` until its echo comes back, minus the
//               same round trip with no filter in between
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Starts argv on a new pseudo-terminal in a UTF-8 locale; returns the master.
pid_t spawn(const std::vector<std::string> &args, int *master) {
  winsize ws = {};
  ws.ws_row = 24;
  ws.ws_col = 80;
  pid_t pid = forkpty(master, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char *> v;
    for (const std::string &a : args) v.push_back(const_cast<char *>(a.c_str()));
    v.push_back(nullptr);
    execvp(v[0], v.data());
    _exit(127);
  }
  return pid;
}

// Reads the master until the child is gone; returns the bytes read.
size_t drain(int master) {
  std::vector<char> buf(1 << 16);
  size_t total = 0;
  for (;;) {
    ssize_t n = read(master, buf.data(), buf.size());
    if (n > 0) {
      total += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the slave side is closed
    }
  }
  return total;
}

double throughput(const std::vector<std::string> &args, size_t input_bytes, size_t *shown) {
  double best = 0;
  for (int round = 0; round < 3; round++) {
    int master;
    double t0 = now();
    pid_t pid = spawn(args, &master);
    if (pid < 0) return 0;
    *shown = drain(master);
    int status;
    waitpid(pid, &status, 0);
    double t = now() - t0;
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    best = std::max(best, input_bytes / t / 1e6);
  }
  return best;
}

// Median time from a key written to the master until its echo is read.
double latency_us(const std::vector<std::string> &args) {
  int master;
  pid_t pid = spawn(args, &master);
  if (pid < 0) return -1;
  usleep(300 * 1000);  // let the filter start and the child settle
  char buf[4096];
  while (true) {  // discard start-up output
    pollfd pf = {master, POLLIN, 0};
    if (poll(&pf, 1, 50) <= 0) break;
    if (read(master, buf, sizeof(buf)) <= 0) break;
  }
  std::vector<double> samples;
  for (int i = 0; i < 300; i++) {
    double t0 = now();
    if (write(master, "a", 1) != 1) break;
    bool seen = false;
    while (!seen) {
      pollfd pf = {master, POLLIN, 0};
      if (poll(&pf, 1, 2000) <= 0) break;
      ssize_t n = read(master, buf, sizeof(buf));
      if (n <= 0) break;
      seen = memchr(buf, 'a', static_cast<size_t>(n)) != nullptr;
    }
    if (!seen) break;
    samples.push_back((now() - t0) * 1e6);
  }
  kill(pid, SIGHUP);
  close(master);
  waitpid(pid, nullptr, 0);
  if (samples.empty()) return -1;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

bool have(const char *prog) {
  std::string cmd = std::string("command -v ") + prog + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  size_t mib = 32;
  for (int i = 1; i + 1 < argc; i++) {
    if (!strcmp(argv[i], "--mib")) mib = strtoul(argv[i + 1], nullptr, 10);
  }
  // A Japanese text in EUC-JP with short lines, as a program's output.
  std::string path = std::string(QRUN_BENCH_DIR) + "/qrun-bench.eucjp";
  {
    static const char line[] =
        "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8 ascii text 12345 "
        "\xA4\xAB\xA4\xCA\xB4\xC1\xBB\xFA\xBA\xAE\xA4\xB8\xA4\xEA\n";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
      perror(path.c_str());
      return 1;
    }
    size_t written = 0;
    while (written < mib << 20) written += fwrite(line, 1, sizeof(line) - 1, f);
    fclose(f);
  }
  size_t input = mib << 20;
  bool luit = have("luit");
  printf("throughput: cat of %zu MiB of EUC-JP shown in UTF-8 (best of 3, MB/s of input)\n", mib);
  size_t shown_q = 0, shown_l = 0;
  double q = throughput({QRUN_BIN, "-e", "EUC-JP", "--", "cat", path}, input, &shown_q);
  printf("  qrun  %8.1f MB/s  (%zu bytes shown)\n", q, shown_q);
  if (luit) {
    double l = throughput({"luit", "-encoding", "eucJP", "--", "cat", path}, input, &shown_l);
    printf("  luit  %8.1f MB/s  (%zu bytes shown)\n", l, shown_l);
    if (l > 0) printf("  ratio qrun / luit: %.2f\n", q / l);
    if (shown_q != shown_l) printf("  note: the two showed different byte counts\n");
  } else {
    printf("  luit is not installed: no peer figure\n");
  }
  printf("latency: key to echo through cat (median of 300, microseconds)\n");
  double base = latency_us({"cat"});
  double lq = latency_us({QRUN_BIN, "-e", "EUC-JP", "--", "cat"});
  printf("  no filter  %7.0f\n", base);
  printf("  qrun       %7.0f  (adds %.0f)\n", lq, lq - base);
  if (luit) {
    double ll = latency_us({"luit", "-encoding", "eucJP", "--", "cat"});
    printf("  luit       %7.0f  (adds %.0f)\n", ll, ll - base);
  }
  unlink(path.c_str());
  return 0;
}

// Throughput of a large remote `cat` on a terminal: through sshlink, and
// through the OpenSSH client on the same private sshd in the same run.
// Needs root (the server runs for a test user); prints both and the ratio.
// sshlink always asks for compression; the OpenSSH client by default does
// not, so it runs both without and with -C.
// Usage: sshlink_bench [MiB]   (default 256)
#include <sshlink/vt_pty_ssh.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The setup script gets both as arguments in main; the user name also goes into sshlink's URI and
// ssh's destination.
const char *kUser = "qlssh";
const char *kPassword = "Pw-ql-tests-7";

// Processor seconds of this process (who = RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN) so far.
double cpu_s(int who) {
  struct rusage ru;
  getrusage(who, &ru);
  // User plus system time, for example 1 s 250000 us and 0 s 500000 us give 1.75.
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The steady clock is not moved by changes to the wall time. Its zero point is arbitrary, so use
// differences only.
double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns the command's exit status, or -1 when the shell did not exit normally. It returns only
// after the shell has been waited for, which run_openssh needs for its processor time.
int sh(const std::string &cmd) {
  int st = system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Tests with a real TCP connect to loopback, closed at once. It succeeds as soon as something
// listens on the port; main repeats it until the server is up.
bool port_open(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Terminal-like text: lines of words and numbers.
void make_text(const std::string &path, size_t size) {
  FILE *fp = fopen(path.c_str(), "w");
  static const char *words[] = {"alpha",  "beta",  "gamma",  "delta", "epsilon", "terminal",
                                "remote", "shell", "output", "line",  "quillon", "session"};
  size_t written = 0;
  // The fixed seed gives the same text for the same size in each run, so figures can be compared.
  unsigned long x = 12345;
  while (written < size) {
    // Ten pieces of at most 12 bytes (8 letters, 3 digits, a space) take 120 at most, so the line
    // fits.
    char line[160];
    int n = 0;
    for (int w = 0; w < 10; w++) {
      // A linear congruential step that wraps at the word size. The picks below use high bits,
      // because the low bits of such a generator repeat after short periods.
      x = x * 6364136223846793005UL + 1442695040888963407UL;
      n += snprintf(line + n, sizeof line - static_cast<size_t>(n), "%s%lu ", words[(x >> 33) % 12],
                    (x >> 40) % 1000);
    }
    // Overwrites the last space, so n already counts the newline. Whole lines are written, so the
    // file may pass size by less than one line.
    line[n - 1] = '\n';
    fwrite(line, 1, static_cast<size_t>(n), fp);
    written += static_cast<size_t>(n);
  }
  fclose(fp);
}

// Seconds from the call that connects until the remote side has ended,
// read the way a host does: wait on master, or not at all when the poll
// says libssh2 holds data already.
double run_sshlink(decltype(&vt_pty_ssh_new) ssh_new, decltype(&vt_pty_ssh_poll) ssh_poll,
                   const std::string &uri, const std::string &file, size_t *bytes, double *cpu) {
  char cat[] = "cat";
  // argv takes writable char pointers, so the file name is copied and given its own terminating
  // null.
  std::vector<char> f(file.begin(), file.end());
  f.push_back('\0');
  char *argv[] = {cat, f.data(), nullptr};
  // Started before the connection is made, so connecting and logging in count, as they do in
  // run_openssh.
  double start = now_s(), cpu_start = cpu_s(RUSAGE_SELF);
  vt_pty_t *pty = ssh_new("cat", argv, nullptr, uri.c_str(), "", nullptr, nullptr, 200, 50, 0, 0);
  if (!pty) return -1;
  std::vector<unsigned char> buf(1 << 16);
  static const std::string prompt = "=== Press any key to exit ===";
  std::string tail;
  size_t total = 0;
  for (;;) {
    struct pollfd p = {pty->master, POLLIN, 0};
    fd_set buffered;
    // The 100 ms limit brings the loop back to ask ssh_poll again. The result of poll is not used:
    // a read is tried either way.
    if (ssh_poll(&buffered) == 0) poll(&p, 1, 100);
    ssize_t n;
    bool done = false;
    // Drains what is there now. A result of 0 only returns to the wait above; a negative one ends
    // the run.
    while ((n = pty->read(pty, buf.data(), buf.size())) > 0) {
      total += static_cast<size_t>(n);
      tail.append(reinterpret_cast<char *>(buf.data()), static_cast<size_t>(n));
      // Keeps the last 64 bytes so that the 29-byte prompt is found even when split, say 20 bytes
      // in one read and 9 in the next. The trim comes before the search, so at most 35 bytes may
      // follow the prompt in that read.
      if (tail.size() > 64) tail.erase(0, tail.size() - 64);
      if (tail.find(prompt) != std::string::npos) done = true;
    }
    if (n < 0 || done) break;
  }
  // Both clocks are read before final, so tearing the session down is not counted.
  double secs = now_s() - start;
  *cpu = cpu_s(RUSAGE_SELF) - cpu_start;
  // final is called through the structure, so free has to come after it.
  pty->final(pty);
  free(pty);
  *bytes = total - prompt.size();
  return secs;
}

double run_openssh(const std::string &opts, const std::string &dest, const std::string &file,
                   double *cpu) {
  double start = now_s(), cpu_start = cpu_s(RUSAGE_CHILDREN);
  // -tt forces a remote terminal although standard input is none, so cat writes to a pty here too.
  // The processor time taken below leaves out the private sshd, which main waits for only at the
  // end.
  int rc = sh("ssh " + opts + " -tt " + dest + " cat " + file + " > /dev/null 2>&1 < /dev/null");
  double secs = now_s() - start;
  *cpu = cpu_s(RUSAGE_CHILDREN) - cpu_start;
  return rc == 0 ? secs : -1;
}

}  // namespace

int main(int argc, char **argv) {
  size_t mib = argc > 1 ? static_cast<size_t>(atol(argv[1])) : 256;
  if (geteuid() != 0) {
    printf("sshlink_bench: needs root to run the private sshd; skipped\n");
    return 0;
  }
  void *lib = dlopen(SSHLINK_MODULE, RTLD_NOW);
  if (!lib) {
    printf("sshlink_bench: %s\n", dlerror());
    return 1;
  }
  // dlsym gives an untyped pointer; the type comes from the header, so header and module must
  // agree on the signature.
  auto ssh_new = reinterpret_cast<decltype(&vt_pty_ssh_new)>(dlsym(lib, "vt_pty_ssh_new"));
  auto ssh_poll = reinterpret_cast<decltype(&vt_pty_ssh_poll)>(dlsym(lib, "vt_pty_ssh_poll"));

  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char tmpl[] = "/tmp/ssh-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string setup =
      std::string(SSHD_SETUP) + " " + dir + " " + kUser + " " + kPassword + " > " + dir + "/port";
  if (sh(setup) != 0) {
    printf("sshlink_bench: no OpenSSH server (see sshlink/tests/sshd_setup.sh); skipped\n");
    return 0;
  }
  FILE *pf = fopen((dir + "/port").c_str(), "r");
  int port = 0;
  if (!pf || fscanf(pf, "%d", &port) != 1) return 1;
  fclose(pf);
  pid_t sshd = fork();
  if (sshd == 0) {
    // Ends the server when this process dies, so an early exit does not leave it running. The
    // setting lasts through execl.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::string conf = dir + "/sshd_config";
    // -D keeps sshd in the foreground, so the pid from fork is the one to signal at the end.
    execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", conf.c_str(),
          static_cast<char *>(nullptr));
    // Reached only when execl fails. _exit leaves the stdio buffers copied from the parent
    // unflushed.
    _exit(127);
  }
  // Waits up to about 10 s: 2000 tries, 5 ms apart.
  for (int i = 0; i < 2000 && !port_open(port); i++) usleep(5000);

  std::string file = dir + "/remote/text";
  make_text(file, mib << 20);
  std::string home = dir + "/home_ed25519";
  setenv("HOME", home.c_str(), 1);
  std::string uri = std::string(kUser) + "@127.0.0.1:" + std::to_string(port);
  // -F /dev/null keeps configuration files from changing the measurement, and BatchMode makes ssh
  // fail instead of waiting for an answer.
  std::string opts = "-F /dev/null -o UserKnownHostsFile=" + home +
                     "/.ssh/known_hosts -o StrictHostKeyChecking=yes -o BatchMode=yes "
                     "-o IdentitiesOnly=yes -i " +
                     home + "/.ssh/id_ed25519 -p " + std::to_string(port);
  std::string dest = std::string(kUser) + "@127.0.0.1";

  // One warm-up each, then the best of three.
  size_t bytes = 0;
  // Wall seconds and the client's processor seconds of the fastest run.
  double best_link = 1e9, best_ssh = 1e9, best_ssh_c = 1e9;
  double cpu_link = 0, cpu_ssh = 0, cpu_ssh_c = 0;
  bool failed = false;
  // All three clients run in each round, so a change in machine load does not fall on one alone.
  // Round 0 is never recorded.
  for (int round = 0; round < 4 && !failed; round++) {
    double ca, cb, cc;
    double a = run_sshlink(ssh_new, ssh_poll, uri, file, &bytes, &ca);
    double b = run_openssh(opts, dest, file, &cb);
    double c = run_openssh(opts + " -C", dest, file, &cc);
    if (a < 0 || b < 0 || c < 0) {
      printf("sshlink_bench: a run failed (sshlink %.2f, ssh %.2f, ssh -C %.2f)\n", a, b, c);
      failed = true;
    } else if (round > 0) {
      // The processor time kept is that of the fastest run by wall time, not the lowest one seen.
      if (a < best_link) best_link = a, cpu_link = ca;
      if (b < best_ssh) best_ssh = b, cpu_ssh = cb;
      if (c < best_ssh_c) best_ssh_c = c, cpu_ssh_c = cc;
    }
  }
  if (!failed) {
    // The count comes from sshlink's last run and serves the OpenSSH rates too, as their output is
    // discarded uncounted.
    double mb = static_cast<double>(bytes) / 1e6;
    printf(
        "remote cat of %zu MiB of text through a pty (%zu bytes read), best of 3;\n"
        "client processor time in brackets\n",
        mib, bytes);
    printf("  sshlink (compression on):  %7.1f MB/s  [%5.2f s]\n", mb / best_link, cpu_link);
    // Times divided the other way round give the ratio of speeds: ssh in 2.0 s and sshlink in 2.5
    // s print 0.800.
    printf(
        "  OpenSSH ssh -tt:           %7.1f MB/s  [%5.2f s]  sshlink/ssh ratio %.3f (goal 0.9)\n",
        mb / best_ssh, cpu_ssh, best_ssh / best_link);
    printf("  OpenSSH ssh -tt -C:        %7.1f MB/s  [%5.2f s]  sshlink/ssh ratio %.3f\n",
           mb / best_ssh_c, cpu_ssh_c, best_ssh_c / best_link);
  }

  // The server is stopped and waited for before its directory, which holds its configuration, is
  // removed.
  kill(sshd, SIGTERM);
  waitpid(sshd, nullptr, 0);
  sh("rm -rf '" + dir + "'");
  return failed ? 1 : 0;
}

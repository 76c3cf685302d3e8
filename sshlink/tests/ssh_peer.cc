// The private sshd, the loaded plug-in and the test host.
#include "ssh_peer.h"

#include <ombu/bl_dialog.h>
#include <ombu/bl_sig_child.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace sshtest {

// Supplies the session tests with a running server, the plug-in's entry points and helpers to
// drive terminals. The first call of peer() loads the module, has a script prepare a directory and
// port, starts sshd there and waits until its log says it listens; a failure is kept as the skip
// reason. The plug-in reports back through callbacks that fill exited_children and questions,
// which the tests read and clear. Term and Capture wrap one terminal and the process's stderr.
std::vector<long> exited_children;
std::vector<std::string> questions;
int dialog_answer = -2;

namespace {

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int dialog(int, const char *msg) {
  questions.push_back(msg);
  return dialog_answer;
}

void child_exited(void *, pid_t pid) { exited_children.push_back(pid); }

bool port_open(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Waits for sshd to exit before removing the directory, so that the server is not still writing
// into it. Setting SSHLINK_KEEP_TEST_DIR keeps the logs for a look afterwards.
void stop_peer() {
  Peer &p = peer();
  if (p.sshd_pid > 0) {
    kill(p.sshd_pid, SIGTERM);
    waitpid(p.sshd_pid, nullptr, 0);
    p.sshd_pid = -1;
  }
  if (!p.dir.empty() && !getenv("SSHLINK_KEEP_TEST_DIR")) sh("rm -rf '" + p.dir + "'");
}

template <class F>
void load(void *lib, const char *name, F &f) {
  // A name that the module does not export gives a null pointer here, without an error.
  f = reinterpret_cast<F>(dlsym(lib, name));
}

void start(Peer &p) {
  void *lib = dlopen(SSHLINK_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    p.skip_reason = std::string("cannot load the plug-in: ") + dlerror();
    return;
  }
  Plugin &f = p.fn;
  load(lib, "vt_pty_ssh_new", f.ssh_new);
  load(lib, "vt_search_ssh_session", f.search);
  load(lib, "vt_pty_set_use_loopback", f.set_use_loopback);
  load(lib, "vt_pty_ssh_poll", f.poll);
  load(lib, "vt_pty_ssh_set_cipher_list", f.set_cipher_list);
  load(lib, "vt_pty_ssh_scp_intern", f.scp);
  load(lib, "vt_pty_ssh_get_x11_fds", f.get_x11_fds);
  load(lib, "vt_pty_ssh_send_recv_x11", f.send_recv_x11);
  load(lib, "vt_pty_ssh_set_use_x11_forwarding", f.set_use_x11);
  load(lib, "vt_pty_ssh_set_keepalive_interval", f.set_keepalive_interval);
  load(lib, "vt_pty_ssh_keepalive", f.keepalive);
  load(lib, "vt_pty_ssh_set_use_auto_reconnect", f.set_use_auto_reconnect);

  // Registered after the static Peer in peer() was constructed, so it runs before that object is
  // destroyed and can still use its fields.
  atexit(stop_peer);
  // The port is free when chosen but may be taken before sshd binds it:
  // then sshd exits, and a new directory and port are tried.
  for (int attempt = 0; attempt < 3; attempt++) {
    if (!p.dir.empty()) sh("rm -rf '" + p.dir + "'");
    char tmpl[] = "/tmp/sshlink-test-XXXXXX";
    if (!mkdtemp(tmpl)) {
      p.skip_reason = "no temporary directory";
      return;
    }
    p.dir = tmpl;
    std::string cmd = std::string(SSHLINK_TEST_DIR "/sshd_setup.sh '") + p.dir + "' " + kUser +
                      " " + kPassword + " > '" + p.dir + "/port' 2> '" + p.dir + "/setup.log'";
    if (sh(cmd) != 0) {
      p.skip_reason = "no OpenSSH server for the tests: " + read_file(p.dir + "/setup.log");
      return;
    }
    p.port = read_file(p.dir + "/port");
    while (!p.port.empty() && p.port.back() == '\n') p.port.pop_back();

    pid_t pid = fork();
    if (pid == 0) {
      // The kernel then ends sshd even when the test process dies without running stop_peer.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int log = open((p.dir + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 2);
      std::string conf = p.dir + "/sshd_config";
      // -D keeps sshd in the foreground, so the forked pid stays the listener's, and -e sends its
      // log to stderr, which now is the sshd.log that Peer::log reads.
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", conf.c_str(),
            static_cast<char *>(nullptr));
      _exit(127);
    }
    p.sshd_pid = pid;
    // Ready once it says it listens on both addresses (a connect could
    // reach whoever else holds the port).
    const std::string ready1 = "Server listening on 127.0.0.1 port " + p.port + ".";
    const std::string ready2 = "Server listening on 127.0.0.2 port " + p.port + ".";
    int64_t deadline = now_ms() + 10000;
    bool exited = false, ready = false;
    while (!ready && !exited && now_ms() < deadline) {
      std::string log = p.log();
      ready = log.find(ready1) != std::string::npos && log.find(ready2) != std::string::npos;
      // A successful waitpid already reaps the child, which is why the cleanup below skips both
      // kill and wait when exited is set.
      exited = !ready && waitpid(pid, nullptr, WNOHANG) == pid;
      if (!ready && !exited) usleep(5000);
    }
    if (ready && port_open(atoi(p.port.c_str()))) {
      p.skip_reason.clear();
      break;
    }
    p.skip_reason = "sshd did not start: " + p.log();
    if (!exited) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    p.sshd_pid = -1;
  }
  if (!p.skip_reason.empty()) return;

  setenv("HOME", p.home("home_ed25519").c_str(), 1);
  setenv("USER", kUser, 1);
  unsetenv("SSH_AUTH_SOCK");
  unsetenv("DISPLAY");
  bl_add_sig_child_listener(nullptr, child_exited);
}

}  // namespace

Peer &peer() {
  static Peer p;
  static bool started = false;
  if (!started) {
    // Set before starting, so a failed start is not repeated: later calls return the same Peer
    // with its skip reason.
    started = true;
    start(p);
  }
  return p;
}

std::string Peer::log() const { return read_file(dir + "/sshd.log"); }

void Peer::kill_connections() const {
  // Every descendant of the listening sshd, found through the parent ids:
  // the per-connection monitors, their unprivileged children and the shells.
  std::vector<std::pair<long, long>> procs;  // pid, parent
  DIR *proc = opendir("/proc");
  while (struct dirent *d = proc ? readdir(proc) : nullptr) {
    long pid = strtol(d->d_name, nullptr, 10);
    if (pid <= 0) continue;
    std::string stat = read_file(std::string("/proc/") + d->d_name + "/stat");
    // The command name in parentheses may itself hold spaces or parentheses, so parsing starts
    // after the last one: "12 (a) b) S 7" gives state S and parent 7. A process that has gone
    // meanwhile reads as an empty text and is left out.
    size_t close_paren = stat.rfind(')');
    long ppid = 0;
    char state;
    if (close_paren != std::string::npos &&
        sscanf(stat.c_str() + close_paren + 1, " %c %ld", &state, &ppid) == 2) {
      procs.push_back({pid, ppid});
    }
  }
  if (proc) closedir(proc);
  std::vector<long> doomed = {sshd_pid};
  // The list grows while it is walked, which reaches grandchildren and deeper. It is complete
  // before the first kill, because children of a killed process get a new parent and could no
  // longer be traced.
  for (size_t i = 0; i < doomed.size(); i++) {
    for (auto &[pid, ppid] : procs) {
      if (ppid == doomed[i]) doomed.push_back(pid);
    }
  }
  // Starts at 1 to spare the listener, so that new connections are still accepted.
  for (size_t i = 1; i < doomed.size(); i++) kill(static_cast<pid_t>(doomed[i]), SIGKILL);
}

int sh(const std::string &cmd) {
  int st = system(cmd.c_str());
  // A command ended by a signal, or one that system could not run, gives -1 and so never passes
  // for success.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A file that is missing or cannot be read gives an empty string.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Redirects descriptor 2 itself, so text is caught whichever way it is written to stderr. The
// flush first keeps older buffered text out of the file.
Capture::Capture() {
  fflush(stderr);
  path_ = peer().dir + "/capture.XXXXXX";
  std::vector<char> name(path_.begin(), path_.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  path_ = name.data();
  saved_ = dup(2);
  dup2(fd, 2);
  ::close(fd);
}

// The first call ends the capture and restores stderr; later calls return the same text, so
// anything printed in between is not in it. The flush has to come before the switch back, or
// buffered text would miss the file.
std::string Capture::text() {
  if (!done_) {
    fflush(stderr);
    dup2(saved_, 2);
    ::close(saved_);
    text_ = read_file(path_);
    unlink(path_.c_str());
    done_ = true;
    fputs(text_.c_str(), stderr);  // still shown in the test log
  }
  return text_;
}

Capture::~Capture() { text(); }

// Output collects in out, and the search begins at from, so a caller can pass over older text. The
// last search, after the loop, covers text that came together with the end of the terminal.
bool Term::wait_for(const std::string &needle, int ms, size_t from, size_t bufsize) {
  int64_t deadline = now_ms() + ms;
  std::vector<unsigned char> buf(bufsize);
  while (!ended) {
    if (out.find(needle, from) != std::string::npos) return true;
    if (now_ms() > deadline) return false;
    struct pollfd p = {pty->master, POLLIN, 0};
    fd_set fds;
    // Data may already wait inside the plug-in, where the socket would not show it, so the short
    // wait happens only when its own poll reports none.
    if (peer().fn.poll(&fds) == 0) poll(&p, 1, 20);
    for (;;) {
      ssize_t n = pty->read(pty, buf.data(), buf.size());
      if (n < 0) {
        ended = true;
        break;
      }
      if (n == 0) break;
      out.append(reinterpret_cast<char *>(buf.data()), static_cast<size_t>(n));
    }
  }
  return out.find(needle, from) != std::string::npos;
}

bool Term::wait_end(int ms) {
  // The text is one that no output should contain, so the wait lasts until the terminal ends or
  // time runs out.
  wait_for(std::string("\x01never\x02"), ms);
  return ended;
}

bool Term::send(const std::string &bytes) {
  size_t off = 0;
  int64_t deadline = now_ms() + 5000;
  while (off < bytes.size() && now_ms() < deadline) {
    ssize_t n = pty->write(pty, reinterpret_cast<const unsigned char *>(bytes.data()) + off,
                           bytes.size() - off);
    if (n < 0) return false;
    off += static_cast<size_t>(n);
    // Zero means that nothing could be taken just now, so it tries again within the 5 seconds.
    if (n == 0) usleep(1000);
  }
  return off == bytes.size();
}

void Term::close() {
  if (pty) {
    pty->final(pty);
    free(pty->host_block);
    free(pty);
    pty = nullptr;
  }
}

// The argument and environment lists get the null terminator that the plug-in's C interface
// expects; an empty list is passed as a null pointer instead. The window is 80 by 24 cells and 640
// by 384 pixels, or 8 by 16 per cell.
vt_pty_t *open_pty(const std::string &uri, const char *pass, const char *cmd,
                   std::vector<const char *> argv, std::vector<const char *> env,
                   const char *privkey) {
  std::vector<char *> a, e;
  for (const char *s : argv) a.push_back(const_cast<char *>(s));
  a.push_back(nullptr);
  for (const char *s : env) e.push_back(const_cast<char *>(s));
  e.push_back(nullptr);
  return peer().fn.ssh_new(cmd, argv.empty() ? nullptr : a.data(), env.empty() ? nullptr : e.data(),
                           uri.c_str(), pass, nullptr, privkey, 80, 24, 640, 384);
}

// An answer of -2 removes the callback, as in a host without dialogs; other values are what the
// dialog returns. Recorded questions are dropped, so call it right before the step to be checked.
void install_dialog(int answer) {
  dialog_answer = answer;
  questions.clear();
  bl_dialog_set_callback(answer == -2 ? nullptr : dialog);
}

}  // namespace sshtest

// The program qrun relays for: local on a pseudo-terminal, or over SSH.
#include "child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <ombu/bl_dialog.h>
#include <ombu/bl_dl.h>
#include <ombu/bl_pty.h>
#include <sshlink/vt_pty_ssh.h>

#include "module_dirs.h"

namespace qrun {

// Starts a program on a terminal, local or remote, and puts it behind the child interface. The
// local kind reads and writes a pseudo-terminal master and collects the process with waitpid; the
// SSH kind forwards to the functions inside the vt_pty_t that the plug-in returns. Both start
// functions return null with *error set on failure, and start_ssh asks its questions on /dev/tty.
// The free write_all carries on after short writes and signals.
bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A full non-blocking descriptor is waited for without a time limit, instead of spinning
        // on write.
        pollfd pf = {fd, POLLOUT, 0};
        poll(&pf, 1, -1);
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

namespace {

// Follows the shell's convention: a program killed by SIGTERM (15) reports 128 + 15 = 143.
int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Owns the master descriptor, which is -1 once finish has closed it. status_ means something only
// when done_ is set.
class local_child : public child {
 public:
  local_child(pid_t pid, int master) : pid_(pid), master_(master) {}
  ~local_child() override {
    if (master_ >= 0) close(master_);
  }
  int fd() const override { return master_; }
  ssize_t read(unsigned char *buf, size_t len) override {
    ssize_t n = ::read(master_, buf, len);
    if (n > 0) return n;
    // Nothing to read yet is 0, not an end. End of file and other errors, such as the EIO Linux
    // gives after the last slave closes, fall through to -1.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;  // every holder of the slave side is gone
  }
  bool write_all(const char *p, size_t n) override { return qrun::write_all(master_, p, n); }
  void resize(const winsize &ws) override { ioctl(master_, TIOCSWINSZ, &ws); }
  // Asks the terminal for its current end-of-file character, since the program may have changed
  // it. After a partial line the first one only hands that line over; the second, on an empty
  // line, is what reads as end of file.
  void send_eof(bool mid_line) override {
    termios tio;
    if (tcgetattr(master_, &tio) != 0) return;
    char eof[2] = {static_cast<char>(tio.c_cc[VEOF]), static_cast<char>(tio.c_cc[VEOF])};
    write_all(eof, mid_line ? 2 : 1);
  }
  bool reap() override {
    // Once collected, the pid may be reused by the system, so done_ keeps it from being waited for
    // again.
    if (!done_ && waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return done_;
  }
  int finish() override {
    if (!done_) {
      // A program that has already exited keeps its own status; only one still running is hung up.
      // The master is closed before the blocking wait and set to -1, so the destructor does not
      // close that number again.
      if (waitpid(pid_, &status_, WNOHANG) != pid_) {
        kill(pid_, SIGHUP);
        close(master_);
        master_ = -1;
        waitpid(pid_, &status_, 0);
      }
      done_ = true;
    }
    return exit_status(status_);
  }

 private:
  pid_t pid_;
  int master_;
  int status_ = 0;
  bool done_ = false;
};

// ---- SSH through the sshlink plug-in, loaded by name as a host does ----

struct ssh_api {
  decltype(&vt_pty_ssh_new) pty_new = nullptr;
  decltype(&vt_pty_ssh_poll) poll = nullptr;
  decltype(&vt_pty_ssh_last_failure) last_failure = nullptr;
};

bool load_ssh(ssh_api *api) {
  bl_dl_handle_t h = cellcore::open_module("sshlink");
  if (!h) return false;
  api->pty_new =
      reinterpret_cast<decltype(&vt_pty_ssh_new)>(bl_dl_func_symbol(h, "vt_pty_ssh_new"));
  api->poll = reinterpret_cast<decltype(&vt_pty_ssh_poll)>(bl_dl_func_symbol(h, "vt_pty_ssh_poll"));
  api->last_failure = reinterpret_cast<decltype(&vt_pty_ssh_last_failure)>(
      bl_dl_func_symbol(h, "vt_pty_ssh_last_failure"));
  return api->pty_new && api->poll && api->last_failure;
}

// Reads a line from the terminal, without echo when asked; false without a
// terminal or at its end.
bool ask(const char *prompt, bool echo, std::string *answer) {
  // The terminal is opened by name, so a question reaches the user even when standard input or
  // output is redirected.
  int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved, quiet;
  bool have_tio = tcgetattr(tty, &saved) == 0;
  if (have_tio && !echo) {
    quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also drops input typed before the prompt, so it is not taken as the answer.
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  (void)!write(tty, prompt, strlen(prompt));
  answer->clear();
  char c;
  bool ok = false;
  while (::read(tty, &c, 1) == 1) {
    // A terminal that does not translate Enter delivers a carriage return, so either character
    // ends the line.
    if (c == '\n' || c == '\r') {
      ok = true;
      break;
    }
    answer->push_back(c);
  }
  if (have_tio && !echo) {
    tcsetattr(tty, TCSAFLUSH, &saved);
    (void)!write(tty, "\n", 1);
  }
  close(tty);
  return ok;
}

// The host-key question of sshlink, asked on the terminal: 1 for yes.
int ask_dialog(int style, const char *msg) {
  std::string prompt =
      std::string(msg) + (style == BL_DIALOG_OKCANCEL ? " Continue? (yes/no) " : "\n");
  std::string answer;
  if (!ask(prompt.c_str(), true, &answer)) return -1;
  // The match is exact: "Yes" or an empty line counts as no.
  return answer == "yes" || answer == "y" ? 1 : 0;
}

// Owns pty_. After close_pty it is null, and then fd and read give -1 and write_all gives false.
class ssh_child : public child {
 public:
  ssh_child(const ssh_api &api, vt_pty_t *pty) : api_(api), pty_(pty) {}
  ~ssh_child() override { close_pty(); }
  int fd() const override { return pty_ ? pty_->master : -1; }
  bool has_buffered() override {
    fd_set set;
    FD_ZERO(&set);
    return pty_ && api_.poll(&set) > 0;
  }
  ssize_t read(unsigned char *buf, size_t len) override {
    if (!pty_) return -1;
    ssize_t n = pty_->read(pty_, buf, len);
    if (n < 0) ended_ = true;
    return n;
  }
  bool write_all(const char *p, size_t n) override {
    while (n > 0 && pty_) {
      ssize_t w = pty_->write(pty_, reinterpret_cast<const unsigned char *>(p), n);
      if (w < 0) {
        ended_ = true;
        return false;
      }
      // No room at present: wait up to 100 ms for the descriptor, then try again whatever poll
      // said.
      if (w == 0) {
        pollfd pf = {pty_->master, POLLOUT, 0};
        poll(&pf, 1, 100);
        continue;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return pty_ != nullptr;
  }
  void resize(const winsize &ws) override {
    if (pty_) pty_->set_winsize(pty_, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel);
  }
  // The remote terminal's settings are not known here: its usual Control+D.
  void send_eof(bool mid_line) override { write_all("\x04\x04", mid_line ? 2 : 1); }
  // Returns 0 if a read or write had reported the end of the session, else 255, the status ssh
  // uses for its own errors.
  int finish() override {
    close_pty();
    // The remote exit status does not cross the terminal record.
    return ended_ ? 0 : 255;
  }

 private:
  void close_pty() {
    if (!pty_) return;
    // final needs the structure still allocated, so free comes after it; the null then makes the
    // destructor's call after finish do nothing.
    pty_->final(pty_);
    free(pty_);
    pty_ = nullptr;
  }
  ssh_api api_;
  vt_pty_t *pty_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<child> start_local(char **argv, const winsize &ws, std::string *error) {
  int master = -1, slave = -1;
  pid_t pid = bl_pty_fork(&master, &slave);
  if (pid < 0) {
    *error = "cannot start a pseudo-terminal";
    return nullptr;
  }
  // A command that cannot be run does not make start_local return null: the new process prints the
  // reason and exits with 127, as in a shell.
  if (pid == 0) {
    struct sigaction dfl;
    memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    // exec resets caught signals by itself but leaves ignored ones ignored, so the defaults are
    // set explicitly.
    for (int sig : {SIGCHLD, SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) {
      sigaction(sig, &dfl, nullptr);
    }
    execvp(argv[0], argv);
    fprintf(stderr, "qrun: cannot run '%s': %s\n", argv[0], strerror(errno));
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // While this copy of the slave stayed open, the master would not report that the program's side
  // is gone.
  close(slave);
  ioctl(master, TIOCSWINSZ, &ws);
  return std::make_unique<local_child>(pid, master);
}

std::unique_ptr<child> start_ssh(const char *uri, char **args, const winsize &ws,
                                 std::string *error) {
  ssh_api api;
  if (!load_ssh(&api)) {
    *error = "SSH is not available: the sshlink plug-in cannot be loaded";
    return nullptr;
  }
  // ssh://[user@]host[:port][/command]
  std::string rest = uri + 6;
  std::string host_part = rest, command;
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    host_part = rest.substr(0, slash);
    command = rest.substr(slash + 1);
  }
  if (host_part.empty()) {
    *error = std::string("no host in '") + uri + "'";
    return nullptr;
  }
  std::string target = "ssh://" + host_part;
  std::vector<char *> argv;
  if (!command.empty()) {
    argv.push_back(const_cast<char *>(command.c_str()));
    for (char **a = args; a && *a; a++) argv.push_back(*a);
  }
  argv.push_back(nullptr);
  // The remote programs get the terminal type and the locale of this one.
  std::vector<std::string> env_text;
  for (const char *name : {"TERM", "LANG", "LC_ALL", "LC_CTYPE"}) {
    if (const char *v = getenv(name)) env_text.push_back(std::string(name) + "=" + v);
  }
  std::vector<char *> env;
  // These pointers lead into env_text, which must not grow from here on, or its strings could
  // move.
  for (std::string &e : env_text) env.push_back(const_cast<char *>(e.c_str()));
  env.push_back(nullptr);

  // Set before the first pty_new, so a question raised while connecting finds it.
  bl_dialog_set_callback(ask_dialog);
  // First the agent and key files; then a password, up to three times, but
  // only when it was the login that failed (not the connection or the host
  // key).
  std::string pass;
  for (int attempt = 0; attempt < 4; attempt++) {
    if (attempt > 0) {
      if (api.last_failure() != VT_SSH_FAIL_AUTH) break;
      std::string prompt = host_part + "'s password: ";
      if (!ask(prompt.c_str(), false, &pass)) break;
    }
    vt_pty_t *pty = api.pty_new(command.empty() ? nullptr : command.c_str(),
                                command.empty() ? nullptr : argv.data(), env.data(), target.c_str(),
                                pass.c_str(), nullptr, nullptr, ws.ws_col, ws.ws_row, ws.ws_xpixel,
                                ws.ws_ypixel);
    // The password is not kept here once it has been used.
    explicit_bzero(&pass[0], pass.size());
    // clear only resets the length, so the wipe has to come first, while size() still covers the
    // password.
    pass.clear();
    if (pty) return std::make_unique<ssh_child>(api, pty);
  }
  *error = "cannot open a terminal on " + host_part;
  return nullptr;
}

}  // namespace qrun

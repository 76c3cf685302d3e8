// Pseudo-terminal fork, child-exit listeners, privilege switching and the
// dialog hook, all against the real system.
#include <gtest/gtest.h>

#include <ombu/bl_dialog.h>
#include <ombu/bl_privilege.h>
#include <ombu/bl_pty.h>
#include <ombu/bl_sig_child.h>
#include <ombu/bl_utmp.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(const std::string &s) {
  if (write(1, s.data(), s.size()) < 0) {
  }
}

// Reads the master until `until` appears or a few seconds pass.
std::string read_until(int fd, const std::string &until, int timeout_ms = 5000) {
  std::string got;
  for (int waited = 0; got.find(until) == std::string::npos && waited < timeout_ms;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      waited += 100;
      continue;
    }
    char buf[256];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

int wait_status(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Pty, ChildOwnsTheTerminalAndTextEchoes) {
  int master = -1, slave = -1;
  pid_t pid = bl_pty_fork(&master, &slave);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int tty = open("/dev/tty", O_RDWR);  // opens only with a controlling terminal
    const char *name = ttyname(0);
    char line[256];
    snprintf(line, sizeof(line), "ctty=%d leader=%d fg=%d fds=%d%d tty=%s\n", tty >= 0,
             getsid(0) == getpid(), tcgetpgrp(0) == getpgrp(), isatty(1), isatty(2),
             name ? name : "none");
    say(line);
    char in[64];
    ssize_t n = read(0, in, sizeof(in) - 1);
    in[n > 0 ? n : 0] = '\0';
    say(std::string("got:") + in);
    _exit(0);
  }
  EXPECT_TRUE(fcntl(master, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fcntl(master, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(slave, F_GETFD) & FD_CLOEXEC);

  std::string hello = read_until(master, "\n");
  std::string want = std::string("ctty=1 leader=1 fg=1 fds=11 tty=") + ptsname(master) + "\r\n";
  EXPECT_EQ(hello, want);

  termios tio;
  ASSERT_EQ(tcgetattr(slave, &tio), 0);
  EXPECT_EQ(tio.c_iflag, tcflag_t(BRKINT | IGNPAR | ICRNL | IXON));
  EXPECT_EQ(tio.c_oflag, tcflag_t(OPOST | ONLCR));
  EXPECT_EQ(tio.c_cflag & ~CBAUD, tcflag_t(CS8 | CREAD));
  EXPECT_EQ(tio.c_lflag,
            tcflag_t(ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOKE | ECHOCTL));
  EXPECT_EQ(cfgetispeed(&tio), speed_t(B38400));
  EXPECT_EQ(cfgetospeed(&tio), speed_t(B38400));

  // Typed text is echoed by the line discipline and read by the child.
  ASSERT_EQ(write(master, "hello\n", 6), 6);
  std::string rest = read_until(master, "got:hello\r\n");
  EXPECT_EQ(rest, "hello\r\ngot:hello\r\n");
  EXPECT_EQ(wait_status(pid), 0);
  bl_pty_close(master);
  EXPECT_EQ(bl_pty_close(slave), 0);
}

// Runs body() in a child whose standard descriptors are not terminals and
// returns its exit status.
template <typename F>
int in_child_without_terminal(F body) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    _exit(body());
  }
  return wait_status(pid);
}

// In a process with no terminal, returns 0 when the new pty has every
// control character of the default table, else the index of the mismatch.
int check_default_control_characters() {
  int m, s;
  pid_t pid = bl_pty_fork(&m, &s);
  if (pid < 0) return 90;
  if (pid == 0) {
    say("r");
    _exit(0);
  }
  if (read_until(m, "r") != "r") return 91;
  termios tio;
  if (tcgetattr(s, &tio) != 0) return 92;
  struct {
    int index;
    cc_t value;
  } want[] = {{VDISCARD, 0x0f}, {VEOF, 0x04},   {VERASE, 0x7f}, {VINTR, 0x03},
              {VKILL, 0x15},    {VLNEXT, 0x16}, {VMIN, 1},      {VQUIT, 0x1c},
              {VREPRINT, 0x12}, {VSTART, 0x11}, {VSTOP, 0x13},  {VSUSP, 0x1a},
              {VWERASE, 0x17},  {VTIME, 0},     {VEOL, 0},      {VEOL2, 0}};
  for (size_t i = 0; i < sizeof(want) / sizeof(want[0]); i++) {
    if (tio.c_cc[want[i].index] != want[i].value) return 1 + static_cast<int>(i);
  }
  waitpid(pid, nullptr, 0);
  return 0;
}

TEST(Pty, DefaultControlCharactersWithoutTerminal) {
  EXPECT_EQ(in_child_without_terminal(check_default_control_characters), 0);
}

TEST(Pty, CopiesTheCallersTerminalCharacters) {
  int master, slave;
  pid_t pid = bl_pty_fork(&master, &slave);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // We run on a terminal now: give it unusual editing characters, then
    // start a grandchild on a fresh pty and report what it got.
    termios mine;
    tcgetattr(0, &mine);
    mine.c_cc[VINTR] = 0x01;
    mine.c_cc[VERASE] = 0x08;
    mine.c_cc[VWERASE] = 0x02;  // not copied
    tcsetattr(0, TCSANOW, &mine);
    int m2, s2;
    pid_t inner = bl_pty_fork(&m2, &s2);
    if (inner == 0) {
      say("r");
      _exit(0);
    }
    read_until(m2, "r");
    termios got;
    tcgetattr(s2, &got);
    char line[64];
    snprintf(line, sizeof(line), "intr=%d erase=%d werase=%d\n", got.c_cc[VINTR], got.c_cc[VERASE],
             got.c_cc[VWERASE]);
    say(line);
    waitpid(inner, nullptr, 0);
    _exit(0);
  }
  std::string line = read_until(master, "\n");
  EXPECT_EQ(line, "intr=1 erase=8 werase=23\r\n");
  EXPECT_EQ(wait_status(pid), 0);
  close(master);
  close(slave);
}

TEST(Pty, ChildWithoutControllingTerminalFails) {
  // A child that cannot take the slave as its controlling terminal must end
  // instead of returning; the helper program fails the ioctl.
  std::string cmd = std::string("LD_PRELOAD=") + OMBU_TEST_FAILCTTY + " " + OMBU_TEST_PTYCHILD;
  int status = system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the helper saw the child carry on or exit 0";
}

struct Recorder {
  pid_t pids[8];
  volatile sig_atomic_t count;
};

void record(void *self, pid_t pid) {
  auto *r = static_cast<Recorder *>(self);
  if (r->count < 8) {
    r->pids[r->count] = pid;
    r->count = r->count + 1;
  }
}
void record_too(void *self, pid_t pid) { record(self, pid); }

TEST(SigChild, TwoExitsBeforeTheHandlerAreBothReported) {
  Recorder r = {};
  ASSERT_EQ(bl_sig_child_init(), 1);
  ASSERT_EQ(bl_add_sig_child_listener(&r, record), 1);

  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGCHLD);
  sigprocmask(SIG_BLOCK, &block, &old);
  pid_t a = fork();
  if (a == 0) _exit(0);
  pid_t b = fork();
  if (b == 0) _exit(0);
  // Both are zombies before the (single, coalesced) signal is delivered.
  siginfo_t info;
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(a), &info, WEXITED | WNOWAIT), 0);
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(b), &info, WEXITED | WNOWAIT), 0);
  sigprocmask(SIG_SETMASK, &old, nullptr);  // the handler runs here

  ASSERT_EQ(r.count, 2);
  EXPECT_TRUE((r.pids[0] == a && r.pids[1] == b) || (r.pids[0] == b && r.pids[1] == a));
  EXPECT_EQ(waitpid(a, nullptr, WNOHANG), -1);  // reaped by the handler
  EXPECT_EQ(errno, ECHILD);

  // Suspended: the default disposition; resumed: our handler again.
  struct sigaction sa;
  bl_sig_child_suspend();
  sigaction(SIGCHLD, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
  bl_sig_child_resume();
  sigaction(SIGCHLD, nullptr, &sa);
  EXPECT_NE(sa.sa_handler, SIG_DFL);

  bl_sig_child_suspend();
  bl_sig_child_final();
}

TEST(SigChild, ListenersAddRemoveTrigger) {
  Recorder r1 = {}, r2 = {};
  ASSERT_EQ(bl_add_sig_child_listener(&r1, record), 1);
  ASSERT_EQ(bl_add_sig_child_listener(&r2, record_too), 1);
  EXPECT_EQ(bl_remove_sig_child_listener(&r1, record_too), 0);  // owner with another callback
  bl_trigger_sig_child(4242);
  EXPECT_EQ(r1.count, 1);
  EXPECT_EQ(r2.count, 1);
  EXPECT_EQ(r2.pids[0], 4242);
  EXPECT_EQ(bl_remove_sig_child_listener(&r1, record), 1);
  EXPECT_EQ(bl_remove_sig_child_listener(&r1, record), 0);
  bl_trigger_sig_child(7);
  EXPECT_EQ(r1.count, 1);
  EXPECT_EQ(r2.count, 2);
  bl_sig_child_final();
  bl_trigger_sig_child(8);
  EXPECT_EQ(r2.count, 2);
}

TEST(Privilege, ChangeKeepsFirstSavedIdAndRestores) {
  uid_t euid = geteuid();
  gid_t egid = getegid();
  if (euid != 0) {
    EXPECT_EQ(bl_priv_change_euid(0), 0);  // refused
    EXPECT_EQ(bl_priv_restore_euid(), 1);  // nothing in force
    EXPECT_EQ(bl_priv_change_euid(euid), 1);
    EXPECT_EQ(bl_priv_restore_euid(), 1);
    return;
  }
  ASSERT_EQ(bl_priv_change_egid(65534), 1);
  EXPECT_EQ(getegid(), 65534u);
  EXPECT_EQ(bl_priv_change_egid(1), 1);  // already changed: nothing happens
  EXPECT_EQ(getegid(), 65534u);
  ASSERT_EQ(bl_priv_restore_egid(), 1);
  EXPECT_EQ(getegid(), egid);

  ASSERT_EQ(bl_priv_change_euid(65534), 1);
  EXPECT_EQ(geteuid(), 65534u);
  EXPECT_EQ(bl_priv_change_euid(1), 1);
  EXPECT_EQ(geteuid(), 65534u);
  ASSERT_EQ(bl_priv_restore_euid(), 1);
  EXPECT_EQ(geteuid(), euid);
  EXPECT_EQ(bl_priv_restore_euid(), 1);

  // An unprivileged effective user is refused other ids.
  pid_t pid = fork();
  if (pid == 0) {
    if (seteuid(65534) != 0) _exit(5);
    _exit(bl_priv_change_euid(12345) == 0 && geteuid() == 65534 ? 0 : 6);
  }
  EXPECT_EQ(wait_status(pid), 0);
}

int answer_yes(int style, const char *msg) { return style == BL_DIALOG_OKCANCEL ? 1 : 0; }
int answer_none(int, const char *) { return -1; }

TEST(Dialog, CallbackOrPrintedMessage) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(bl_dialog(BL_DIALOG_OKCANCEL, "Accept host key?"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Accept host key?\n");
  bl_dialog_set_callback(answer_yes);
  EXPECT_EQ(bl_dialog(BL_DIALOG_OKCANCEL, "q"), 1);
  EXPECT_EQ(bl_dialog(BL_DIALOG_ALERT, "q"), 0);
  bl_dialog_set_callback(answer_none);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bl_dialog(0, "shown"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
  bl_dialog_set_callback(nullptr);
}

TEST(Utmp, NoLoginRecords) {
  EXPECT_EQ(bl_utmp_new("/dev/pts/1", "host", 3), nullptr);
  EXPECT_EQ(bl_utmp_delete(nullptr), 1);
}

}  // namespace

// Starting a child on a new pseudo-terminal with sane terminal settings.
#include <ombu/bl_pty.h>
#include <ombu/bl_debug.h>
#include <ombu/bl_file.h>
#include <ombu/bl_sig_child.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace ombu {
namespace {

termios new_pty_settings() {
  termios tio;
  memset(&tio, 0, sizeof(tio));
  tio.c_iflag = BRKINT | IGNPAR | ICRNL | IXON;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_cflag = CS8 | CREAD;
  tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOKE | ECHOCTL;
  tio.c_cc[VDISCARD] = 0x0f;
  tio.c_cc[VEOF] = 0x04;
  tio.c_cc[VERASE] = 0x7f;
  tio.c_cc[VINTR] = 0x03;
  tio.c_cc[VKILL] = 0x15;
  tio.c_cc[VLNEXT] = 0x16;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VQUIT] = 0x1c;
  tio.c_cc[VREPRINT] = 0x12;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  tio.c_cc[VSUSP] = 0x1a;
  tio.c_cc[VWERASE] = 0x17;

  // The user's own editing characters win when we run on a terminal.
  for (int fd = 0; fd <= 2; fd++) {
    termios user;
    if (isatty(fd) && tcgetattr(fd, &user) == 0) {
      for (int cc : {VEOF, VEOL, VERASE, VINTR, VKILL, VQUIT, VSTART, VSTOP, VSUSP}) {
        tio.c_cc[cc] = user.c_cc[cc];
      }
      break;
    }
  }
  return tio;
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT pid_t bl_pty_fork(int *master, int *slave) {
  int m = open("/dev/ptmx", O_RDWR | O_NOCTTY);
  if (m < 0) {
    bl_error_printf("Couldn't open a master pseudo-terminal device.\n");
    return -1;
  }
  bl_file_set_cloexec(m);

  // Granting may run a helper whose exit must not reach the listeners.
  bl_sig_child_suspend();
  grantpt(m);
  bl_sig_child_resume();

  if (unlockpt(m) != 0) {
    close(m);
    return -1;
  }
  char name[128];
  if (ptsname_r(m, name, sizeof(name)) != 0) {
    bl_error_printf("Couldn't open a slave pseudo-terminal device.\n");
    close(m);
    return -1;
  }
  int flags = fcntl(m, F_GETFL);
  if (flags != -1 && !(flags & O_NONBLOCK)) {
    fcntl(m, F_SETFL, flags | O_NONBLOCK);
  }
  int s = open(name, O_RDWR | O_NOCTTY);
  if (s < 0) {
    close(m);
    return -1;
  }
  termios tio = new_pty_settings();

  pid_t pid = fork();
  if (pid < 0) {
    close(m);
    close(s);
    return -1;
  }
  if (pid > 0) {
    bl_file_set_cloexec(s);
    *master = m;
    *slave = s;
    return pid;
  }

  // Child.
  close(m);
  setsid();
  if (ioctl(s, TIOCSCTTY, 0) < 0) {
    // Returning -1 here would make the child carry on as a failed parent.
    _exit(1);
  }
  dup2(s, 0);
  dup2(s, 1);
  dup2(s, 2);
  if (s > 2) {
    close(s);
  }
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  tcsetattr(0, TCSANOW, &tio);
  return 0;
}

BL_EXPORT int bl_pty_close(int fd) {
  close(fd);
  return 0;
}

BL_EXPORT void bl_pty_helper_set_flag(void) {}

}  // extern "C"

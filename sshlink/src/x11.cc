// X11 forwarding to the local X server, and SSH agent forwarding.
#include <ombu/bl_debug.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ssh_internal.h"

namespace sshlink {

// Relays bytes between X11 channels that the SSH server opens and unix sockets of the local X
// server. x11_request notes the display number and asks for forwarding; later x11_open_callback
// connects a socket for an incoming channel and stores the two at the same index of the session's
// x11_fds and x11_channels. The caller gets the sockets from vt_pty_ssh_get_x11_fds and passes an
// index in that list to vt_pty_ssh_send_recv_x11, which moves data both ways and closes finished
// pairs. Sessions share one display number, so the latest valid x11_request decides it.
int default_use_x11 = 0;

namespace {

int display_number = -1;
// Reused by every vt_pty_ssh_get_x11_fds call and moved when it grows, so a caller must neither
// free it nor keep it past the next call.
int *x11_export = nullptr;
unsigned int x11_export_cap = 0;

// Fills slot i with the last pair, so indexes held from before may then name another pair: with
// three pairs, closing 0 puts pair 2 into slot 0.
void x11_close(ssh_session *s, unsigned int i) {
  if (s->x11_fds[i] >= 0) close(s->x11_fds[i]);
  LIBSSH2_CHANNEL *ch = s->x11_channels[i];
  retry(s, [&] { return libssh2_channel_free(ch); });
  s->num_x11--;
  s->x11_fds[i] = s->x11_fds[s->num_x11];
  s->x11_channels[i] = s->x11_channels[s->num_x11];
}

// Writes all of buf to the channel; false when the channel failed.
bool to_channel(ssh_session *s, LIBSSH2_CHANNEL *ch, const char *buf, size_t len) {
  // One deadline covers the whole buffer, however many partial writes it takes.
  int64_t deadline = now_ms() + kTimeoutMs;
  size_t off = 0;
  while (off < len) {
    ssize_t w = libssh2_channel_write(ch, buf + off, len - off);
    if (w == LIBSSH2_ERROR_EAGAIN) {
      if (now_ms() > deadline) return false;
      wait_socket(s, 100);
    } else if (w < 0) {
      return false;
    } else {
      off += static_cast<size_t>(w);
    }
  }
  return true;
}

bool to_socket(int fd, const char *buf, size_t len) {
  size_t off = 0;
  while (off < len) {
    // Without MSG_NOSIGNAL, an X client connection closed at the other end would raise SIGPIPE,
    // which by default ends the process.
    ssize_t w = send(fd, buf + off, len - off, MSG_NOSIGNAL);
    if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The limit applies to each wait here, not to the whole buffer as in to_channel.
      struct pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, kTimeoutMs) <= 0) return false;
    } else if (w < 0) {
      return false;
    } else {
      off += static_cast<size_t>(w);
    }
  }
  return true;
}

}  // namespace

bool x11_request(ssh_session *s, LIBSSH2_CHANNEL *ch) {
  const char *display = getenv("DISPLAY");
  if (!display) display = ":0.0";
  if (strncmp(display, "unix:", 5) == 0) {
    display += 5;
  } else if (display[0] == ':') {
    display++;
  } else {
    return false;  // a display on another host
  }
  char number[32];
  snprintf(number, sizeof number, "%s", display);
  // The screen part is cut off: "unix:10.0" becomes "10.0" above and "10" here, which gives
  // display 10.
  if (char *dot = strrchr(number, '.')) *dot = '\0';
  char *end;
  long n = strtol(number, &end, 10);
  if (end == number || *end || n < 0 || n > 65535) return false;
  display_number = static_cast<int>(n);
  return retry(s, [&] { return libssh2_channel_x11_req_ex(ch, 0, nullptr, nullptr, 0); }) == 0;
}

void x11_open_callback(LIBSSH2_SESSION *obj, LIBSSH2_CHANNEL *ch, const char *, int, void **) {
  ssh_session *s = session_of(obj);
  if (!s) return;
  auto *fds = static_cast<int *>(realloc(s->x11_fds, sizeof(int) * (s->num_x11 + 1)));
  if (fds) s->x11_fds = fds;
  auto *chs = static_cast<LIBSSH2_CHANNEL **>(
      realloc(s->x11_channels, sizeof(LIBSSH2_CHANNEL *) * (s->num_x11 + 1)));
  if (chs) s->x11_channels = chs;
  if (!fds || !chs) return;  // the channel goes with the session

  int fd = -1;
  if (display_number != -1) {
    // The server's socket file, and first the same name in the abstract
    // namespace, where a local X server also listens (and which stays
    // reachable when the file was removed).
    for (int abstract = 1; abstract >= 0 && fd < 0; abstract--) {
      struct sockaddr_un addr;
      memset(&addr, 0, sizeof addr);
      addr.sun_family = AF_UNIX;
      // For the abstract name the text starts at sun_path[1], and the zero byte left at
      // sun_path[0] by memset marks the namespace.
      int n = snprintf(addr.sun_path + abstract, sizeof addr.sun_path - 1, "/tmp/.X11-unix/X%d",
                       display_number);
      // An abstract name is delimited by this length alone, so it must not count a terminating
      // zero, while the file path does. For display 0 the text has 17 characters, and both forms
      // add 18 to the offset.
      socklen_t len = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + abstract + n +
                                             (abstract ? 0 : 1));
      fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0 && connect(fd, reinterpret_cast<struct sockaddr *>(&addr), len) != 0) {
        close(fd);
        fd = -1;
      }
    }
  }
  if (fd < 0) {
    bl_error_printf("Failed to connect X Server.\n");
  } else {
    // The receive loop in vt_pty_ssh_send_recv_x11 stops when recv has nothing more; on a blocking
    // socket it would hang there.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  // A failed connect is stored too, as -1, so that vt_pty_ssh_send_recv_x11 later finds the pair
  // and frees its channel.
  s->x11_fds[s->num_x11] = fd;
  s->x11_channels[s->num_x11] = ch;
  s->num_x11++;
}

void x11_close_all(ssh_session *s) {
  while (s->num_x11 > 0) x11_close(s, s->num_x11 - 1);
}

void agent_forward(ssh_session *s, LIBSSH2_CHANNEL *ch) {
  using request_func = int (*)(LIBSSH2_CHANNEL *);
  static request_func request = nullptr;
  static bool looked_up = false;
  if (!looked_up) {
    // The lookup runs once per process, and a missing function is remembered as null, which makes
    // later calls do nothing.
    looked_up = true;
    // Older libraries do not offer the request: look it up in the one loaded.
    void *lib = dlopen("libssh2.so.1", RTLD_LAZY | RTLD_NOLOAD);
    void *sym = lib ? dlsym(lib, "libssh2_channel_request_auth_agent") : nullptr;
    if (!sym) sym = dlsym(RTLD_DEFAULT, "libssh2_channel_request_auth_agent");
    request = reinterpret_cast<request_func>(sym);
    if (lib) dlclose(lib);
  }
  if (request && retry(s, [&] { return request(ch); }) == 0) bl_msg_printf("Agent forwarding.\n");
}

}  // namespace sshlink

using namespace sshlink;

extern "C" {

VT_SSH_EXPORT unsigned int vt_pty_ssh_get_x11_fds(int **fds) {
  unsigned int total = 0;
  for (unsigned int i = 0; i < num_sessions; i++) total += sessions[i]->num_x11;
  if (total > x11_export_cap) {
    auto *grown = static_cast<int *>(realloc(x11_export, sizeof(int) * total));
    if (!grown) {
      *fds = x11_export;
      return 0;
    }
    x11_export = grown;
    x11_export_cap = total;
  }
  unsigned int k = 0;
  for (unsigned int i = 0; i < num_sessions; i++) {
    for (unsigned int j = 0; j < sessions[i]->num_x11; j++)
      x11_export[k++] = sessions[i]->x11_fds[j];
  }
  *fds = x11_export;
  return total;
}

VT_SSH_EXPORT int vt_pty_ssh_send_recv_x11(int idx, int locally_readable) {
  if (idx < 0) return 0;
  ssh_session *s = nullptr;
  // The index counts through the sessions in the order vt_pty_ssh_get_x11_fds lists them. With 2
  // and 3 connections, index 3 becomes 1 in the second session. An index past the end leaves s
  // null.
  unsigned int i = static_cast<unsigned int>(idx);
  for (unsigned int k = 0; k < num_sessions; k++) {
    if (i < sessions[k]->num_x11) {
      s = sessions[k];
      break;
    }
    i -= sessions[k]->num_x11;
  }
  if (!s || busy_of(s) != 0) return 0;
  int fd = s->x11_fds[i];
  LIBSSH2_CHANNEL *ch = s->x11_channels[i];
  if (fd < 0) {
    x11_close(s, i);
    return 1;
  }
  char buf[8192];
  if (locally_readable) {
    for (;;) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n == 0) {
        x11_close(s, i);
        return 1;
      }
      if (n < 0) break;  // nothing more now
      if (!to_channel(s, ch, buf, static_cast<size_t>(n)) && libssh2_channel_eof(ch)) {
        x11_close(s, i);
        return 1;
      }
    }
  }
  for (;;) {
    ssize_t n = libssh2_channel_read(ch, buf, sizeof buf);
    if (n <= 0) break;
    if (!to_socket(fd, buf, static_cast<size_t>(n))) break;
  }
  if (libssh2_channel_eof(ch)) x11_close(s, i);
  return 1;
}

VT_SSH_EXPORT void vt_pty_ssh_set_use_x11_forwarding(ssh_session_t *session, int use) {
  if (session) {
    session->use_x11 = use;
  } else {
    default_use_x11 = use;
  }
}

}  // extern "C"

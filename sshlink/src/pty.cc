// SSH terminals: the channel behind each vt_pty record, its four
// operations, the loopback pipe and the exit prompt, polling and keep-alive.
#include <ombu/bl_debug.h>
#include <ombu/bl_path.h>
#include <ombu/bl_sig_child.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ssh_internal.h"

namespace sshlink {

// Keep-alive interval in milliseconds, 0 until the host sets one. channel_open turns it into whole
// seconds for libssh2, so a value below 1000 configures nothing there.
unsigned int keepalive_msec = 0;

namespace {

// Milliseconds left until vt_pty_ssh_keepalive next sends; it is reloaded from keepalive_msec
// after each round.
unsigned int keepalive_countdown = 0;

ssize_t ssh_read(vt_pty_t *p, unsigned char *buf, size_t len);
ssize_t ssh_write(vt_pty_t *p, const unsigned char *buf, size_t len);

// Returns 1 whether or not a request went out. It is skipped while the exit prompt is up and while
// the session is busy, since a transfer thread may then be using the connection.
int ssh_set_winsize(vt_pty_t *p, unsigned int cols, unsigned int rows, unsigned int width_pix,
                    unsigned int height_pix) {
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  if (pty->channel && !pty->awaiting_key && busy_of(pty->session) == 0) {
    retry(pty->session, [&] {
      return libssh2_channel_request_pty_size_ex(
          pty->channel, static_cast<int>(cols), static_cast<int>(rows), static_cast<int>(width_pix),
          static_cast<int>(height_pix));
    });
  }
  return 1;
}

// Results that mean the connection itself is gone.
bool connection_gone(ssize_t r) {
  return r == LIBSSH2_ERROR_SOCKET_SEND || r == LIBSSH2_ERROR_SOCKET_RECV ||
         r == LIBSSH2_ERROR_SOCKET_DISCONNECT || r == LIBSSH2_ERROR_DECRYPT ||
         r == LIBSSH2_ERROR_INVALID_MAC;
}

// Reports a helper process that has exited; true when it had.
bool helper_exited(vt_pty_t *p) {
  // The test for a positive pid matters: waitpid with 0 or -1 would reap some other child of the
  // process.
  if (p->helper_pid > 0) {
    int status;
    if (waitpid(p->helper_pid, &status, WNOHANG) > 0) {
      bl_trigger_sig_child(p->helper_pid);
      return true;
    }
  }
  return false;
}

// Bytes written to the slave end come back through loopback_read on the master end. The pipe is
// non-blocking, so a full pipe counts as 0 bytes written and not as an error.
ssize_t pipe_write(vt_pty_ssh *pty, const unsigned char *buf, size_t len) {
  ssize_t r = write(pty->pty.slave, buf, len);
  return r < 0 ? 0 : r;
}

ssize_t loopback_write(vt_pty_t *p, const unsigned char *buf, size_t len);

// Stands in for ssh_read while the loopback is on, so the channel is not read meanwhile. An empty
// pipe gives a negative result from read(), which becomes 0 for the host; only a closed write end
// gives a real 0.
ssize_t loopback_read(vt_pty_t *p, unsigned char *buf, size_t len) {
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  if (helper_exited(p)) return 0;
  ssize_t r = read(p->master, buf, len);
  if (r > 0) return r;
  if (r == 0 && pty->lo && pty->lo->job) {
    // The transfer thread closed its end of the pipe: it has finished.
    scp_finish(pty, pty->lo);
  }
  return 0;
}

// The loopback is taken without marking the session busy, so that other terminals on the same
// connection go on working. The channel itself is not freed here; ssh_final does that.
bool show_exit_prompt(vt_pty_ssh *pty) {
  if (!loopback_on(pty, false)) return false;
  static const char prompt[] = "=== Press any key to exit ===";
  // This write already goes to loopback_write. It must come before awaiting_key is set, or the
  // prompt itself would be taken for the key press.
  pty->pty.write(&pty->pty, reinterpret_cast<const unsigned char *>(prompt), sizeof prompt - 1);
  pty->awaiting_key = 1;
  // A channel at its end would make vt_pty_ssh_poll report the socket on every call.
  remove_pty_channel(pty->session, pty->channel);
  return true;
}

// The remote side or the connection ended (r is the failing result). Only
// a lost connection is opened again; a remote side that ended is shown so.
ssize_t ended(vt_pty_ssh *pty, ssize_t r) {
  // After a successful reconnect the same record has a new channel, so 0 simply tells the host
  // that nothing was moved this time.
  if (connection_gone(r) && reconnect(pty)) return 0;
  if (show_exit_prompt(pty)) return 0;
  bl_trigger_sig_child(pty->pty.child_pid);
  return -1;
}

// Text that loopback_off saved goes out first, even when the session is busy, because it needs no
// connection. With 200 bytes pending and len 128, the first call returns 128 and moves the other
// 72 to the front; the next call returns those and frees the buffer.
ssize_t ssh_read(vt_pty_t *p, unsigned char *buf, size_t len) {
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  if (pty->pending_len > 0) {
    size_t n = pty->pending_len < len ? pty->pending_len : len;
    memcpy(buf, pty->pending_output, n);
    pty->pending_len -= n;
    if (pty->pending_len > 0) {
      memmove(pty->pending_output, pty->pending_output + n, pty->pending_len);
    } else {
      free(pty->pending_output);
      pty->pending_output = nullptr;
    }
    return static_cast<ssize_t>(n);
  }
  if (busy_of(pty->session) != 0) return 0;
  ssize_t r = libssh2_channel_read_ex(pty->channel, 0, reinterpret_cast<char *>(buf), len);
  if (r > 0) return r;
  // Zero bytes or a would-block result without end of file means there is nothing to read yet.
  if (!connection_gone(r) && !libssh2_channel_eof(pty->channel)) return 0;
  return ended(pty, r);
}

// May take fewer than len bytes and returns how many; 0 means that the caller has to offer them
// again.
ssize_t ssh_write(vt_pty_t *p, const unsigned char *buf, size_t len) {
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  if (busy_of(pty->session) != 0) return 0;
  ssize_t r = libssh2_channel_write_ex(pty->channel, 0, reinterpret_cast<const char *>(buf), len);
  if (r >= 0) return r;
  if (!connection_gone(r) && !libssh2_channel_eof(pty->channel)) return 0;
  return ended(pty, r);
}

ssize_t loopback_write(vt_pty_t *p, const unsigned char *buf, size_t len) {
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  if (helper_exited(p)) return 0;
  // Byte 3 is Ctrl-C. Setting busy to -1 is what the transfer loop looks for to stop; the thread
  // then ends by itself and closes its end of the pipe. The byte is still echoed.
  if (len == 1 && buf[0] == 0x03) {
    if (pty->lo && pty->lo->owns_busy) set_busy(pty->session, -1);
    // During a transfer the write end belongs to the job, so the write goes through scp_echo,
    // which takes the job's lock and copes with an end already closed.
    return pty->lo && pty->lo->job ? scp_echo(pty, buf, len) : pipe_write(pty, buf, len);
  }
  if (pty->awaiting_key) {
    bl_trigger_sig_child(p->child_pid);
    return -1;
  }
  return pty->lo && pty->lo->job ? scp_echo(pty, buf, len) : pipe_write(pty, buf, len);
}

// Call it only through loopback_off_ref, once the last user is gone. It puts back the descriptors
// and functions that loopback_on saved and frees the loopback.
void loopback_off(vt_pty_ssh *pty) {
  loopback *lo = pty->lo;
  unsigned char piece[128];
  ssize_t n;
  // What the host has not read yet is kept in pending_output for ssh_read. The pipe is
  // non-blocking, so the loop ends when it is empty. If memory runs out, the text gathered so far
  // stays valid and the rest is dropped.
  while ((n = read(pty->pty.master, piece, sizeof piece)) > 0) {
    auto *grown = static_cast<unsigned char *>(realloc(pty->pending_output, pty->pending_len + n));
    if (!grown) break;
    memcpy(grown + pty->pending_len, piece, static_cast<size_t>(n));
    pty->pending_output = grown;
    pty->pending_len += static_cast<size_t>(n);
  }
  close(pty->pty.master);
  // The slave is -1 when a transfer thread has closed it; closing the old number again could hit
  // an unrelated descriptor.
  if (pty->pty.slave >= 0) close(pty->pty.slave);
  pty->pty.master = lo->saved_master;
  pty->pty.slave = lo->saved_slave;
  pty->pty.write = lo->saved_write;
  pty->pty.read = lo->saved_read;
  if (lo->owns_busy) set_busy(pty->session, 0);
  free(lo);
  pty->lo = nullptr;
}

// Joins the command and its arguments from argv[1] on; cmd_path takes the place of argv[0]. An
// argument with a space is put in double quotes. The caller frees the result.
char *build_cmd_line(const char *cmd_path, char **argv) {
  size_t len = strlen(cmd_path) + 1;
  // Three more bytes per argument cover the blank and two quotes. For "ls" with the argument "a b"
  // that is 3 + 6 = 9 bytes, just what ls "a b" and its zero byte need.
  for (int i = 1; argv && argv[0] && argv[i]; i++) len += strlen(argv[i]) + 3;
  char *line = static_cast<char *>(malloc(len));
  if (!line) return nullptr;
  char *p = line + snprintf(line, len, "%s", cmd_path);
  for (int i = 1; argv && argv[0] && argv[i]; i++) {
    p += snprintf(p, len - static_cast<size_t>(p - line), strchr(argv[i], ' ') ? " \"%s\"" : " %s",
                  argv[i]);
  }
  return line;
}

}  // namespace

// The last entry fills the gap, so the order of the channels is not kept. False is a normal
// result: ssh_final asks again for a channel that the exit prompt has already removed.
bool remove_pty_channel(ssh_session *s, LIBSSH2_CHANNEL *ch) {
  for (unsigned int i = 0; i < s->num_ptys; i++) {
    if (s->pty_channels[i] == ch) {
      s->pty_channels[i] = s->pty_channels[--s->num_ptys];
      return true;
    }
  }
  return false;
}

// Swaps the record's descriptors and functions for a pipe, so that local text can be shown in
// place of the channel's. Calls nest: a later one only adds a reference, but it can still make the
// loopback hold the session busy. Each success needs one loopback_off_ref.
bool loopback_on(vt_pty_ssh *pty, bool owns_busy) {
  if (pty->lo) {
    pty->lo->ref_count++;
    if (owns_busy && !pty->lo->owns_busy) {
      pty->lo->owns_busy = true;
      set_busy(pty->session, 1);
    }
    return true;
  }
  auto *lo = static_cast<loopback *>(calloc(1, sizeof(loopback)));
  int fds[2];
  // Without O_NONBLOCK the host's thread would hang in read() whenever the pipe is empty.
  if (!lo || pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    free(lo);
    return false;
  }
  lo->saved_master = pty->pty.master;
  lo->saved_slave = pty->pty.slave;
  lo->saved_write = pty->pty.write;
  lo->saved_read = pty->pty.read;
  lo->ref_count = 1;
  lo->owns_busy = owns_busy;
  pty->lo = lo;
  pty->pty.master = fds[0];
  pty->pty.slave = fds[1];
  pty->pty.write = loopback_write;
  pty->pty.read = loopback_read;
  if (owns_busy) set_busy(pty->session, 1);
  return true;
}

void loopback_off_ref(vt_pty_ssh *pty) {
  if (pty->lo && --pty->lo->ref_count == 0) loopback_off(pty);
}

// Opens a channel on the session, asks for a terminal, starts the command or shell and fills in
// the record. Only a complete success counts the record in the session. On failure a session with
// no other record is torn down, so the caller must not touch it again.
bool channel_open(vt_pty_ssh *pty, const char *cmd_path, char **argv, char **env, unsigned int cols,
                  unsigned int rows, unsigned int width_pix, unsigned int height_pix) {
  ssh_session *s = pty->session;
  LIBSSH2_CHANNEL *ch = nullptr;
  const char *term = "xterm";
  size_t term_len = 5;
  int rc;
  LIBSSH2_CHANNEL **grown = nullptr;
  if (busy_of(s) != 0) {
    errno = 0;
    bl_error_printf("SSH: The connection to %s is busy.\n", s->host);
    goto fail;
  }
  // Room for the new channel is made before it is opened, so that storing it at the end cannot
  // fail. num_ptys stays as it is until then.
  grown = static_cast<LIBSSH2_CHANNEL **>(
      realloc(s->pty_channels, sizeof(LIBSSH2_CHANNEL *) * (s->num_ptys + 1)));
  if (!grown) goto fail;
  s->pty_channels = grown;
  ch = retry_ptr(s, [&] {
    return libssh2_channel_open_ex(s->obj, "session", 7, 0x200000, 0x8000, nullptr, 0);
  });
  if (!ch) {
    errno = 0;
    bl_error_printf("SSH: Could not open a channel to %s.\n", s->host);
    goto fail;
  }
  // The request for agent forwarding holds for one channel only.
  if (agent_forwarding_pending) {
    agent_forward(s, ch);
    agent_forwarding_pending = 0;
  }
  for (int i = 0; env && env[i]; i++) {
    const char *entry = env[i];
    const char *eq = strchr(entry, '=');
    size_t name_len = eq ? static_cast<size_t>(eq - entry) : strlen(entry);
    const char *value = eq ? eq + 1 : "";
    rc = retry(s, [&] {
      return libssh2_channel_setenv_ex(ch, entry, static_cast<unsigned int>(name_len), value,
                                       static_cast<unsigned int>(strlen(value)));
    });
    // Servers commonly refuse variables they are not set up to accept, so a denial is passed over;
    // other errors end the attempt.
    if (rc != 0 && rc != LIBSSH2_ERROR_CHANNEL_REQUEST_DENIED) goto fail_channel;
    if (strncmp(entry, "TERM=", 5) == 0) {
      // This points into the caller's env and is used only during this call. Without a TERM entry
      // the type stays "xterm".
      term = value;
      term_len = strlen(value);
    }
  }
  rc = retry(s, [&] {
    // A placeholder size; the real one is sent by ssh_set_winsize below.
    return libssh2_channel_request_pty_ex(ch, term, static_cast<unsigned int>(term_len), nullptr, 0,
                                          80, 24, 0, 0);
  });
  if (rc != 0) {
    errno = 0;
    bl_error_printf("SSH: The server refused a terminal.\n");
    goto fail_channel;
  }
  if (s->use_x11 && !x11_request(s, ch)) bl_msg_printf("X11 forwarding failed.\n");
  if (cmd_path) {
    if (!(pty->cmd_line = build_cmd_line(cmd_path, argv))) goto fail_channel;
    rc = retry(s, [&] {
      return libssh2_channel_process_startup(ch, "exec", 4, pty->cmd_line,
                                             static_cast<unsigned int>(strlen(pty->cmd_line)));
    });
  } else {
    rc = retry(s, [&] { return libssh2_channel_process_startup(ch, "shell", 5, nullptr, 0); });
  }
  if (rc != 0) {
    errno = 0;
    bl_error_printf("SSH: The server did not start %s.\n", cmd_path ? cmd_path : "a shell");
    goto fail_channel;
  }

  // Every terminal of a session has the same socket as its master, and there is no slave side.
  pty->pty.master = s->sock;
  pty->pty.slave = -1;
  // There is no local process, so the channel pointer supplies the number by which the end of this
  // terminal is reported to bl_trigger_sig_child.
  pty->pty.child_pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(ch));
  pty->pty.final = ssh_final;
  pty->pty.set_winsize = ssh_set_winsize;
  pty->pty.write = ssh_write;
  pty->pty.read = ssh_read;
  pty->channel = ch;
  // Has to follow the assignment of pty->channel, without which the call would do nothing.
  ssh_set_winsize(&pty->pty, cols, rows, width_pix, height_pix);
  if (keepalive_msec >= 1000) libssh2_keepalive_config(s->obj, 1, keepalive_msec / 1000);
  s->pty_channels[s->num_ptys++] = ch;
  s->num_records++;
  crypto_locks_remove();
  return true;

fail_channel:
  // Freeing a channel talks to the server. Blocking mode lets that finish and the timeout bounds
  // it; both are put back for the normal non-blocking use.
  libssh2_session_set_blocking(s->obj, 1);
  libssh2_session_set_timeout(s->obj, kTimeoutMs);
  libssh2_channel_free(ch);
  libssh2_session_set_timeout(s->obj, 0);
  libssh2_session_set_blocking(s->obj, 0);
  free(pty->cmd_line);
  pty->cmd_line = nullptr;
fail:
  // Zero records means that the session has no other terminal to keep it open.
  if (s->num_records == 0) session_teardown(s);
  crypto_locks_remove();
  return false;
}

// Releases what the record holds and its share of the session, but not the record itself;
// reconnect relies on this when it passes a copy on the stack. Its address also serves as the mark
// of an SSH terminal in the exported functions.
int ssh_final(vt_pty_t *p) {
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  ssh_session *s = pty->session;
  // The thread uses the session and the channel, so it has to be joined before either is released.
  if (pty->lo && pty->lo->job) scp_stop(pty, pty->lo);
  // scp_stop may have dropped the last reference already. If others remain, the count is forced to
  // 1 so that a single release restores the saved descriptors.
  if (pty->lo) {
    pty->lo->ref_count = 1;
    loopback_off_ref(pty);
  }
  libssh2_session_set_blocking(s->obj, 1);
  libssh2_session_set_timeout(s->obj, kTimeoutMs);
  if (pty->channel) {
    remove_pty_channel(s, pty->channel);
    libssh2_channel_free(pty->channel);
    pty->channel = nullptr;
  }
  free(pty->cmd_line);
  pty->cmd_line = nullptr;
  // Freed only after the loopback is off, since that step can add text to it.
  free(pty->pending_output);
  pty->pending_output = nullptr;
  pty->pending_len = 0;
  if (--s->num_records == 0) {
    session_teardown(s);
  } else {
    libssh2_session_set_timeout(s->obj, 0);
    libssh2_session_set_blocking(s->obj, 0);
  }
  pty->session = nullptr;
  return 1;
}

}  // namespace sshlink

using namespace sshlink;

extern "C" {

// Returns null for a URI it cannot use and when the connection or channel fails. The user name
// falls back to USER, then USERNAME, and the port to 22.
VT_SSH_EXPORT vt_pty_t *vt_pty_ssh_new(const char *cmd_path, char **cmd_argv, char **env,
                                       const char *uri, const char *pass, const char *pubkey,
                                       const char *privkey, unsigned int cols, unsigned int rows,
                                       unsigned int width_pix, unsigned int height_pix) {
  if (!uri) return nullptr;
  if (!pass) pass = "";
  char *copy = strdup(uri);
  if (!copy) return nullptr;
  char *proto = nullptr, *user = nullptr, *host = nullptr, *port = nullptr;
  bl_parse_uri(&proto, &user, &host, &port, nullptr, nullptr, copy);
  vt_pty_ssh *pty = nullptr;
  errno = 0;
  if (proto && strcmp(proto, "ssh") != 0) {
    bl_error_printf("SSH: %s is not an ssh URI.\n", uri);
  } else if (!host || !*host) {
    bl_error_printf("SSH: No host name in %s.\n", uri);
  } else if ((!user || !*user) && !(user = getenv("USER")) && !(user = getenv("USERNAME"))) {
    bl_error_printf("SSH: No user name for %s (USER is not set).\n", uri);
  } else if (port && *port && (strlen(port) > 5 || atoi(port) < 1 || atoi(port) > 65535)) {
    bl_error_printf("SSH: Bad port %s in %s.\n", port, uri);
  } else {
    if (!port || !*port) port = const_cast<char *>("22");
    if ((pty = static_cast<vt_pty_ssh *>(calloc(1, sizeof(vt_pty_ssh))))) {
      // calloc leaves 0 here, which is a valid descriptor.
      pty->pty.master = pty->pty.slave = -1;
      if (!(pty->session = session_get(host, port, user, pass, pubkey, privkey)) ||
          !channel_open(pty, cmd_path, cmd_argv, env, cols, rows, width_pix, height_pix)) {
        // Only the record is freed, as channel_open has already dealt with the session.
        free(pty);
        pty = nullptr;
      } else {
        reconnect_store(pty->session, pass, pubkey, privkey, cmd_path, cmd_argv, env, cols, rows,
                        width_pix, height_pix);
      }
    }
  }
  free(copy);
  return pty ? &pty->pty : nullptr;
}

// host_refs counts the host's own requests apart from ref_count, so surplus "off" calls cannot
// take away the reference of the exit prompt.
VT_SSH_EXPORT int vt_pty_set_use_loopback(vt_pty_t *p, int use) {
  if (!p || p->final != ssh_final) return 0;
  auto *pty = reinterpret_cast<vt_pty_ssh *>(p);
  if (use) {
    if (busy_of(pty->session) != 0 || (pty->lo && pty->lo->job)) return 0;
    if (!loopback_on(pty, true)) return 0;
    pty->lo->host_refs++;
    return 1;
  }
  if (pty->lo && pty->lo->host_refs > 0) {
    loopback *lo = pty->lo;
    // With the prompt up, turning on gives ref_count 2 and host_refs 1. Turning off then finds a
    // reference left over, frees the session for other terminals and leaves the prompt in place.
    if (--lo->host_refs == 0 && lo->ref_count > 1 && lo->owns_busy) {
      // What stays (the exit prompt) does not hold the session.
      lo->owns_busy = false;
      set_busy(pty->session, 0);
    }
    loopback_off_ref(pty);
  }
  return 1;
}

// Data that libssh2 has already taken off the socket no longer makes it readable, so select()
// would miss it. This fills fds with the sockets of such sessions and returns how many there are;
// terminals sharing a session count once.
VT_SSH_EXPORT int vt_pty_ssh_poll(fd_set *fds) {
  FD_ZERO(fds);
  int count = 0;
  for (unsigned int i = 0; i < num_sessions; i++) {
    ssh_session *s = sessions[i];
    if (busy_of(s) != 0) continue;
    bool waiting = false;
    for (unsigned int j = 0; j < s->num_ptys && !waiting; j++) {
      // An ended channel counts as waiting, so that a read gets to see the end and handle it.
      waiting = libssh2_poll_channel_read(s->pty_channels[j], 0) ||
                libssh2_channel_eof(s->pty_channels[j]);
    }
    for (unsigned int j = 0; j < s->num_x11 && !waiting; j++) {
      waiting = libssh2_poll_channel_read(s->x11_channels[j], 0);
    }
    if (waiting) {
      FD_SET(s->sock, fds);
      count++;
    }
  }
  return count;
}

VT_SSH_EXPORT void vt_pty_ssh_set_keepalive_interval(unsigned int interval_sec) {
  keepalive_msec = keepalive_countdown = interval_sec * 1000;
}

// The host calls this with the time passed since the last call. At an interval of 60 seconds and
// 100 ms per call, the 600th call finds 100 left, which is not more than 100, and sends.
VT_SSH_EXPORT int vt_pty_ssh_keepalive(unsigned int spent_msec) {
  if (keepalive_countdown > spent_msec) {
    keepalive_countdown -= spent_msec;
  } else {
    for (unsigned int i = 0; i < num_sessions; i++) {
      // A transfer thread owns a busy session's connection.
      if (busy_of(sessions[i]) != 0) continue;
      int next = 0;
      libssh2_keepalive_send(sessions[i]->obj, &next);
    }
    keepalive_countdown = keepalive_msec;
  }
  return 1;
}

}  // extern "C"

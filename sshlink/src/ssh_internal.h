// The records behind sshlink's terminals: the SSH record that extends
// vt_pty, the shared session, and the helpers the source files share.
#ifndef SSHLINK_SSH_INTERNAL_H
#define SSHLINK_SSH_INTERNAL_H

#include <libssh2.h>
#include <sshlink/vt_pty_ssh.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sshlink {

struct loopback;
struct scp_job;

// Everything needed to open the terminal again on a new connection; one heap
// block holding the copies.
struct reconnect_info {
  char *pass;
  char *pubkey;
  char *privkey;
  char *cmd_path;
  char **argv;
  char **env;
  unsigned int cols, rows, width_pix, height_pix;
  size_t block_size;  // bytes of the whole block, for clearing it
};

}  // namespace sshlink

// One SSH connection, shared by every terminal to its host, port and user.
struct ssh_session {
  char *host;
  char *port;
  char *user;
  sshlink::reconnect_info *stored;
  LIBSSH2_SESSION *obj;
  int sock;
  int use_x11;
  int busy;  // 0 idle, 1 owned by a loopback or transfer, -1 interrupted
  LIBSSH2_CHANNEL **pty_channels;
  unsigned int num_ptys;
  int *x11_fds;
  LIBSSH2_CHANNEL **x11_channels;
  unsigned int num_x11;
  // Terminal records on this session, ended ones included: the session
  // lives until the last of them is closed.
  unsigned int num_records;
  unsigned long serial;  // creation order, for the newest-first search
};

namespace sshlink {

// The record an SSH terminal fills: the host's fields, then sshlink's.
struct vt_pty_ssh {
  vt_pty_t pty;
  loopback *lo;
  char *cmd_line;
  ssh_session *session;
  LIBSSH2_CHANNEL *channel;
  unsigned char *pending_output;
  size_t pending_len;
  int awaiting_key;
};

// The host's fields come first, in the order the host relies on.
static_assert(offsetof(vt_pty_t, slave) > offsetof(vt_pty_t, master));
static_assert(offsetof(vt_pty_t, host_block) > offsetof(vt_pty_t, child_pid));
static_assert(offsetof(vt_pty_t, final) > offsetof(vt_pty_t, host_data1));
static_assert(offsetof(vt_pty_t, read) > offsetof(vt_pty_t, write));
static_assert(offsetof(vt_pty_t, helper_pid) > offsetof(vt_pty_t, host_data2));
static_assert(offsetof(vt_pty_ssh, pty) == 0 && offsetof(vt_pty_ssh, lo) >= sizeof(vt_pty_t));

// Loopback state: the fields it replaced, and its references. A transfer
// thread writes through write_fd under mutex; the pipe reaching its end
// tells the host's thread that the transfer is over.
struct loopback {
  int saved_master;
  int saved_slave;
  ssize_t (*saved_write)(vt_pty_t *, const unsigned char *, size_t);
  ssize_t (*saved_read)(vt_pty_t *, unsigned char *, size_t);
  unsigned int ref_count;
  unsigned int host_refs;  // references taken through vt_pty_set_use_loopback
  bool owns_busy;          // holds the session busy (not for the exit prompt)
  scp_job *job;            // transfer showing its progress here, or null
};

inline int busy_of(const ssh_session *s) { return __atomic_load_n(&s->busy, __ATOMIC_ACQUIRE); }
inline void set_busy(ssh_session *s, int v) { __atomic_store_n(&s->busy, v, __ATOMIC_RELEASE); }

// Milliseconds every wait for the server gives up after.
constexpr int kTimeoutMs = 30000;

// Waits (at most ms) for the socket in the direction libssh2 is blocked on.
void wait_socket(ssh_session *s, int ms);

// Runs f until it stops answering LIBSSH2_ERROR_EAGAIN, waiting on the
// socket in between; LIBSSH2_ERROR_TIMEOUT after kTimeoutMs.
template <class F>
auto retry(ssh_session *s, F f) -> decltype(f());
// Same for calls answering a pointer and leaving EAGAIN as the last error.
template <class F>
auto retry_ptr(ssh_session *s, F f) -> decltype(f());

int64_t now_ms();

template <class F>
auto retry(ssh_session *s, F f) -> decltype(f()) {
  int64_t deadline = now_ms() + kTimeoutMs;
  for (;;) {
    auto r = f();
    if (r != LIBSSH2_ERROR_EAGAIN) return r;
    if (now_ms() > deadline) return LIBSSH2_ERROR_TIMEOUT;
    wait_socket(s, 100);
  }
}

template <class F>
auto retry_ptr(ssh_session *s, F f) -> decltype(f()) {
  int64_t deadline = now_ms() + kTimeoutMs;
  for (;;) {
    auto r = f();
    if (r || libssh2_session_last_errno(s->obj) != LIBSSH2_ERROR_EAGAIN) return r;
    if (now_ms() > deadline) return r;
    wait_socket(s, 100);
  }
}

// Session list and set-up (session.cc).
extern ssh_session **sessions;
extern unsigned int num_sessions;
extern int agent_forwarding_pending;
ssh_session *session_get(const char *host, const char *port, const char *user, const char *pass,
                         const char *pubkey, const char *privkey);
void session_teardown(ssh_session *s);
void crypto_locks_remove();
ssh_session *session_of(LIBSSH2_SESSION *obj);

// Terminal channels (pty.cc).
bool channel_open(vt_pty_ssh *pty, const char *cmd_path, char **argv, char **env, unsigned int cols,
                  unsigned int rows, unsigned int width_pix, unsigned int height_pix);
int ssh_final(vt_pty_t *pty);
bool loopback_on(vt_pty_ssh *pty, bool owns_busy);
void loopback_off_ref(vt_pty_ssh *pty);
bool remove_pty_channel(ssh_session *s, LIBSSH2_CHANNEL *ch);

// Reconnection (reconnect.cc).
void reconnect_store(ssh_session *s, const char *pass, const char *pubkey, const char *privkey,
                     const char *cmd_path, char **argv, char **env, unsigned int cols,
                     unsigned int rows, unsigned int width_pix, unsigned int height_pix);
void reconnect_free(reconnect_info *info);
bool reconnect(vt_pty_ssh *pty);
extern int auto_reconnect;

// X11 and agent forwarding (x11.cc).
extern int default_use_x11;
bool x11_request(ssh_session *s, LIBSSH2_CHANNEL *ch);
void x11_close_all(ssh_session *s);
void agent_forward(ssh_session *s, LIBSSH2_CHANNEL *ch);
void x11_open_callback(LIBSSH2_SESSION *obj, LIBSSH2_CHANNEL *ch, const char *shost, int sport,
                       void **abstract);

// Keep-alive (pty.cc).
extern unsigned int keepalive_msec;

// Transfers (scp.cc): the host's side of a finished transfer.
void scp_finish(vt_pty_ssh *pty, loopback *lo);
void scp_stop(vt_pty_ssh *pty, loopback *lo);
// Bytes the host writes while a transfer shows its progress.
ssize_t scp_echo(vt_pty_ssh *pty, const unsigned char *buf, size_t len);

// Clears a secret before its memory is released.
void wipe(void *p, size_t n);

}  // namespace sshlink

#endif

/* Remote terminals over SSH: the functions of the sshlink plug-in. Terminals
 * to the same host, port and user share one connection (session). */
#ifndef SSHLINK_VT_PTY_SSH_H
#define SSHLINK_VT_PTY_SSH_H

#include <sys/select.h>
#include <sshlink/vt_pty.h>

#if defined(_WIN32)
#define VT_SSH_EXPORT __declspec(dllexport)
#else
#define VT_SSH_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ssh_session ssh_session_t;

/* A new terminal running cmd_path (null: the login shell) on the host named
 * by uri ([ssh://][user@]host[:port]...), or null. pass is the password and
 * the key passphrase ("" for none, never null); the key paths may be null
 * for the defaults in ~/.ssh. Sizes are cells and pixels. */
VT_SSH_EXPORT vt_pty_t *vt_pty_ssh_new(const char *cmd_path, char **cmd_argv, char **env,
                                       const char *uri, const char *pass, const char *pubkey,
                                       const char *privkey, unsigned int cols, unsigned int rows,
                                       unsigned int width_pix, unsigned int height_pix);

/* Why the last vt_pty_ssh_new of this process opened no connection: the
 * host could not be reached or the handshake failed, its key was refused,
 * or no way of logging in was accepted (a host may then ask for a password
 * and try again). VT_SSH_FAIL_NONE after a success or another failure. */
enum {
  VT_SSH_FAIL_NONE = 0,
  VT_SSH_FAIL_CONNECT = 1,
  VT_SSH_FAIL_HOST_KEY = 2,
  VT_SSH_FAIL_AUTH = 3
};
VT_SSH_EXPORT int vt_pty_ssh_last_failure(void);

/* The newest live session to host, port (null: any) and user (null: $USER,
 * else $USERNAME), or null. */
VT_SSH_EXPORT ssh_session_t *vt_search_ssh_session(const char *host, const char *port,
                                                   const char *user);

/* Feeds the terminal its own output through a pipe (on) or ends that (off). */
VT_SSH_EXPORT int vt_pty_set_use_loopback(vt_pty_t *pty, int use);

/* Number of sessions holding data inside the SSH library; their sockets are
 * set in fds (which is cleared first). */
VT_SSH_EXPORT int vt_pty_ssh_poll(fd_set *fds);

/* Comma-separated cipher names for sessions created afterwards; the string
 * is referenced, not copied. */
VT_SSH_EXPORT void vt_pty_ssh_set_cipher_list(const char *list);

/* Starts copying src to dst in a thread, showing progress on the terminal.
 * remote_to_local non-zero: download. 1 when the transfer started. */
VT_SSH_EXPORT int vt_pty_ssh_scp_intern(vt_pty_t *pty, int remote_to_local, char *dst_path,
                                        char *src_path);

/* Number of X11 channels; *fds receives their local X sockets (valid until
 * the next call). */
VT_SSH_EXPORT unsigned int vt_pty_ssh_get_x11_fds(int **fds);
/* Relays X11 channel idx; locally_readable tells its X socket is readable. */
VT_SSH_EXPORT int vt_pty_ssh_send_recv_x11(int idx, int locally_readable);
/* On a session, or (null) the default for sessions created afterwards. */
VT_SSH_EXPORT void vt_pty_ssh_set_use_x11_forwarding(ssh_session_t *session, int use);

VT_SSH_EXPORT void vt_pty_ssh_set_keepalive_interval(unsigned int interval_sec);
/* Called with the milliseconds since the last call; returns 1. */
VT_SSH_EXPORT int vt_pty_ssh_keepalive(unsigned int spent_msec);
/* For terminals created afterwards. */
VT_SSH_EXPORT void vt_pty_ssh_set_use_auto_reconnect(int use);

#ifdef __cplusplus
}
#endif

#endif

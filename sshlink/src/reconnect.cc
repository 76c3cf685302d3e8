// Automatic reconnection: the parameters kept per session and opening a
// broken terminal again on a new connection.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ssh_internal.h"

namespace sshlink {

// Looked at when a terminal is opened, not when one breaks: sessions opened while it is 0 have
// nothing stored, and clearing it later leaves stored parameters in use.
int auto_reconnect = 0;

namespace {

size_t str_size(const char *s) { return s ? strlen(s) + 1 : 0; }

size_t vec_count(char **v) {
  size_t n = 0;
  while (v && v[n]) n++;
  return n;
}

// Copies s to at and moves at past its zero byte. A null string stays null and takes no room,
// which matches str_size.
char *put_str(char *&at, const char *s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  memcpy(at, s, n);
  char *copy = at;
  at += n;
  return copy;
}

}  // namespace

// Keeps the first terminal's parameters for the session; later calls and local hosts are ignored.
// One block holds the struct, the two pointer arrays and then the strings, so one wipe and one
// free cover everything.
void reconnect_store(ssh_session *s, const char *pass, const char *pubkey, const char *privkey,
                     const char *cmd_path, char **argv, char **env, unsigned int cols,
                     unsigned int rows, unsigned int width_pix, unsigned int height_pix) {
  if (!auto_reconnect || s->stored || strcmp(s->host, "localhost") == 0 ||
      strcmp(s->host, "127.0.0.1") == 0) {
    return;
  }
  size_t argc = vec_count(argv), envc = vec_count(env);
  // Each array has one slot more for its closing null, which calloc supplies. For argv {"ls",
  // "-l"} that is 3 pointers and 3 + 3 bytes of text.
  size_t size = sizeof(reconnect_info) +
                sizeof(char *) * ((argv ? argc + 1 : 0) + (env ? envc + 1 : 0)) + str_size(pass) +
                str_size(pubkey) + str_size(privkey) + str_size(cmd_path);
  for (size_t i = 0; i < argc; i++) size += strlen(argv[i]) + 1;
  for (size_t i = 0; i < envc; i++) size += strlen(env[i]) + 1;
  auto *info = static_cast<reconnect_info *>(calloc(1, size));
  if (!info) return;
  info->block_size = size;
  auto **vecs = reinterpret_cast<char **>(info + 1);
  char **next_vec = vecs;
  if (argv) {
    info->argv = next_vec;
    next_vec += argc + 1;
  }
  if (env) {
    info->env = next_vec;
    next_vec += envc + 1;
  }
  char *at = reinterpret_cast<char *>(next_vec);
  info->pass = put_str(at, pass);
  info->pubkey = put_str(at, pubkey);
  info->privkey = put_str(at, privkey);
  info->cmd_path = put_str(at, cmd_path);
  for (size_t i = 0; i < argc; i++) info->argv[i] = put_str(at, argv[i]);
  for (size_t i = 0; i < envc; i++) info->env[i] = put_str(at, env[i]);
  info->cols = cols;
  info->rows = rows;
  info->width_pix = width_pix;
  info->height_pix = height_pix;
  s->stored = info;
}

void reconnect_free(reconnect_info *info) {
  if (!info) return;
  // The block holds the password.
  wipe(info, info->block_size);
  free(info);
}

// Joins a newer session to the same server if there is one, else connects anew. The record keeps
// its address, as the host holds a pointer to it. On failure it is left as it was.
bool reconnect(vt_pty_ssh *pty) {
  ssh_session *old = pty->session;
  ssh_session *target = vt_search_ssh_session(old->host, old->port, old->user);
  reconnect_info *info;
  bool fresh = false;
  if (target && target != old) {
    if (!(info = target->stored)) return false;
  } else {
    if (!(info = old->stored)) return false;
    // The broken session must not be found while its replacement is set up.
    char *host = old->host;
    old->host = const_cast<char *>("***dummy***");
    usleep(1000);
    target = session_get(host, old->port, old->user, info->pass, info->pubkey, info->privkey);
    old->host = host;
    if (!target) return false;
    fresh = true;
  }
  vt_pty_ssh saved = *pty;
  memset(pty, 0, sizeof *pty);
  pty->session = target;
  if (!channel_open(pty, info->cmd_path, info->argv, info->env, info->cols, info->rows,
                    info->width_pix, info->height_pix)) {
    *pty = saved;
    return false;
  }
  if (fresh) {
    // The parameters move to the new session, so that it can be reopened too and the block has one
    // owner.
    target->stored = old->stored;
    old->stored = nullptr;
  }
  free(saved.pty.host_block);
  saved.pty.host_block = nullptr;
  // Releases the old channel through the copy, and the old session with its last record.
  ssh_final(&saved.pty);
  return true;
}

}  // namespace sshlink

extern "C" VT_SSH_EXPORT void vt_pty_ssh_set_use_auto_reconnect(int use) {
  sshlink::auto_reconnect = use;
}

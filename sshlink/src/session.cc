// SSH sessions: connecting, checking the host key, authenticating, and the
// process-wide list through which terminals to one host share a connection.
#include <ombu/bl_debug.h>
#include <ombu/bl_dialog.h>
#include <ombu/bl_path.h>
#include <openssl/crypto.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "known_hosts.h"
#include "ssh_internal.h"

namespace sshlink {

// Hands out SSH sessions from one process-wide array, reusing an entry whose host, port and user
// match. A new session passes through a fixed sequence in session_get: TCP connection, libssh2
// handshake, host key check, authentication, and only then entry in the array. Set-up runs
// blocking with a timeout, and a session is switched to non-blocking before it is listed. The
// session count also decides when libssh2 is initialised and shut down. The array, the password
// slot and the failure code are plain globals, so calls that use them must not overlap.
ssh_session **sessions = nullptr;
unsigned int num_sessions = 0;
// Set to 1 when a key held by the agent was accepted; key files and passwords leave it as it was.
int agent_forwarding_pending = 0;
// Null keeps libssh2's own cipher preferences.
const char *cipher_list = nullptr;

namespace {

unsigned long next_serial = 0;
// The password the keyboard-interactive answer gives, once.
const char *kbd_pass = nullptr;

// libcrypto's lock callbacks, installed while a connection is set up. With
// OpenSSL 3 the interface is kept but libcrypto locks for itself.
pthread_mutex_t *crypto_mutexes = nullptr;

// The mode bits say whether to take or release mutex n. Where OpenSSL's setter is a macro that
// drops its argument, nothing refers to this function, hence maybe_unused.
[[maybe_unused]] void crypto_lock(int mode, int n, const char *, int) {
  if (mode & CRYPTO_LOCK) {
    pthread_mutex_lock(&crypto_mutexes[n]);
  } else {
    pthread_mutex_unlock(&crypto_mutexes[n]);
  }
}

void crypto_locks_install() {
  // Locks already in place are kept, since another thread may be holding one of them.
  if (crypto_mutexes) return;
  int n = CRYPTO_num_locks();
  crypto_mutexes =
      static_cast<pthread_mutex_t *>(calloc(static_cast<size_t>(n), sizeof(pthread_mutex_t)));
  if (!crypto_mutexes) return;
  for (int i = 0; i < n; i++) {
    crypto_mutexes[i] = PTHREAD_MUTEX_INITIALIZER;
  }
  // Registered last, so libcrypto can't call in before every mutex is initialised.
  CRYPTO_set_locking_callback(crypto_lock);
}

// Zeroes errno first, for failures that don't come from a system call, so a stale value can't pass
// for the cause. connect_to does the opposite and puts the real cause in errno before its final
// message.
void clear_errno_print(const char *fmt, const char *a, const char *b = "", const char *c = "") {
  errno = 0;
  bl_error_printf(fmt, a, b, c);
}

// The text belongs to the libssh2 session (the last argument asks for no copy), so it must be used
// before the session is freed.
const char *last_error(LIBSSH2_SESSION *obj) {
  char *msg = nullptr;
  libssh2_session_last_error(obj, &msg, nullptr, 0);
  return msg && *msg ? msg : "unknown error";
}

// A connected TCP socket (blocking, close-on-exec) or -1, giving up after
// kTimeoutMs in all.
int connect_to(const char *host, const char *port) {
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  struct addrinfo *res = nullptr;
  int gai = getaddrinfo(host, port, &hints, &res);
  if (gai != 0) {
    errno = 0;
    bl_error_printf("SSH: Could not resolve %s port %s: %s.\n", host, port, gai_strerror(gai));
    return -1;
  }
  // One deadline covers all addresses, counted from after name resolution. If the first address
  // uses up the 30000 ms, a second one is polled with 0 and succeeds only if it connects at once.
  int64_t deadline = now_ms() + kTimeoutMs;
  int sock = -1, err = 0;
  for (struct addrinfo *ai = res; ai && sock < 0; ai = ai->ai_next) {
    // Non-blocking, so that connect returns immediately and poll can bound the wait.
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    int rc = connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      struct pollfd p = {fd, POLLOUT, 0};
      int left = static_cast<int>(deadline - now_ms());
      int pr;
      do {
        pr = poll(&p, 1, left > 0 ? left : 0);
      } while (pr < 0 && errno == EINTR);
      if (pr == 1) {
        // A writable socket only means that the attempt has ended; SO_ERROR tells whether it
        // connected or why it failed.
        socklen_t len = sizeof err;
        err = 0;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        rc = err ? -1 : 0;
      } else {
        err = pr == 0 ? ETIMEDOUT : errno;
      }
    } else if (rc != 0) {
      err = errno;
    }
    if (rc == 0) {
      // The caller is promised a blocking socket, so the flag needed for the timed connect is
      // taken off again.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      sock = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(res);
  if (sock < 0) {
    // The cause reported is that of the last address that failed; close and freeaddrinfo may have
    // changed errno since.
    errno = err;
    bl_error_printf("SSH: Could not connect to %s port %s.\n", host, port);
  }
  return sock;
}

// Each of the 20 bytes takes three characters, "xx:", so the last one starts at 57 and its
// terminator lands at 60, which is why 61 bytes are needed. The colon left at 59 is then cut off.
// Without a hash the text is empty.
void fingerprint_text(LIBSSH2_SESSION *obj, char *out /* 61 bytes */) {
  const char *hash = libssh2_hostkey_hash(obj, LIBSSH2_HOSTKEY_HASH_SHA1);
  out[0] = '\0';
  if (!hash) return;
  for (int i = 0; i < 20; i++) {
    snprintf(out + i * 3, 4, "%02x:", static_cast<unsigned char>(hash[i]));
  }
  out[59] = '\0';
}

// Asks whether to trust the key of a host that is not known; 1 is yes.
bool ask_unknown_host(LIBSSH2_SESSION *obj, const char *host) {
  char fp[61];
  fingerprint_text(obj, fp);
  // The fixed wording, a 59-character fingerprint and the terminator come to 91 bytes, so 100
  // beyond the host name is enough.
  size_t len = strlen(host) + 100;
  char *question = static_cast<char *>(malloc(len));
  if (!question) return false;
  snprintf(question, len, "Connecting to unknown host: %s (%s)", host, fp);
  bool yes = bl_dialog(0, question) == 1;
  free(question);
  return yes;
}

bool verify_host_key(ssh_session *s, const char *host, const char *port) {
  size_t key_len = 0;
  int type = 0;
  const char *key = libssh2_session_hostkey(s->obj, &key_len, &type);
  const char *home = bl_get_home_dir();
  // With no key to compare or no home directory to look in, the user decides, and nothing is
  // recorded.
  if (!key || !home) {
    return ask_unknown_host(s->obj, host);
  }
  size_t plen = strlen(home) + sizeof("/.ssh/known_hosts");
  char *path = static_cast<char *>(malloc(plen));
  if (!path) return false;
  snprintf(path, plen, "%s/.ssh/known_hosts", home);

  int key_bit = known_host_key_bit(type);
  int port_num = atoi(port);
  size_t text_len = 0;
  char *text = read_whole_file(path, &text_len);
  // A file that can't be read is checked as empty text, as on a first connection when none exists
  // yet.
  known_host_result res = known_hosts_check(s->obj, text ? text : "", text ? text_len : 0, host,
                                            port_num, key, key_len, key_bit);
  free(text);

  bool ok = false;
  // Tested before the match, so a revoked line wins over any other line that accepts the same key.
  if (res.revoked_line) {
    // A key its owner marked revoked is never taken, not even when asked.
    char fp[61];
    fingerprint_text(s->obj, fp);
    errno = 0;
    bl_error_printf(
        "SSH: The host key of %s (SHA1 %s) is marked revoked on line %u of %s. "
        "Refused.\n",
        host, fp, res.revoked_line, path);
  } else if (res.check == LIBSSH2_KNOWNHOST_CHECK_MATCH) {
    ok = true;
  } else if (res.check == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) {
    // A changed key is refused outright: there is no question to click past.
    char fp[61];
    fingerprint_text(s->obj, fp);
    char line[16];
    snprintf(line, sizeof line, "%u", res.line);
    clear_errno_print(
        "SSH: The host key of %s has changed (SHA1 %s): the connection may be "
        "intercepted. Refused.\n",
        host, fp);
    clear_errno_print(
        "SSH: The known key is on line %s of %s; remove that line only if the "
        "new key is expected.\n",
        res.line ? line : "?", path);
  } else if (ask_unknown_host(s->obj, host)) {
    // Acceptance is settled before the key is written: if the entry can't be built or appended,
    // the user gets a message and the connection still goes on.
    ok = true;
    // Port 22 under the plain name, others as "[host]:port", which is how
    // other clients write and read them.
    size_t nlen = strlen(host) + strlen(port) + 4;
    // The 4 extra bytes are the two brackets, the colon and the terminator: "example" with port
    // "2222" needs 7 + 4 + 4 = 15.
    char *name = static_cast<char *>(malloc(nlen));
    char *entry = nullptr;
    if (name) {
      if (port_num == 22) {
        snprintf(name, nlen, "%s", host);
      } else {
        snprintf(name, nlen, "[%s]:%s", host, port);
      }
      entry = known_hosts_line(s->obj, name, key, key_len, key_bit);
    }
    if (entry && known_hosts_append(path, entry)) {
      bl_msg_printf("Add to %s and continue connecting.\n", path);
    } else {
      bl_error_printf("SSH: Could not add the host key to %s.\n", path);
    }
    free(entry);
    free(name);
  }
  free(path);
  return ok;
}

// Answers only a request with exactly one prompt. Clearing kbd_pass makes a repeated prompt go
// unanswered instead of sending the same password again. The copy is made with strdup because
// libssh2 frees the response, here with its default allocator.
void kbd_answer(const char *, int, const char *, int, int num_prompts,
                const LIBSSH2_USERAUTH_KBDINT_PROMPT *, LIBSSH2_USERAUTH_KBDINT_RESPONSE *responses,
                void **) {
  if (num_prompts == 1 && kbd_pass) {
    responses[0].text = strdup(kbd_pass);
    responses[0].length = responses[0].text ? static_cast<unsigned int>(strlen(kbd_pass)) : 0;
    kbd_pass = nullptr;
  }
}

bool try_agent(ssh_session *s, const char *user) {
  LIBSSH2_AGENT *agent = libssh2_agent_init(s->obj);
  if (!agent) return false;
  bool ok = false;
  if (libssh2_agent_connect(agent) == 0) {
    if (libssh2_agent_list_identities(agent) == 0) {
      struct libssh2_agent_publickey *id = nullptr, *prev = nullptr;
      // Passing the previous identity steps through the agent's list; a nonzero result means the
      // end or an error, and both stop the loop.
      while (!ok && libssh2_agent_get_identity(agent, &id, prev) == 0) {
        ok = libssh2_agent_userauth(agent, user, id) == 0;
        prev = id;
      }
    }
    libssh2_agent_disconnect(agent);
  }
  libssh2_agent_free(agent);
  return ok;
}

bool try_key(ssh_session *s, const char *user, const char *pub, const char *priv,
             const char *pass) {
  int rc = libssh2_userauth_publickey_fromfile_ex(
      s->obj, user, static_cast<unsigned int>(strlen(user)), pub, priv, pass);
  // A plain rejection by the server stays silent, because other keys or methods may still follow.
  // Only problems with using the key itself are reported.
  if (rc != 0 && rc != LIBSSH2_ERROR_AUTHENTICATION_FAILED &&
      rc != LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED) {
    clear_errno_print("SSH: Could not use the key %s (%s).\n", priv, last_error(s->obj));
  } else if (rc == LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED) {
    clear_errno_print("SSH: Could not sign with the key %s (wrong passphrase?).\n", priv);
  }
  return rc == 0;
}

// Key files: the given ones, or id_rsa, id_ed25519 and id_ecdsa in ~/.ssh.
// Without a home directory no file is tried: the machine's host keys are
// never a user's identity.
bool try_key_files(ssh_session *s, const char *user, const char *pass, const char *pubkey,
                   const char *privkey) {
  // A key named by the caller is the only one tried; the default names are not a fallback for it.
  if (privkey) return try_key(s, user, pubkey, privkey, pass);
  const char *home = bl_get_home_dir();
  if (!home) return false;
  static const char *const names[] = {"id_rsa", "id_ed25519", "id_ecdsa"};
  for (const char *name : names) {
    size_t len = strlen(home) + strlen(name) + 16;
    char *priv = static_cast<char *>(malloc(len));
    char *pub = static_cast<char *>(malloc(len));
    bool ok = false;
    if (priv && pub) {
      snprintf(priv, len, "%s/.ssh/%s", home, name);
      snprintf(pub, len, "%s/.ssh/%s.pub", home, name);
      if (access(priv, R_OK) == 0) {
        // A caller's public key is paired with every default private key. Otherwise the matching
        // .pub file is used if readable, and null leaves libssh2 to work from the private file.
        const char *use_pub = pubkey ? pubkey : (access(pub, R_OK) == 0 ? pub : nullptr);
        ok = try_key(s, user, use_pub, priv, pass);
      }
    }
    free(priv);
    free(pub);
    if (ok) return true;
  }
  return false;
}

// Tries the agent, key files, keyboard-interactive and password in that order, skipping what the
// server doesn't list, and stops at the first success. pass must not be null; it serves as key
// passphrase and as password.
bool authenticate(ssh_session *s, const char *host, const char *user, const char *pass,
                  const char *pubkey, const char *privkey) {
  const char *list = libssh2_userauth_list(s->obj, user, static_cast<unsigned int>(strlen(user)));
  if (!list) {
    clear_errno_print("SSH: %s lists no authentication method for %s.\n", host, user);
    return false;
  }
  if (strstr(list, "publickey")) {
    // A non-empty pass skips the agent, so what the caller supplied is used first.
    if (!*pass && try_agent(s, user)) {
      agent_forwarding_pending = 1;
      bl_msg_printf("Authentication by public key succeeded.\n");
      return true;
    }
    if (try_key_files(s, user, pass, pubkey, privkey)) {
      bl_msg_printf("Authentication by public key succeeded.\n");
      return true;
    }
  }
  if (strstr(list, "keyboard-interactive")) {
    // The callback has no parameter for the password, so it is lent through this global for the
    // length of the call. Clearing it afterwards leaves no pointer to the caller's string.
    kbd_pass = pass;
    int rc = libssh2_userauth_keyboard_interactive_ex(
        s->obj, user, static_cast<unsigned int>(strlen(user)), kbd_answer);
    kbd_pass = nullptr;
    if (rc == 0) {
      bl_msg_printf("Authentication by keyboard-interactive succeeded.\n");
      return true;
    }
  }
  if (strstr(list, "password")) {
    if (libssh2_userauth_password_ex(s->obj, user, static_cast<unsigned int>(strlen(user)), pass,
                                     static_cast<unsigned int>(strlen(pass)), nullptr) == 0) {
      return true;
    }
    bl_msg_printf("Authentication by password failed.\n");
  }
  clear_errno_print("SSH: Authentication of %s at %s failed.\n", user, host);
  return false;
}

// Listed sessions are non-blocking, so blocking is restored to let the goodbye message go out,
// with the timeout bounding the wait. The socket must still be open here; callers close it
// afterwards.
void disconnect_and_free(LIBSSH2_SESSION *obj) {
  libssh2_session_set_blocking(obj, 1);
  libssh2_session_set_timeout(obj, kTimeoutMs);
  libssh2_session_disconnect_ex(obj, SSH_DISCONNECT_BY_APPLICATION,
                                "Normal shutdown, Thank you for playing", "");
  libssh2_session_free(obj);
}

}  // namespace

// The callback is withdrawn before the mutexes are destroyed, so libcrypto can't lock a dead one.
// A second call does nothing.
void crypto_locks_remove() {
  if (!crypto_mutexes) return;
  CRYPTO_set_locking_callback(nullptr);
  for (int i = 0; i < CRYPTO_num_locks(); i++) {
    pthread_mutex_destroy(&crypto_mutexes[i]);
  }
  free(crypto_mutexes);
  crypto_mutexes = nullptr;
}

// The monotonic clock keeps deadlines unaffected by changes to the system time. 5 s and 250000000
// ns give 5250.
int64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void wait_socket(ssh_session *s, int ms) {
  int dir = libssh2_session_block_directions(s->obj);
  struct pollfd p = {s->sock, 0, 0};
  if (dir & LIBSSH2_SESSION_BLOCK_INBOUND) p.events |= POLLIN;
  if (dir & LIBSSH2_SESSION_BLOCK_OUTBOUND) p.events |= POLLOUT;
  // When libssh2 isn't blocked in either direction there is no event to wait for, so the pause is
  // cut to 1 ms: a request for 100 becomes 1, and 0 stays 0.
  if (!p.events) {
    p.events = POLLIN;
    ms = ms < 1 ? ms : 1;
  }
  poll(&p, 1, ms);
}

// Uses explicit_bzero because a memset just before a free may be optimised away. Null is accepted.
void wipe(void *p, size_t n) {
  if (p) explicit_bzero(p, n);
}

// Finds listed sessions only; one still being set up gives null.
ssh_session *session_of(LIBSSH2_SESSION *obj) {
  for (unsigned int i = 0; i < num_sessions; i++) {
    if (sessions[i]->obj == obj) return sessions[i];
  }
  return nullptr;
}

// Why the last new connection was not made (VT_SSH_FAIL_*).
int last_failure = VT_SSH_FAIL_NONE;

// For a new connection host, port, user and pass must all be non-null. last_failure is set ahead
// of each stage, so a jump to fail leaves the stage that was reached.
ssh_session *session_get(const char *host, const char *port, const char *user, const char *pass,
                         const char *pubkey, const char *privkey) {
  last_failure = VT_SSH_FAIL_NONE;
  // Sharing a session skips authentication, so the password and keys passed in are not looked at.
  if (ssh_session *found = vt_search_ssh_session(host, port, user)) return found;

  auto *s = static_cast<ssh_session *>(calloc(1, sizeof(ssh_session)));
  if (!s) return nullptr;
  s->sock = -1;
  crypto_locks_install();
  // Only the first session initialises libssh2, matching the libssh2_exit calls made when the
  // count is zero.
  if (num_sessions == 0 && libssh2_init(0) != 0) {
    errno = 0;
    bl_error_printf("SSH: Could not initialise the SSH library.\n");
    crypto_locks_remove();
    free(s);
    return nullptr;
  }
  // Declared before the first goto, because C++ forbids jumping over an initialisation.
  ssh_session **grown = nullptr;
  last_failure = VT_SSH_FAIL_CONNECT;
  if ((s->sock = connect_to(host, port)) < 0) goto fail;
  if (!(s->obj = libssh2_session_init())) goto fail;
  libssh2_session_set_blocking(s->obj, 1);
  libssh2_session_set_timeout(s->obj, kTimeoutMs);
  // Preferences for both directions, and the compression flag below, must be set before the
  // handshake negotiates them.
  if (cipher_list &&
      (libssh2_session_method_pref(s->obj, LIBSSH2_METHOD_CRYPT_CS, cipher_list) != 0 ||
       libssh2_session_method_pref(s->obj, LIBSSH2_METHOD_CRYPT_SC, cipher_list) != 0)) {
    clear_errno_print("SSH: No cipher of \"%s\" is supported.\n", cipher_list);
    goto fail;
  }
  libssh2_session_callback_set(s->obj, LIBSSH2_CALLBACK_X11,
                               reinterpret_cast<void *>(x11_open_callback));
  libssh2_session_flag(s->obj, LIBSSH2_FLAG_COMPRESS, 1);
  s->use_x11 = default_use_x11;
  if (libssh2_session_handshake(s->obj, s->sock) != 0) {
    clear_errno_print("SSH: Handshake with %s port %s failed: %s.\n", host, port,
                      last_error(s->obj));
    goto fail;
  }
  last_failure = VT_SSH_FAIL_HOST_KEY;
  if (!verify_host_key(s, host, port)) goto fail;
  last_failure = VT_SSH_FAIL_AUTH;
  if (!authenticate(s, host, user, pass, pubkey, privkey)) goto fail;
  last_failure = VT_SSH_FAIL_NONE;

  // From here on libssh2 calls return LIBSSH2_ERROR_EAGAIN instead of waiting, which is what retry
  // and retry_ptr handle.
  libssh2_session_set_timeout(s->obj, 0);
  libssh2_session_set_blocking(s->obj, 0);
  s->host = strdup(host);
  s->port = strdup(port);
  s->user = strdup(user);
  grown =
      static_cast<ssh_session **>(realloc(sessions, sizeof(ssh_session *) * (num_sessions + 1)));
  if (!s->host || !s->port || !s->user || !grown) {
    // A successful realloc has already released the old block, so the new pointer must be kept
    // even though this session is given up.
    if (grown) sessions = grown;
    free(s->host);
    free(s->port);
    free(s->user);
    goto fail;
  }
  sessions = grown;
  s->serial = ++next_serial;
  sessions[num_sessions++] = s;
  return s;

fail:
  // The libssh2 session goes first because its disconnect still writes to the socket.
  if (s->obj) disconnect_and_free(s->obj);
  if (s->sock >= 0) close(s->sock);
  // While other sessions are listed, the library and the array are still in use and stay.
  if (num_sessions == 0) {
    libssh2_exit();
    free(sessions);
    sessions = nullptr;
  }
  crypto_locks_remove();
  free(s);
  return nullptr;
}

// Frees s and all it owns, so no terminal record may refer to it any more.
void session_teardown(ssh_session *s) {
  for (unsigned int i = 0; i < num_sessions; i++) {
    if (sessions[i] == s) {
      // The last entry fills the gap: removing A from A, B, C leaves C, B. Array order therefore
      // says nothing about age, which is why each session carries a serial.
      sessions[i] = sessions[--num_sessions];
      break;
    }
  }
  if (num_sessions == 0) {
    free(sessions);
    sessions = nullptr;
  }
  // Set before x11_close_all so that libssh2 calls made there wait, within the timeout, instead of
  // returning unfinished.
  libssh2_session_set_blocking(s->obj, 1);
  libssh2_session_set_timeout(s->obj, kTimeoutMs);
  x11_close_all(s);
  disconnect_and_free(s->obj);
  close(s->sock);
  if (num_sessions == 0) libssh2_exit();
  reconnect_free(s->stored);
  free(s->host);
  free(s->port);
  free(s->user);
  free(s->pty_channels);
  free(s->x11_fds);
  free(s->x11_channels);
  free(s);
}

}  // namespace sshlink

using namespace sshlink;

extern "C" {

// A null user falls back to USER, then USERNAME, and a null port matches any port. Names are
// compared as text, so two names for one machine count as different hosts. Of several matches the
// highest serial wins: 7 over 3.
VT_SSH_EXPORT ssh_session_t *vt_search_ssh_session(const char *host, const char *port,
                                                   const char *user) {
  if (!user && !(user = getenv("USER")) && !(user = getenv("USERNAME"))) return nullptr;
  if (!host) return nullptr;
  ssh_session *best = nullptr;
  for (unsigned int i = 0; i < num_sessions; i++) {
    ssh_session *s = sessions[i];
    if (strcmp(s->host, host) == 0 && (!port || strcmp(s->port, port) == 0) &&
        strcmp(s->user, user) == 0 && (!best || s->serial > best->serial)) {
      best = s;
    }
  }
  return best;
}

// Describes the latest session_get call; reusing a listed session resets it to VT_SSH_FAIL_NONE.
VT_SSH_EXPORT int vt_pty_ssh_last_failure(void) { return last_failure; }

// Keeps the pointer without copying, so the string must outlive later connection attempts.
// Sessions already connected keep their cipher.
VT_SSH_EXPORT void vt_pty_ssh_set_cipher_list(const char *list) { cipher_list = list; }

}  // extern "C"

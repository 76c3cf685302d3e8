// Known-hosts look-up and update. Parsing a line is libssh2's; this file
// splits the text into lines and keeps the file whole when adding to it.
#include "known_hosts.h"

#include <ombu/bl_file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "file_replace.h"

namespace sshlink {
namespace {

// Calls f(line, len, number) for every line of text, without its "\n".
template <class F>
void for_each_line(const char *text, size_t len, F f) {
  unsigned int number = 0;
  size_t pos = 0;
  while (pos < len) {
    const char *start = text + pos;
    const void *nl = memchr(start, '\n', len - pos);
    size_t line_len = nl ? static_cast<size_t>(static_cast<const char *>(nl) - start) : len - pos;
    number++;
    if (!f(start, line_len, number)) return;
    pos += line_len + 1;
  }
}

// Adds one line to the store; false when libssh2 does not take it.
bool add_line(LIBSSH2_KNOWNHOSTS *kh, const char *line, size_t len) {
  // libssh2 reads up to a zero byte in places, so it gets a terminated copy.
  if (len == 0 || memchr(line, '\0', len)) return false;
  char *copy = strndup(line, len);
  if (!copy) return false;
  bool ok = libssh2_knownhost_readline(kh, copy, len, LIBSSH2_KNOWNHOST_FILE_OPENSSH) == 0;
  free(copy);
  return ok;
}

int check(LIBSSH2_KNOWNHOSTS *kh, const char *host, int port, const char *key, size_t key_len,
          int key_bit) {
  struct libssh2_knownhost *found = nullptr;
  return libssh2_knownhost_checkp(
      kh, host, port, key, key_len,
      LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | key_bit, &found);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The len bytes at line split at blanks into at most n fields.
size_t fields(const char *line, size_t len, std::string_view *out, size_t n) {
  size_t count = 0, pos = 0;
  while (count < n) {
    while (pos < len && is_space(line[pos])) pos++;
    if (pos == len) break;
    size_t start = pos;
    while (pos < len && !is_space(line[pos])) pos++;
    out[count++] = std::string_view(line + start, pos - start);
  }
  return count;
}

// The 1-based "@revoked" line whose key is the key, or 0. The key is
// compared in its base64 form, as libssh2 writes it.
unsigned int revoked_line(LIBSSH2_SESSION *obj, const char *text, size_t len, const char *key,
                          size_t key_len, int key_bit) {
  if (!memmem(text, len, "@revoked", 8)) return 0;
  char *own = known_hosts_line(obj, "x", key, key_len, key_bit);  // "x TYPE BASE64\n"
  if (!own) return 0;
  std::string_view own_fields[3];
  size_t n = fields(own, strlen(own), own_fields, 3);
  unsigned int found = 0;
  if (n == 3) {
    for_each_line(text, len, [&](const char *line, size_t line_len, unsigned int number) {
      std::string_view f[4];
      if (fields(line, line_len, f, 4) == 4 && f[0] == "@revoked" && f[3] == own_fields[2]) {
        found = number;
      }
      return found == 0;
    });
  }
  free(own);
  return found;
}

}  // namespace

int known_host_key_bit(int hostkey_type) {
  switch (hostkey_type) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
      return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS:
      return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
      return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
      return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
      return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
      return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default:
      return 0;
  }
}

known_host_result known_hosts_check(LIBSSH2_SESSION *obj, const char *text, size_t len,
                                    const char *host, int port, const char *key, size_t key_len,
                                    int key_bit) {
  known_host_result res{LIBSSH2_KNOWNHOST_CHECK_FAILURE, 0, 0};
  res.revoked_line = revoked_line(obj, text, len, key, key_len, key_bit);
  LIBSSH2_KNOWNHOSTS *kh = libssh2_knownhost_init(obj);
  if (!kh) return res;
  for_each_line(text, len, [&](const char *line, size_t line_len, unsigned int) {
    add_line(kh, line, line_len);
    return true;
  });
  res.check = check(kh, host, port, key, key_len, key_bit);
  libssh2_knownhost_free(kh);
  if (res.check != LIBSSH2_KNOWNHOST_CHECK_MISMATCH) return res;

  // Name the first line that holds another key for this host.
  for_each_line(text, len, [&](const char *line, size_t line_len, unsigned int number) {
    LIBSSH2_KNOWNHOSTS *one = libssh2_knownhost_init(obj);
    if (!one) return false;
    if (add_line(one, line, line_len) &&
        check(one, host, port, key, key_len, key_bit) == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) {
      res.line = number;
    }
    libssh2_knownhost_free(one);
    return res.line == 0;
  });
  return res;
}

char *known_hosts_line(LIBSSH2_SESSION *obj, const char *name, const char *key, size_t key_len,
                       int key_bit) {
  LIBSSH2_KNOWNHOSTS *kh = libssh2_knownhost_init(obj);
  if (!kh) return nullptr;
  struct libssh2_knownhost *entry = nullptr;
  char *line = nullptr;
  if (libssh2_knownhost_addc(kh, name, nullptr, key, key_len, nullptr, 0,
                             LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | key_bit,
                             &entry) == 0) {
    for (size_t cap = 4096; cap <= 65536 && !line; cap *= 4) {
      char *buf = static_cast<char *>(malloc(cap));
      size_t out = 0;
      if (!buf) break;
      int rc =
          libssh2_knownhost_writeline(kh, entry, buf, cap, &out, LIBSSH2_KNOWNHOST_FILE_OPENSSH);
      if (rc == 0 && out < cap) {
        buf[out] = '\0';
        line = buf;
      } else {
        free(buf);
        if (rc != LIBSSH2_ERROR_BUFFER_TOO_SMALL) break;
      }
    }
  }
  libssh2_knownhost_free(kh);
  return line;
}

char *read_whole_file(const char *path, size_t *len) {
  FILE *fp = fopen(path, "rb");
  if (!fp) return nullptr;
  size_t cap = 4096, used = 0;
  char *buf = static_cast<char *>(malloc(cap + 1));
  while (buf) {
    size_t n = fread(buf + used, 1, cap - used, fp);
    used += n;
    if (used < cap) break;
    char *grown = static_cast<char *>(realloc(buf, cap * 2 + 1));
    if (!grown) {
      free(buf);
      buf = nullptr;
      break;
    }
    buf = grown;
    cap *= 2;
  }
  bool bad = ferror(fp);
  fclose(fp);
  if (!buf || bad) {
    free(buf);
    return nullptr;
  }
  buf[used] = '\0';
  *len = used;
  return buf;
}

bool known_hosts_append(const char *path, const char *line) {
  char *dir_path = strdup(path);
  if (!dir_path) return false;
  bool dir_ok = bl_mkdir_for_file(dir_path, 0700);
  free(dir_path);
  if (!dir_ok) return false;

  // A symbolic link keeps pointing at the rewritten file.
  char *real = realpath(path, nullptr);
  if (!real && !(real = strdup(path))) return false;

  // Other writers wait on the lock; the inode check catches a file that was
  // replaced while this one waited.
  int lock_fd = -1;
  for (int tries = 0; tries < 10; tries++) {
    lock_fd = open(real, O_RDONLY | O_CLOEXEC);
    if (lock_fd < 0) break;  // no file yet: nothing to keep
    struct stat held, now;
    if (bl_file_lock(lock_fd) && fstat(lock_fd, &held) == 0 && stat(real, &now) == 0 &&
        held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
      break;
    }
    close(lock_fd);
    lock_fd = -1;
  }

  size_t old_len = 0;
  char *old = read_whole_file(real, &old_len);
  bool ok = false;
  if (old || errno == ENOENT) {
    struct stat st;
    char *tmp_path = nullptr;
    FILE *to = ombu::replacement_open(real, stat(real, &st) == 0 ? &st : nullptr, &tmp_path);
    if (to) {
      bool written = fwrite(old ? old : "", 1, old_len, to) == old_len;
      if (written && old_len > 0 && old[old_len - 1] != '\n') written = fputc('\n', to) != EOF;
      written = written && fputs(line, to) >= 0;
      ok = ombu::replacement_commit(to, tmp_path, real, written);
    }
  }
  free(old);
  if (lock_fd >= 0) {
    bl_file_unlock(lock_fd);
    close(lock_fd);
  }
  free(real);
  return ok;
}

}  // namespace sshlink

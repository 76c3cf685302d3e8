// Looking a server's host key up in known-hosts text, and adding an
// accepted key to the file.
#ifndef SSHLINK_KNOWN_HOSTS_H
#define SSHLINK_KNOWN_HOSTS_H

#include <libssh2.h>

#include <cstddef>

namespace sshlink {

struct known_host_result {
  int check;                  // LIBSSH2_KNOWNHOST_CHECK_*
  unsigned int line;          // 1-based line holding a different key for the host, else 0
  unsigned int revoked_line;  // 1-based "@revoked" line naming this very key, else 0
};

// The LIBSSH2_KNOWNHOST_KEY_* bit of a LIBSSH2_HOSTKEY_TYPE_* value, or 0.
int known_host_key_bit(int hostkey_type);

// Checks host:port with the key against the lines of text. Lines libssh2
// cannot read are skipped, so one odd line hides no other entry. A
// "@revoked" line with the same key (whatever its host patterns) is
// reported in revoked_line.
known_host_result known_hosts_check(LIBSSH2_SESSION *obj, const char *text, size_t len,
                                    const char *host, int port, const char *key, size_t key_len,
                                    int key_bit);

// The known-hosts line for the key under name (with its "\n"), as a heap
// string, or null.
char *known_hosts_line(LIBSSH2_SESSION *obj, const char *name, const char *key, size_t key_len,
                       int key_bit);

// Adds the line to the file through a temporary file renamed over it, so
// that the file is always whole; creates ~/.ssh when missing.
bool known_hosts_append(const char *path, const char *line);

// The whole file as a heap string (*len bytes), or null when unreadable.
char *read_whole_file(const char *path, size_t *len);

}  // namespace sshlink

#endif

// Known-hosts text of any shape through the plug-in's look-up: no crash, a
// defined result, and a named line only for a differing key that exists.
#include <libssh2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "known_hosts.h"

namespace {

// The raw ed25519 key blob the look-up compares against.
const unsigned char kKey[] = {0,   0,   0,  11, 's', 's', 'h', '-', 'e', 'd', '2', '5', '5',
                              '1', '9', 0,  0,  0,   32,  1,   2,   3,   4,   5,   6,   7,
                              8,   9,   10, 11, 12,  13,  14,  15,  16,  17,  18,  19,  20,
                              21,  22,  23, 24, 25,  26,  27,  28,  29,  30,  31,  32};

LIBSSH2_SESSION *session() {
  static LIBSSH2_SESSION *s = [] {
    libssh2_init(0);
    return libssh2_session_init();
  }();
  return s;
}

}  // namespace

// libssh2 1.10 leaves libcrypto's HMAC context of every hashed known-hosts
// entry it checks (and a small block of its own set-up) behind; that is not
// this code's to free, so the leak check leaves libcrypto's blocks out.
extern "C" const char *__lsan_default_suppressions() { return "leak:libcrypto.so\n"; }
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  for (int port : {22, 2222}) {
    sshlink::known_host_result r = sshlink::known_hosts_check(
        session(), text, size, "127.0.0.1", port, reinterpret_cast<const char *>(kKey), sizeof kKey,
        LIBSSH2_KNOWNHOST_KEY_ED25519);
    if (r.check < LIBSSH2_KNOWNHOST_CHECK_MATCH || r.check > LIBSSH2_KNOWNHOST_CHECK_FAILURE)
      abort();
    if (r.line != 0 && r.check != LIBSSH2_KNOWNHOST_CHECK_MISMATCH) abort();
    unsigned int lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    if (r.line > lines || r.revoked_line > lines) abort();
  }
  return 0;
}

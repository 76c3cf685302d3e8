// The server reply reader on arbitrary bytes through a real socket pair:
// it keeps at most its cap, takes exactly one line, and leaves the rest.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dict_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t cap = data[0] & 0x3F;  // small stores show overruns
  bool hang_up = data[0] & 0x40;
  data++;
  size--;
  if (size > 32768) size = 32768;  // what a socket pair buffers without a reader
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  if (size && write(sv[1], data, size) != static_cast<ssize_t>(size)) abort();
  if (hang_up) shutdown(sv[1], SHUT_WR);
  std::string kept;
  skk::reply_status r = skk::server_read_reply(sv[0], kept, cap, 5);
  if (kept.size() > cap) abort();
  const void *lf = memchr(data, '\n', size);
  size_t line = lf ? static_cast<size_t>(static_cast<const uint8_t *>(lf) - data) : size;
  if (lf && r != skk::reply_status::complete) abort();
  if (!lf && r == skk::reply_status::complete) abort();
  if (!lf && r != (hang_up ? skk::reply_status::closed : skk::reply_status::timed_out)) abort();
  if (memcmp(kept.data(), data, kept.size()) != 0 || kept.size() != (line < cap ? line : cap))
    abort();
  if (lf) {
    // What follows the line is still there for the next read.
    std::string rest;
    char buf[4096];
    if (hang_up) {
      for (ssize_t n; (n = read(sv[0], buf, sizeof(buf))) > 0;)
        rest.append(buf, static_cast<size_t>(n));
    } else {
      for (ssize_t n; (n = recv(sv[0], buf, sizeof(buf), MSG_DONTWAIT)) > 0;)
        rest.append(buf, static_cast<size_t>(n));
    }
    if (rest != std::string(reinterpret_cast<const char *>(data) + line + 1, size - line - 1))
      abort();
  }
  close(sv[0]);
  close(sv[1]);
  return 0;
}

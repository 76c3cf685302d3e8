// SKK server connections: bounded connect, requests and reply lines.
#include "dict_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skk {
namespace {

// Talks to a dictionary server over a stream socket, whose descriptor the caller owns once it is
// connected. Transfers never block inside send or recv; when nothing can move, the code either
// polls against a deadline or, in the probe, sleeps briefly between tries. Deadlines are absolute
// times on the monotonic clock, so repeated waits share one budget and clock changes do not
// stretch it. Replies carry no link to their requests here, so leftovers must be drained before a
// new request is sent.
long long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for `events` until the deadline; true when they are ready.
bool wait_for(int fd, short events, long long deadline) {
  for (;;) {
    long long left = deadline - now_ms();
    // A negative timeout would make poll wait forever; zero still checks once, so a socket that is
    // already ready counts even after the deadline.
    if (left < 0) left = 0;
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    if (r == 0) return false;
    // After a signal the loop computes the remaining time again instead of restarting the full
    // wait.
    if (errno != EINTR) return false;
  }
}

int connect_one(const struct addrinfo *ai, long long deadline) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
    int err = 0;
    socklen_t len = sizeof(err);
    // A non-blocking connect reports EINPROGRESS and finishes later. Writability only says that it
    // has ended, so SO_ERROR tells success from failure.
    if (errno != EINPROGRESS || !wait_for(fd, POLLOUT, deadline) ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

}  // namespace

int server_connect(const char *host, const char *port, int timeout_ms) {
  struct addrinfo hints;
  memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo *res = nullptr;
  if (getaddrinfo(host, port, &hints, &res) != 0) {
    return -1;
  }
  long long deadline = now_ms() + timeout_ms;
  int fd = -1;
  // "localhost" may name ::1 first while the server listens on IPv4 only.
  for (const struct addrinfo *ai = res; ai && fd < 0 && now_ms() <= deadline; ai = ai->ai_next) {
    fd = connect_one(ai, deadline);
  }
  freeaddrinfo(res);
  return fd;
}

bool server_send(int fd, const char *data, size_t len, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  while (len > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process. A short send just advances data and loops.
    ssize_t n = send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      len -= static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

reply_status server_read_reply(int fd, std::string &kept, size_t cap, int timeout_ms) {
  kept.clear();
  long long deadline = now_ms() + timeout_ms;
  char buf[4096];
  for (;;) {
    // Replies are read only up to their LF, so what follows stays for the
    // next read; MSG_PEEK finds the LF first.
    ssize_t n = recv(fd, buf, sizeof(buf), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return reply_status::closed;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return reply_status::closed;
      if (!wait_for(fd, POLLIN, deadline)) return reply_status::timed_out;
      continue;
    }
    const char *lf = static_cast<const char *>(memchr(buf, '\n', static_cast<size_t>(n)));
    // Takes the LF too when there is one: with "ab\ncd" peeked, take is 3, body is 2 and "cd"
    // stays queued.
    size_t take = lf ? static_cast<size_t>(lf - buf) + 1 : static_cast<size_t>(n);
    ssize_t got = recv(fd, buf, take, MSG_DONTWAIT);
    // The peeked bytes are still queued, so a different count is treated as a broken connection.
    // This assumes no other reader on the socket.
    if (got != static_cast<ssize_t>(take)) return reply_status::closed;
    size_t body = lf ? take - 1 : take;
    // Bytes past cap are consumed but not stored, keeping the stream aligned on lines. With cap 5
    // and 3 bytes kept, a body of 4 adds 2.
    if (kept.size() < cap) {
      kept.append(buf, body < cap - kept.size() ? body : cap - kept.size());
    }
    if (lf) return reply_status::complete;
  }
}

bool server_drain(int fd) {
  char buf[4096];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // An empty queue on an open connection is the successful end; other errors count as closed.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

bool server_probe_completion(int fd) {
  if (!server_send(fd, "4ab \n", 5, 100)) return false;
  size_t bytes = 0;
  // Ten empty reads with 1 ms sleeps between them allow roughly 9 ms for the answer. The byte
  // limit ends a stream that never sends an LF.
  for (int tries = 0; tries < 10;) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
    if (n == 1) {
      if (c == '\n') return true;
      if (++bytes > 65536) return false;
      continue;  // data is flowing: only empty reads count as tries
    }
    tries++;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    if (tries < 10) usleep(1000);
  }
  return false;
}

}  // namespace skk

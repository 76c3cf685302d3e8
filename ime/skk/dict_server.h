// The client side of the SKK dictionary server protocol over TCP, with every
// wait bounded so that a silent server never freezes typing.
#ifndef QUILLON_SKK_DICT_SERVER_H
#define QUILLON_SKK_DICT_SERVER_H

#include <cstddef>
#include <string>

namespace skk {

// A connected stream socket to the first address of host that answers
// within timeout_ms, or -1.
int server_connect(const char *host, const char *port, int timeout_ms);

// Sends the whole request; false on error or when it cannot be sent in time.
bool server_send(int fd, const char *data, size_t len, int timeout_ms);

enum class reply_status { complete, timed_out, closed };

// Reads one reply line up to its LF, always consuming it whole; keeps the
// first `cap` bytes (without the LF) in `kept`. A reply that does not end
// within timeout_ms, or a connection that ends before the LF, is reported.
reply_status server_read_reply(int fd, std::string &kept, size_t cap, int timeout_ms);

// Throws away bytes already waiting on the socket (a late answer to an
// earlier request); false when the server has closed the connection.
bool server_drain(int fd);

// Sends the completion probe "4ab \n" and waits briefly for its LF.
bool server_probe_completion(int fd);

}  // namespace skk

#endif

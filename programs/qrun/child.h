// The program qrun relays for: a local command on a new pseudo-terminal, or
// a remote one over SSH through the sshlink plug-in.
#ifndef QRUN_CHILD_H
#define QRUN_CHILD_H

#include <sys/ioctl.h>
#include <sys/types.h>

#include <memory>
#include <string>

namespace qrun {

// Writes all of p to fd, waiting while it would block; false on an error.
bool write_all(int fd, const char *p, size_t n);

class child {
 public:
  virtual ~child() = default;
  // The descriptor to wait on for output (it may change between calls).
  virtual int fd() const = 0;
  // Output already received but not yet read (poll the descriptor with no
  // wait when true).
  virtual bool has_buffered() { return false; }
  // Bytes read, 0 when nothing is there now, -1 once the program has ended.
  virtual ssize_t read(unsigned char *buf, size_t len) = 0;
  virtual bool write_all(const char *p, size_t len) = 0;
  virtual void resize(const winsize &ws) = 0;
  // The end-of-file character of the program's terminal (twice when the
  // last line sent had no line end, as a user would type it).
  virtual void send_eof(bool mid_line) = 0;
  // SIGCHLD arrived; true when the program has exited.
  virtual bool reap() { return false; }
  // Ends the program if it still runs (hangs it up) and returns the exit
  // status qrun reports for it.
  virtual int finish() = 0;
};

// argv[0] found on PATH; null with *error set when it cannot start.
std::unique_ptr<child> start_local(char **argv, const winsize &ws, std::string *error);

// uri is ssh://[user@]host[:port][/command]; further arguments follow the
// command. Questions (an unknown host key, a password) go to the terminal.
std::unique_ptr<child> start_ssh(const char *uri, char **args, const winsize &ws,
                                 std::string *error);

}  // namespace qrun

#endif

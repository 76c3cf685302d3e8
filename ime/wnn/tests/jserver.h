// A private Wnn server for tests: /usr/sbin/jserver in the foreground on a
// free TCP port, with its own server directory (the packaged dictionaries
// linked in, per-user files created there), stopped and removed at the end.
//
//   wnntest::jserver server;
//   if (!server.start()) GTEST_SKIP() << server.why();
//   setenv("JSERVER", server.address().c_str(), 1);   // "127.0.0.1:N"
//   ... server.readonly_envrc() needs nothing created on the server,
//   ... wnntest::kPackagedEnvrc makes the per-user files ...
//   server.kill();                                     // dies mid-session
#ifndef QUILLON_IME_WNN_TEST_JSERVER_H
#define QUILLON_IME_WNN_TEST_JSERVER_H

#include <sys/types.h>

#include <string>

namespace wnntest {

extern const char *const kPackagedEnvrc;

class jserver {
 public:
  jserver() = default;
  ~jserver();
  jserver(const jserver &) = delete;
  jserver &operator=(const jserver &) = delete;

  // False with why() set when jserver is missing or does not come up.
  bool start();
  // SIGKILL and reap; the directory stays until destruction.
  void kill();
  bool running() const { return pid_ > 0; }

  const std::string &why() const { return why_; }
  const std::string &address() const { return address_; }
  const std::string &dir() const { return dir_; }
  // An environment file that needs no file created on the server.
  std::string readonly_envrc() const { return dir_ + "/wnnenvrc-readonly"; }
  // Per-user files the server made for `login` ("usr/<login>/...").
  int user_file_count(const std::string &login) const;

 private:
  pid_t pid_ = -1;
  std::string dir_, address_, why_;
};

// The login name the client library and jcOpen use.
std::string login_name();

}  // namespace wnntest

#endif

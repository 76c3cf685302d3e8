// The test's side of the host boundary: a private sshd started for the
// tests, the plug-in loaded by name, and a small host that drives vt_pty
// records the way a terminal does.
#ifndef SSHLINK_TESTS_SSH_PEER_H
#define SSHLINK_TESTS_SSH_PEER_H

#include <sshlink/vt_pty_ssh.h>

#include <string>
#include <vector>

namespace sshtest {

constexpr const char *kUser = "qlssh";
constexpr const char *kPassword = "Pw-ql-tests-7";

struct Plugin {
  decltype(&vt_pty_ssh_new) ssh_new;
  decltype(&vt_search_ssh_session) search;
  decltype(&vt_pty_set_use_loopback) set_use_loopback;
  decltype(&vt_pty_ssh_poll) poll;
  decltype(&vt_pty_ssh_set_cipher_list) set_cipher_list;
  decltype(&vt_pty_ssh_scp_intern) scp;
  decltype(&vt_pty_ssh_get_x11_fds) get_x11_fds;
  decltype(&vt_pty_ssh_send_recv_x11) send_recv_x11;
  decltype(&vt_pty_ssh_set_use_x11_forwarding) set_use_x11;
  decltype(&vt_pty_ssh_set_keepalive_interval) set_keepalive_interval;
  decltype(&vt_pty_ssh_keepalive) keepalive;
  decltype(&vt_pty_ssh_set_use_auto_reconnect) set_use_auto_reconnect;
};

// The running server; skip_reason is set when there is none.
struct Peer {
  std::string dir;  // temporary directory with keys, homes and logs
  std::string port;
  int sshd_pid = -1;
  std::string skip_reason;
  Plugin fn{};

  std::string home(const char *name) const { return dir + "/" + name; }
  std::string uri(const char *host = "127.0.0.1") const {
    return std::string(kUser) + "@" + host + ":" + port;
  }
  std::string log() const;
  // Kills the per-connection processes of sshd (the connections drop; the
  // listener stays).
  void kill_connections() const;
};

Peer &peer();

// Runs a shell command; its exit status.
int sh(const std::string &cmd);
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text);

// Captures what the plug-in prints to standard error while alive.
class Capture {
 public:
  Capture();
  ~Capture();
  std::string text();

 private:
  int saved_ = -1;
  std::string path_;
  bool done_ = false;
  std::string text_;
};

// A terminal as the host drives it.
struct Term {
  vt_pty_t *pty = nullptr;
  std::string out;  // everything read so far
  bool ended = false;

  // Reads until needle appears in out (from `from` on), the terminal ends or
  // ms pass; true when it appeared.
  bool wait_for(const std::string &needle, int ms = 10000, size_t from = 0, size_t bufsize = 4096);
  // Reads until the terminal has ended (read returned -1) or ms pass.
  bool wait_end(int ms);
  bool send(const std::string &bytes);
  void close();
  ~Term() { close(); }
};

vt_pty_t *open_pty(const std::string &uri, const char *pass, const char *cmd = nullptr,
                   std::vector<const char *> argv = {}, std::vector<const char *> env = {},
                   const char *privkey = nullptr);

// Child-exit notifications and dialog answers seen by the host.
extern std::vector<long> exited_children;
extern std::vector<std::string> questions;
extern int dialog_answer;  // -2: no callback installed
void install_dialog(int answer);

}  // namespace sshtest

#define SKIP_WITHOUT_PEER()                                                                \
  do {                                                                                     \
    if (!sshtest::peer().skip_reason.empty()) GTEST_SKIP() << sshtest::peer().skip_reason; \
  } while (0)

#endif

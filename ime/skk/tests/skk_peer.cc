// Test-side helpers shared by the SKK tests.
#include "skk_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>

// Gives the SKK tests their surroundings: codecs, a throwaway directory, and real or mute servers
// on loopback. start_yaskkserv takes a port from free_port, spawns the server there and polls
// port_open until it answers; stop ends the child and may be called on a server that never
// started. Failures come back as null, an empty string, false or -1, so the test decides whether
// to fail or skip.
extern char **environ;

namespace skktest {

ef_parser *host_parser_new(int encoding) {
  return encoding == 40 ? ef_utf8_parser_new() : encoding == 41 ? ef_eucjp_parser_new() : nullptr;
}

ef_conv *host_conv_new(int encoding) {
  return encoding == 40 ? ef_utf8_conv_new() : encoding == 41 ? ef_eucjp_conv_new() : nullptr;
}

std::string make_temp_dir() {
  const char *base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/skktest.XXXXXX";
  // mkdtemp replaces the X's inside templ itself, so the result points into that string and is
  // copied on return.
  char *dir = mkdtemp(templ.data());
  return dir ? dir : "";
}

// Runs a program found through PATH and waits for it. A failed spawn and a death by signal both
// give -1, so only 0 means success.
static int run(const char *const argv[]) {
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ) !=
      0) {
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void remove_tree(const std::string &dir) {
  // The length test keeps rm -rf away from the empty string make_temp_dir returns on failure, and
  // from paths as short as /tmp.
  if (dir.size() > 5) {
    const char *argv[] = {"rm", "-rf", dir.c_str(), nullptr};
    run(argv);
  }
}

std::string yaskkserv_missing() {
  if (access("/usr/sbin/yaskkserv_hairy", X_OK) != 0) return "yaskkserv is not installed";
  if (access(kJisyoLServer, R_OK) != 0) return "yaskkserv's SKK-JISYO.L dictionary is missing";
  return "";
}

std::string make_server_dict(const std::string &jisyo, const std::string &dir) {
  // The output takes the input's last path component: /usr/share/skk/SKK-JISYO.L becomes
  // SKK-JISYO.L.yaskkserv in dir. Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  std::string out = dir + "/" + jisyo.substr(jisyo.rfind('/') + 1) + ".yaskkserv";
  const char *argv[] = {"yaskkserv_make_dictionary", jisyo.c_str(), out.c_str(), nullptr};
  if (run(argv) != 0 || access(out.c_str(), R_OK) != 0) return "";
  return out;
}

// Binding with port 0 lets the kernel choose; getsockname reads the choice back. The socket is
// closed so the server can bind the same number. Returns 0 on failure.
static int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

static bool port_open(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
  // In the SKK server protocol "0" ends the session, so the probe does not keep one of the
  // server's connections.
  if (ok) {
    (void)!write(fd, "0", 1);
  }
  close(fd);
  return ok;
}

bool start_yaskkserv(server &s, const std::vector<std::string> &dicts) {
  s.port = free_port();
  std::string port_arg = "--port=" + std::to_string(s.port);
  // The array holds bare pointers into port_arg and dicts, so both must outlive the spawn call.
  std::vector<const char *> argv = {"/usr/sbin/yaskkserv_hairy", "--no-daemonize",
                                    "--max-connection=32", port_arg.c_str()};
  for (const std::string &d : dicts) argv.push_back(d.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  int rc =
      posix_spawn(&s.pid, argv[0], &fa, nullptr, const_cast<char *const *>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    s.pid = -1;
    return false;
  }
  // 1000 tries with 5 ms between them; a server that never answers is stopped and reaped below.
  for (int i = 0; i < 1000; i++) {  // up to 5 s
    if (port_open(s.port)) return true;
    struct timespec ts = {0, 5000000};
    nanosleep(&ts, nullptr);
  }
  stop(s);
  return false;
}

void stop(server &s) {
  if (s.pid > 0) {
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
  }
  // With pid at -1 a second stop does nothing, and no signal can reach a process that later gets
  // the same number.
  s.pid = -1;
}

// The kernel completes connections into the backlog by itself, so a client connects but waits in
// vain for a reply. The caller closes the returned descriptor; port is written only on success.
int silent_listener(int *port, int backlog) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace skktest

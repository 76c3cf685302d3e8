// Starting and stopping the private test server.
#include "jserver.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

namespace wnntest {

// Runs a throwaway jserver process out of a temporary directory. start() fills that directory,
// then forks a server on one candidate port after another until a connection succeeds, and only
// then records pid_ and address_. user_file_count() reads the directory rather than asking the
// server, so it still works after kill(). The destructor ends the process before it deletes the
// tree, so the server is no longer writing there.
const char *const kPackagedEnvrc = "/usr/share/wnn/ja_JP/wnnenvrc";

namespace {

constexpr const char *kServer = "/usr/sbin/jserver";
constexpr const char *kServerRc = "/usr/share/wnn/ja_JP/jserverrc";
constexpr const char *kDicDir = "/usr/share/wnn/ja_JP/dic";
constexpr int kBasePort = 22273;  // the server listens on kBasePort + N

const char kReadonlyEnvrc[] =
    "setfuzokugo pubdic/full.fzk\n"
    "setdic pubdic/kihon.dic    - 5 1 1 - - 0\n"
    "setdic pubdic/setsuji.dic  - 5 1 1 - - 0\n"
    "setdic pubdic/koyuu.dic    - 1 1 1 - - 0\n"
    "setdic pubdic/chimei.dic   - 1 1 1 - - 0\n"
    "setdic pubdic/jinmei.dic   - 1 1 1 - - 0\n"
    "setdic pubdic/special.dic  - 5 1 1 - - 0\n"
    "setdic pubdic/computer.dic - 5 1 1 - - 0\n"
    "setdic pubdic/symbol.dic   - 1 1 1 - - 0\n"
    "setdic pubdic/tankan.dic   - 1 1 1 - - 0\n"
    "setdic pubdic/bio.dic      - 1 1 1 - - 0\n"
    "setparam 2 10 2 45 100 200 5 1 40 -100 200 -100 200 80 200 200 200\n";

// Binds the port on all local addresses and lets go of it at once, so the answer is only a hint. A
// failed socket() also counts as taken.
bool port_free(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A successful loopback connect shows that something is listening, which start() takes as the sign
// that its server is ready.
bool port_open(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

void sleep_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

}  // namespace

std::string login_name() {
  const passwd *pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "";
}

jserver::~jserver() {
  kill();
  // FTW_DEPTH visits entries before their directory, which remove() needs to find empty. FTW_PHYS
  // keeps the walk from following the symlinks into the packaged dictionaries, so only the links
  // go.
  if (!dir_.empty()) nftw(dir_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool jserver::start() {
  if (access(kServer, X_OK) != 0 || access(kServerRc, R_OK) != 0) {
    why_ = "jserver is not installed (Debian package freewnn-jserver)";
    return false;
  }
  const char *tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-jserver-XXXXXX";
  if (!mkdtemp(templ.data())) {
    why_ = "cannot make a server directory";
    return false;
  }
  // Set before the remaining steps, so the destructor also cleans up after a start that fails
  // later.
  dir_ = templ;
  std::string dic = dir_ + "/dic";
  if (mkdir(dic.c_str(), 0700) != 0 ||
      symlink((std::string(kDicDir) + "/pubdic").c_str(), (dic + "/pubdic").c_str()) != 0 ||
      symlink((std::string(kDicDir) + "/gerodic").c_str(), (dic + "/gerodic").c_str()) != 0) {
    why_ = "cannot prepare the server directory";
    return false;
  }
  // The packaged start-up file with the server directory replaced.
  {
    std::ifstream in(kServerRc, std::ios::binary);
    std::ofstream out(dir_ + "/jserverrc", std::ios::binary);
    for (std::string line; std::getline(in, line);)
      out << (line.rfind("jserver_dir", 0) == 0 ? "jserver_dir " + dic : line) << '\n';
    std::ofstream(readonly_envrc(), std::ios::binary) << kReadonlyEnvrc;
  }

  // A few tries: another process may take the port between probe and bind.
  for (int attempt = 0, n = 100 + getpid() % 3000; attempt < 20; attempt++, n += 7) {
    // With process ID 4321, n starts at 100 + 1321 = 1421, so the first port tried is 23694 and
    // the next 23701.
    if (!port_free(kBasePort + n)) continue;
    pid_t pid = fork();
    if (pid == 0) {
      // A test that crashes takes its server with it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent died before prctl() took effect, no death signal will come; a parent ID of 1
      // reveals that.
      if (getppid() == 1) _exit(127);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::string log = dir_ + "/jserver.log", rc = dir_ + "/jserverrc", num = std::to_string(n);
      execl(kServer, kServer, "-D", "-s", log.c_str(), "-f", rc.c_str(), "-N", num.c_str(),
            static_cast<char *>(nullptr));
      _exit(127);
    }
    if (pid < 0) break;
    for (int i = 0; i < 1000; i++) {  // up to 5 s
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        // The child is already reaped; -1 keeps the SIGKILL below from reaching a process that
        // reuses its ID.
        pid = -1;
        break;
      }
      if (port_open(kBasePort + n)) {
        pid_ = pid;
        // The address carries N, not the TCP port: 1421 stands for port 23694.
        address_ = "127.0.0.1:" + std::to_string(n);
        return true;
      }
      sleep_ms(5);
    }
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  why_ = "jserver did not come up on a free port";
  return false;
}

void jserver::kill() {
  // ::kill() with -1 would signal every process the user may signal, so an unstarted or already
  // killed server must stop here.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int jserver::user_file_count(const std::string &login) const {
  std::string d = dir_ + "/dic/usr/" + login;
  DIR *dp = opendir(d.c_str());
  if (!dp) return 0;
  int n = 0;
  while (dirent *e = readdir(dp))
    if (e->d_name[0] != '.') n++;
  closedir(dp);
  return n;
}

}  // namespace wnntest

// Sessions against a real sshd: authentication, host keys, bad input, and
// the terminal operations of the record.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ssh_internal.h"
#include "ssh_peer.h"

using namespace sshtest;

namespace {

// Runs the plug-in's public functions against the private sshd and checks what a user would
// notice: terminal output, printed messages, dialog questions and the server's own log. Each test
// opens terminals with open_pty, drives them through Term, and reads messages through Capture. The
// environment, the dialog answer, the known_hosts file and the plug-in's settings are shared by
// the whole process, so tests put back what they change or rely on SetUp to do it. FakeServer
// stands in where the peer has to break the protocol.
int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

// The fn member calls peer() while the fixture is constructed, so the first test starts the server
// before its SetUp runs. HOME, USER and the agent variable are set again for each test because
// some tests change them.
class Ssh : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PEER();
    setenv("HOME", peer().home("home_ed25519").c_str(), 1);
    setenv("USER", kUser, 1);
    unsetenv("SSH_AUTH_SOCK");
    install_dialog(-2);
    exited_children.clear();
  }
  void TearDown() override { install_dialog(-2); }
  const Plugin &fn = peer().fn;
};

// Each way in runs a command whose output comes back through read.
TEST_F(Ssh, AuthenticationMethods) {
  // The agent case has to stay last: it sets SSH_AUTH_SOCK, which is only removed after the loop,
  // and earlier cases must run without an agent.
  struct Case {
    const char *what;
    const char *home;
    const char *pass;
    const char *privkey;  // relative to the test directory
    bool agent;
    const char *message;
  } cases[] = {
      {"default ed25519 key after the missing id_rsa", "home_ed25519", "", nullptr, false,
       "Authentication by public key succeeded."},
      {"default ecdsa key", "home_ecdsa", "", nullptr, false,
       "Authentication by public key succeeded."},
      {"key file with its passphrase", "home_nokey", "keypass", "id_pass", false,
       "Authentication by public key succeeded."},
      {"keyboard-interactive with the password", "home_nokey", kPassword, nullptr, false,
       "Authentication by keyboard-interactive succeeded."},
      {"agent, then agent forwarding", "home_agent", "", nullptr, true, "Agent forwarding."},
  };
  std::string agent_sock = peer().dir + "/agent.sock";
  pid_t agent = -1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setenv("HOME", peer().home(c.home).c_str(), 1);
    if (c.agent) {
      agent = fork();
      if (agent == 0) {
        execlp("ssh-agent", "ssh-agent", "-D", "-a", agent_sock.c_str(),
               static_cast<char *>(nullptr));
        // _exit skips the atexit handlers inherited from the parent; with exit, stop_peer would
        // run in this child and stop the shared sshd.
        _exit(127);
      }
      // Waits up to 5 seconds (500 times 10 ms) for the socket file, since ssh-add below fails if
      // the agent is not listening yet. The -D option keeps the agent in the foreground, so the
      // forked pid is the one to kill later.
      for (int i = 0; i < 500 && access(agent_sock.c_str(), F_OK) != 0; i++) usleep(10000);
      setenv("SSH_AUTH_SOCK", agent_sock.c_str(), 1);
      ASSERT_EQ(sh("ssh-add -q '" + peer().dir + "/id_agent' 2>/dev/null"), 0);
    }
    std::string key = c.privkey ? peer().dir + "/" + c.privkey : "";
    Capture cap;
    Term t;
    // The remote shell must expand the arguments: "ok-42" proves that the arithmetic ran there,
    // and ${SSH_AUTH_SOCK:+agent} yields "agent" only when the remote side has a nonempty agent
    // socket variable.
    t.pty =
        open_pty(peer().uri(), c.pass, "echo", {"echo", "ok-$((6*7))", "${SSH_AUTH_SOCK:+agent}"},
                 {}, c.privkey ? key.c_str() : nullptr);
    ASSERT_NE(t.pty, nullptr) << cap.text();
    EXPECT_TRUE(t.wait_for(c.agent ? "ok-42 agent" : "ok-42")) << t.out;
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    EXPECT_EQ(cap.text().find(kPassword), std::string::npos);
  }
  if (agent > 0) {
    kill(agent, SIGTERM);
    waitpid(agent, nullptr, 0);
    unsetenv("SSH_AUTH_SOCK");
  }
}

// "TYPE BASE64" of a public key file.
std::string key_text(const char *key_file) {
  // Cuts at the second space, which drops the comment and the newline after it: "ssh-ed25519 AAAA
  // me@host" gives "ssh-ed25519 AAAA". The file needs a comment field, as otherwise the newline
  // would stay in.
  std::string pub = read_file(peer().dir + "/" + key_file + ".pub");
  return pub.substr(0, pub.find(' ', pub.find(' ') + 1));
}

// The [address]:port form is how known_hosts names a host on a port other than 22.
std::string known_line(const char *addr, const char *key_file) {
  return std::string("[") + addr + "]:" + peer().port + " " + key_text(key_file) + "\n";
}

TEST_F(Ssh, HostKeys) {
  struct Case {
    const char *what;
    std::string known_hosts;  // "" with missing_file: no file
    bool missing_file;
    int answer;  // -2: no dialog callback
    bool connects;
    bool asked;
    // An empty message is found in every text, so such a case makes no claim about the output.
    const char *message;
    bool recorded;  // the server's key was added to the file
  } cases[] = {
      {"known key", known_line("127.0.0.1", "ssh_host_ed25519_key"), false, 0, true, false, "",
       false},
      {"unknown host, yes", "# kept comment\nnot a host line\n", false, 1, true, true, "Add to ",
       true},
      {"no file at all, yes", "", true, 1, true, true, "Add to ", true},
      {"unknown host, no", "", false, 0, false, true, "", false},
      {"unknown host, no dialog", "", false, -2, false, false,
       "Connecting to unknown host: 127.0.0.1 (", false},
      {"known by a key of another type", known_line("127.0.0.1", "ssh_host_ecdsa_key"), false, 1,
       true, true, "Add to ", true},
      {"changed key is refused without a question",
       "# first\n\n" + known_line("127.0.0.1", "other_host_key"), false, 1, false, false,
       "known key is on line 3 of ", false},
      {"revoked key is refused, also where it is listed as known",
       known_line("127.0.0.1", "ssh_host_ed25519_key") + "@revoked  *\t" +
           key_text("ssh_host_ed25519_key") + "\n",
       false, 1, false, false, "is marked revoked on line 2 of ", false},
      {"another key revoked", "@revoked * " + key_text("other_host_key") + "\n", false, 1, true,
       true, "Add to ", true},
  };
  std::string home = peer().home("home_ed25519");
  std::string path = home + "/.ssh/known_hosts";
  // Later tests use the same home directory, so the original file is kept here and written back
  // after the loop. The checks in the loop are EXPECT rather than ASSERT, which would return
  // before the restore.
  std::string saved = read_file(path);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.missing_file) {
      unlink(path.c_str());
    } else {
      write_file(path, c.known_hosts);
    }
    install_dialog(c.answer);
    Capture cap;
    Term t;
    t.pty = open_pty(peer().uri(), "", "echo", {"echo", "in"});
    EXPECT_EQ(t.pty != nullptr, c.connects) << cap.text();
    EXPECT_EQ(!questions.empty(), c.asked);
    if (!questions.empty()) {
      EXPECT_EQ(questions[0].rfind("Connecting to unknown host: 127.0.0.1 (", 0), 0u)
          << questions[0];
      // The prefix ends with the opening parenthesis and 60 characters follow; the last is the
      // closing parenthesis, which leaves 59 between the two.
      EXPECT_EQ(questions[0].size(), strlen("Connecting to unknown host: 127.0.0.1 (") + 60);
      EXPECT_EQ(questions[0].back(), ')');
    }
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    std::string after = read_file(path);
    std::string server_line = known_line("127.0.0.1", "ssh_host_ed25519_key");
    if (c.recorded) {
      // Old lines stay, the new one is added after them.
      EXPECT_EQ(after, c.known_hosts + server_line);
      // The first terminal has to be closed, or the second open could join its connection and
      // never check a host key. The dialog now answers no, so a question would make the open fail
      // as well as show up in questions.
      t.close();
      install_dialog(0);
      Term again;
      again.pty = open_pty(peer().uri(), "", "echo", {"echo", "in"});
      EXPECT_NE(again.pty, nullptr);
      EXPECT_TRUE(questions.empty());
    } else if (!c.missing_file) {
      EXPECT_EQ(after, c.known_hosts);
    }
  }
  write_file(path, saved);
}

// Without a home directory neither key files nor the machine's host keys
// (which the test server authorizes) are offered.
TEST_F(Ssh, NoHomeNeverOffersHostKeys) {
  unsetenv("HOME");
  install_dialog(1);
  // The server's log only grows, so the length taken here separates this test's entries from those
  // of earlier tests.
  size_t log_before = peer().log().size();
  Capture cap;
  vt_pty_t *pty = open_pty(peer().uri(), "", "true");
  EXPECT_EQ(pty, nullptr);
  // With no home directory there is no known_hosts to match, so the host counts as unknown and one
  // question is expected; the answer 1 installed above lets the connection go on to
  // authentication.
  EXPECT_EQ(questions.size(), 1u);
  std::string log = peer().log().substr(log_before);
  EXPECT_EQ(log.find("Accepted publickey"), std::string::npos) << log;
  EXPECT_EQ(log.find("publickey"), std::string::npos) << log;
  EXPECT_NE(cap.text().find("Authentication of qlssh at 127.0.0.1 failed."), std::string::npos);

  // The password still works then.
  Term t;
  t.pty = open_pty(peer().uri(), kPassword, "echo", {"echo", "nohome"});
  ASSERT_NE(t.pty, nullptr);
  EXPECT_TRUE(t.wait_for("nohome"));
}

// A listener that accepts and then misbehaves in the given way.
class FakeServer {
 public:
  // The reply pointer is kept, not copied, so the text must outlive the server. Port 0 in the bind
  // lets the kernel choose a port, which getsockname reads back. The thread starts after listen,
  // so a client can connect as soon as the constructor returns, even before accept is reached. One
  // connection is served.
  explicit FakeServer(const char *reply, bool hang = false) : reply_(reply), hang_(hang) {
    (void)!pipe(stop_);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 4);
    thread_ = std::thread([this] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      if (*reply_) (void)!write(c, reply_, strlen(reply_));
      // Holds the connection open without a word until the destructor writes to the pipe. The
      // 60-second cap is longer than the client's 30-second limit, so the client is the one to
      // give up.
      if (hang_) {
        struct pollfd p = {stop_[0], POLLIN, 0};
        poll(&p, 1, 60000);
      }
      ::close(c);
    });
  }
  // Both ways in which the thread can be blocked are ended before the join: the byte in the pipe
  // wakes the poll, and the shutdown makes a pending accept fail when no client ever came. The
  // descriptors are closed only after the join because the thread still uses them.
  ~FakeServer() {
    (void)!write(stop_[1], "x", 1);
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  std::string uri() const { return std::string(kUser) + "@127.0.0.1:" + std::to_string(port_); }

 private:
  const char *reply_;
  bool hang_;
  int fd_;
  int port_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// The socket is bound but never listens, and is closed before returning, so a connect to the port
// is refused unless another process takes it in between.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  int port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// Each open must return null, name the cause on stderr and do so within 15 seconds. The home
// directory is the one used for password logins above, so that no default key can succeed in place
// of the wrong password or passphrase.
TEST_F(Ssh, BadInputFailsClearly) {
  struct Case {
    const char *what;
    std::string uri;
    const char *pass;
    const char *privkey;
    bool no_user_env;
    const char *message;
  } cases[] = {
      {"other protocol", "ftp://" + peer().uri(), "", nullptr, false, "is not an ssh URI"},
      {"no host", "qlssh@", "", nullptr, false, "No host name in"},
      {"no host after the protocol", "ssh://", "", nullptr, false, "Could not resolve"},
      {"no user anywhere", "127.0.0.1:" + peer().port, "", nullptr, true, "No user name for"},
      {"unknown host name", "qlssh@no-such-host.invalid", "", nullptr, false, "Could not resolve"},
      {"port out of range", "qlssh@127.0.0.1:99999", "", nullptr, false, "Bad port 99999 in"},
      {"port zero", "qlssh@127.0.0.1:0", "", nullptr, false, "Bad port 0 in"},
      {"refused port", "qlssh@127.0.0.1:" + std::to_string(free_port()), "", nullptr, false,
       "Could not connect to 127.0.0.1 port"},
      {"wrong password", peer().uri(), "Wrong-pw-1", nullptr, false,
       "Authentication by password failed."},
      {"wrong key passphrase", peer().uri(), "nopass", "id_pass", false, "Wrong passphrase"},
  };
  setenv("HOME", peer().home("home_nokey").c_str(), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.no_user_env) {
      // Both variables go, so that neither can supply the user name that the URI lacks.
      unsetenv("USER");
      unsetenv("USERNAME");
    }
    std::string key = c.privkey ? peer().dir + "/" + c.privkey : "";
    auto start = std::chrono::steady_clock::now();
    Capture cap;
    vt_pty_t *pty = open_pty(c.uri, c.pass, "true", {}, {}, c.privkey ? key.c_str() : nullptr);
    EXPECT_EQ(pty, nullptr);
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    EXPECT_LT(elapsed_ms(start), 15000);
    // Undoes the case without a user, so that a later case fails for its own reason and not for a
    // missing name.
    setenv("USER", kUser, 1);
  }
}

TEST_F(Ssh, ServerThatMisbehavesDuringHandshake) {
  struct Case {
    const char *what;
    const char *reply;
  } cases[] = {
      {"closes at once", ""},
      {"sends no SSH banner", "HTTP/1.0 200 OK\r\n\r\n"},
      {"closes after its banner", "SSH-2.0-Test\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // With an empty reply nothing is written, and the connection is closed right after accept.
    FakeServer server(c.reply);
    auto start = std::chrono::steady_clock::now();
    Capture cap;
    EXPECT_EQ(open_pty(server.uri(), "", "true"), nullptr);
    EXPECT_NE(cap.text().find("Handshake with 127.0.0.1"), std::string::npos) << cap.text();
    // The bound lies well under the 30-second handshake limit, so a pass means that the closed
    // connection itself was noticed.
    EXPECT_LT(elapsed_ms(start), 10000);
  }
}

// A server that accepts and then says nothing is given up on after the
// 30-second limit.
TEST_F(Ssh, SilentServerTimesOut) {
  if (!getenv("SSHLINK_SLOW_TESTS")) GTEST_SKIP() << "slow: run by the sshlink_slow test";
  FakeServer server("", true);
  auto start = std::chrono::steady_clock::now();
  Capture cap;
  EXPECT_EQ(open_pty(server.uri(), "", "true"), nullptr);
  EXPECT_NE(cap.text().find("Handshake with 127.0.0.1"), std::string::npos) << cap.text();
  // The lower bound proves that the client really waited, and the upper one that it did not start
  // a second full wait.
  EXPECT_GE(elapsed_ms(start), 29000);
  EXPECT_LT(elapsed_ms(start), 40000);
}

TEST_F(Ssh, OddUriPartsStillConnect) {
  // Encoding and path parts are the host's; the connection ignores them.
  for (std::string uri : {"ssh://" + peer().uri() + ":eucjp/some/path", peer().uri() + "/x"}) {
    SCOPED_TRACE(uri);
    Term t;
    t.pty = open_pty(uri, "", "echo", {"echo", "odd"});
    ASSERT_NE(t.pty, nullptr);
    EXPECT_TRUE(t.wait_for("odd"));
  }
  // Without a user part the user comes from USER.
  Term t;
  t.pty = open_pty("127.0.0.1:" + peer().port, "", "echo", {"echo", "from-env"});
  ASSERT_NE(t.pty, nullptr);
  EXPECT_TRUE(t.wait_for("from-env"));
}

// The expected texts end in CR LF because the remote terminal turns each newline into both. The
// first case shows that two spaces inside an argument survive the remote shell, while the others
// show that variables in arguments are still expanded there. In ${QL_EMPTY-unset}, the form
// without a colon yields "unset" only for a variable that does not exist, so "[]" proves that it
// was set to an empty value.
TEST_F(Ssh, CommandLineTermAndWindowSize) {
  struct Case {
    const char *what;
    std::vector<const char *> argv;
    std::vector<const char *> env;
    const char *expect;
  } cases[] = {
      {"argument with spaces in quotes", {"echo", "a  b", "c"}, {}, "a  b c\r\n"},
      {"default terminal type", {"echo", "$TERM"}, {}, "xterm\r\n"},
      {"last TERM= entry wins",
       {"echo", "$TERM", "$QL_X"},
       {"TERM=dumb", "QL_X=env", "TERM=vt100"},
       "vt100 env\r\n"},
      {"entry without =", {"echo", "[${QL_EMPTY-unset}]"}, {"QL_EMPTY"}, "[]\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Term t;
    t.pty = open_pty(peer().uri(), "", c.argv[0], c.argv, c.env);
    ASSERT_NE(t.pty, nullptr);
    EXPECT_TRUE(t.wait_for(c.expect)) << t.out;
  }

  Term t;
  t.pty = open_pty(peer().uri(), "", nullptr);
  ASSERT_NE(t.pty, nullptr);
  EXPECT_EQ(t.pty->set_winsize(t.pty, 100, 37, 1000, 740), 1);
  ASSERT_TRUE(t.send("stty size\r"));
  // stty prints rows before columns, the reverse of the order in the set_winsize call.
  EXPECT_TRUE(t.wait_for("37 100")) << t.out;
}

// Follows one connection through its life: two terminals join it, one ends, a third joins, and it
// goes away with the last terminal that is closed. The shells are interactive, so typed commands
// are echoed; sending b-$((2+3)) and waiting for b-5 tells the command's output from its echo.
TEST_F(Ssh, TwoTerminalsShareOneConnection) {
  size_t log_before = peer().log().size();
  Term a, b;
  a.pty = open_pty(peer().uri(), "", nullptr);
  b.pty = open_pty(peer().uri(), "", nullptr);
  ASSERT_NE(a.pty, nullptr);
  ASSERT_NE(b.pty, nullptr);
  // Terminals on one connection share its socket as master, so child_pid is what tells them apart.
  EXPECT_EQ(a.pty->master, b.pty->master);
  EXPECT_NE(a.pty->child_pid, b.pty->child_pid);
  EXPECT_NE(fn.search("127.0.0.1", peer().port.c_str(), kUser), nullptr);
  // A null port or user matches any, while a given port has to match.
  EXPECT_EQ(fn.search("127.0.0.1", nullptr, nullptr),
            fn.search("127.0.0.1", peer().port.c_str(), kUser));
  EXPECT_EQ(fn.search("127.0.0.1", "1", kUser), nullptr);
  std::string log = peer().log().substr(log_before);
  size_t accepted = 0;
  for (size_t at = 0; (at = log.find("Accepted publickey", at)) != std::string::npos; at++)
    accepted++;
  // One login in the server's log confirms that the second terminal opened a channel and did not
  // authenticate again.
  EXPECT_EQ(accepted, 1u) << log;

  // Data for b that libssh2 took off the socket while reading a is
  // announced by poll.
  ASSERT_TRUE(b.send("echo b-$((2+3))\r"));
  // Gives the output for b time to reach the socket, so that the reads on a below take it in.
  usleep(500000);
  unsigned char buf[4096];
  while (a.pty->read(a.pty, buf, sizeof buf) > 0) {
  }
  fd_set fds;
  // The socket itself may show nothing to read by now, so waiting on it alone would leave b's data
  // unseen.
  EXPECT_EQ(fn.poll(&fds), 1);
  EXPECT_TRUE(FD_ISSET(b.pty->master, &fds));
  EXPECT_TRUE(b.wait_for("b-5"));

  // The end of one terminal shows its exit prompt; the other goes on.
  ASSERT_TRUE(a.send("exit\r"));
  EXPECT_TRUE(a.wait_for("=== Press any key to exit ===")) << a.out;
  ASSERT_TRUE(b.send("echo b-$((3+4))\r"));
  EXPECT_TRUE(b.wait_for("b-7")) << b.out;
  a.close();
  ASSERT_TRUE(b.send("echo b-$((4+4))\r"));
  EXPECT_TRUE(b.wait_for("b-8")) << b.out;

  // A terminal left at its exit prompt keeps the connection alive when the
  // last running terminal on it closes first.
  Term c;
  c.pty = open_pty(peer().uri(), "", nullptr);
  ASSERT_NE(c.pty, nullptr);
  EXPECT_EQ(c.pty->master, b.pty->master);
  ASSERT_TRUE(c.send("exit\r"));
  EXPECT_TRUE(c.wait_for("=== Press any key to exit ===")) << c.out;
  b.close();
  EXPECT_NE(fn.search("127.0.0.1", nullptr, kUser), nullptr);
  EXPECT_EQ(c.pty->write(c.pty, reinterpret_cast<const unsigned char *>("q"), 1), -1);
  c.close();
  EXPECT_EQ(fn.search("127.0.0.1", nullptr, kUser), nullptr);
}

TEST_F(Ssh, ExitPromptThenAnyKey) {
  Term t;
  t.pty = open_pty(peer().uri(), "", "echo", {"echo", "bye"});
  ASSERT_NE(t.pty, nullptr);
  pid_t child = t.pty->child_pid;
  EXPECT_TRUE(t.wait_for("=== Press any key to exit ===")) << t.out;
  EXPECT_NE(t.out.find("bye"), std::string::npos);
  // A lone Control-C does not end it; the next key does.
  EXPECT_EQ(t.pty->write(t.pty, reinterpret_cast<const unsigned char *>("\x03"), 1), 1);
  EXPECT_TRUE(exited_children.empty());
  EXPECT_EQ(t.pty->write(t.pty, reinterpret_cast<const unsigned char *>("q"), 1), -1);
  ASSERT_EQ(exited_children.size(), 1u);
  EXPECT_EQ(exited_children[0], child);
}

TEST_F(Ssh, ServerKilledMidSession) {
  Term t;
  t.pty = open_pty(peer().uri(), "", nullptr);
  ASSERT_NE(t.pty, nullptr);
  ASSERT_TRUE(t.send("echo up-$((1+1))\r"));
  ASSERT_TRUE(t.wait_for("up-2"));
  peer().kill_connections();
  // No exit status can arrive from a killed server, so the prompt has to come from noticing the
  // dropped connection.
  EXPECT_TRUE(t.wait_for("=== Press any key to exit ===", 10000)) << t.out;
  EXPECT_EQ(t.pty->write(t.pty, reinterpret_cast<const unsigned char *>("x"), 1), -1);
  EXPECT_EQ(exited_children.size(), 1u);
}

TEST_F(Ssh, LoopbackFeedsTheTerminalItsOwnOutput) {
  Term t;
  t.pty = open_pty(peer().uri(), "", nullptr);
  ASSERT_NE(t.pty, nullptr);
  ASSERT_TRUE(t.send("echo ready-$((5*5))\r"));
  ASSERT_TRUE(t.wait_for("ready-25"));
  // While looped back, the terminal's master is a different descriptor; the socket's is kept here
  // to check that it comes back.
  int socket_fd = t.pty->master;
  ASSERT_EQ(fn.set_use_loopback(t.pty, 1), 1);
  EXPECT_NE(t.pty->master, socket_fd);
  EXPECT_GE(t.pty->slave, 0);
  EXPECT_EQ(fn.set_use_loopback(t.pty, 1), 0);  // the session is busy now
  // Bytes written while looped back, left unread when it ends, come first
  // afterwards, across reads smaller than them.
  ASSERT_TRUE(t.send("looped-text"));
  ASSERT_EQ(fn.set_use_loopback(t.pty, 0), 1);
  EXPECT_EQ(t.pty->master, socket_fd);
  EXPECT_EQ(t.pty->slave, -1);
  unsigned char buf[4];
  std::string got;
  // The 11 bytes of "looped-text" take three reads with a 4-byte buffer: 4, 4 and 3. Reading stops
  // there, before any new output of the shell could mix in.
  for (int i = 0; i < 3; i++) {
    ssize_t n = t.pty->read(t.pty, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(reinterpret_cast<char *>(buf), static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "looped-text");
  ASSERT_TRUE(t.send("echo after-$((6+6))\r"));
  EXPECT_TRUE(t.wait_for("after-12"));

  // A local helper shown through the loopback is reported once it exits.
  pid_t helper = fork();
  if (helper == 0) _exit(0);
  ASSERT_EQ(fn.set_use_loopback(t.pty, 1), 1);
  t.pty->helper_pid = helper;
  usleep(100000);
  // A result of 0 means no bytes for now, not the end: the helper's exit is reported through
  // exited_children while the terminal itself lives on.
  EXPECT_EQ(t.pty->read(t.pty, buf, sizeof buf), 0);
  ASSERT_EQ(exited_children.size(), 1u);
  EXPECT_EQ(exited_children[0], helper);
  // Cleared so that the pid of the finished helper is not used again.
  t.pty->helper_pid = 0;
  EXPECT_EQ(fn.set_use_loopback(t.pty, 0), 1);
}

TEST_F(Ssh, CipherList) {
  // The list takes part only in the handshake of a new connection. The blocks keep each terminal's
  // life short, because an open that joined a running connection would not negotiate ciphers at
  // all.
  fn.set_cipher_list("aes256-ctr");
  {
    Term t;
    t.pty = open_pty(peer().uri(), "", "true");
    ASSERT_NE(t.pty, nullptr);
    auto *rec = reinterpret_cast<sshlink::vt_pty_ssh *>(t.pty);
    EXPECT_STREQ(libssh2_session_methods(rec->session->obj, LIBSSH2_METHOD_CRYPT_CS), "aes256-ctr");
    EXPECT_STREQ(libssh2_session_methods(rec->session->obj, LIBSSH2_METHOD_CRYPT_SC), "aes256-ctr");
  }
  fn.set_cipher_list("no-such-cipher");
  {
    Capture cap;
    EXPECT_EQ(open_pty(peer().uri(), "", "true"), nullptr);
    EXPECT_NE(cap.text().find("no-such-cipher"), std::string::npos);
  }
  // The list belongs to the plug-in, which later tests also use.
  fn.set_cipher_list(nullptr);
}

// The interval is 10 seconds and each call reports 3000 ms as passed. Three calls make 9 seconds
// and send nothing; the fourth makes 12 and sends one message, which the test finds in the
// server's log. No real time has to pass for this.
TEST_F(Ssh, KeepAliveCountsDown) {
  fn.set_keepalive_interval(10);
  Term t;
  t.pty = open_pty(peer().uri(), "", nullptr);
  ASSERT_NE(t.pty, nullptr);
  ASSERT_TRUE(t.send("echo k\r"));
  ASSERT_TRUE(t.wait_for("k\r\n"));
  auto keepalives = [] {
    std::string log = peer().log();
    size_t n = 0;
    for (size_t at = 0; (at = log.find("rtype keepalive@", at)) != std::string::npos; at++) n++;
    return n;
  };
  size_t before = keepalives();
  for (int i = 0; i < 3; i++) EXPECT_EQ(fn.keepalive(3000), 1);
  // Gives a message sent too early the time to appear in the log, so that the unchanged count
  // means something.
  usleep(300000);
  EXPECT_EQ(keepalives(), before);
  EXPECT_EQ(fn.keepalive(3000), 1);
  // Polls for up to 2 seconds, because the server writes its log on its own schedule.
  for (int i = 0; i < 100 && keepalives() == before; i++) usleep(20000);
  EXPECT_EQ(keepalives(), before + 1);
  fn.set_keepalive_interval(0);
}

TEST_F(Ssh, AutoReconnectAfterTheConnectionDrops) {
  fn.set_use_auto_reconnect(1);
  Term t;
  t.pty = open_pty(peer().uri("127.0.0.2"), kPassword, nullptr);
  ASSERT_NE(t.pty, nullptr);
  ASSERT_TRUE(t.send("echo first-$((2*2))\r"));
  ASSERT_TRUE(t.wait_for("first-4"));
  void *old_session = fn.search("127.0.0.2", nullptr, kUser);
  Capture cap;
  peer().kill_connections();
  // The next reads find the connection gone and open the terminal again.
  bool back = false;
  for (int i = 0; i < 200 && !back; i++) {
    size_t from = t.out.size();
    // This byte is not expected in the output, so the call serves to keep reading for 50 ms; the
    // reads are what notice the loss and reconnect. Up to 200 rounds give about 10 seconds.
    t.wait_for("\x01", 50, from);
    // The old session may still be listed or none at all while the change is under way, so only a
    // different, non-null one counts.
    back = fn.search("127.0.0.2", nullptr, kUser) != old_session &&
           fn.search("127.0.0.2", nullptr, kUser) != nullptr;
  }
  EXPECT_TRUE(back);
  // Searching from here keeps text from before the reconnect from satisfying the waits below.
  size_t from = t.out.size();
  ASSERT_TRUE(t.send("echo second-$((3*3))\r"));
  EXPECT_TRUE(t.wait_for("second-9", 10000, from)) << t.out;
  EXPECT_EQ(cap.text().find(kPassword), std::string::npos);
  // A reconnect must not look like the end of the terminal to whoever listens for exited children.
  EXPECT_TRUE(exited_children.empty());
  // A shell that ends is not started again.
  from = t.out.size();
  ASSERT_TRUE(t.send("exit\r"));
  EXPECT_TRUE(t.wait_for("=== Press any key to exit ===", 10000, from)) << t.out.substr(from);
  t.close();

  // 127.0.0.1 never keeps parameters: the exit prompt shows instead.
  Term local;
  local.pty = open_pty(peer().uri(), kPassword, nullptr);
  ASSERT_NE(local.pty, nullptr);
  ASSERT_TRUE(local.send("echo l\r"));
  ASSERT_TRUE(local.wait_for("l\r\n"));
  peer().kill_connections();
  EXPECT_TRUE(local.wait_for("=== Press any key to exit ===")) << local.out;
  // Left on, the setting would carry over to whatever runs next in this process.
  fn.set_use_auto_reconnect(0);
}

}  // namespace

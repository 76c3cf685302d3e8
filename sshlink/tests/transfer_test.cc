// SCP transfers and X11 forwarding against the real sshd (and Xvfb).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "ssh_peer.h"

using namespace sshtest;

namespace {

// The finished bar is 50 stars, the closing bar, the sequence that shows the cursor again and a
// line end. Bars drawn earlier are followed by a carriage return and another bar instead, which is
// how bars() tells them apart from this one.
const std::string kCompleted = std::string(50, '*') + "|\x1b[?25h\r\n";

// The transfer's text ends with the full bar; the shell's prompt may follow
// it, since the terminal is back on its connection by then.
bool completed(const std::string &shown) {
  // The last full bar is the one that counts, and what follows it must belong to the shell.
  // Searching for "Transfer" also rules out a later "Transferring data.", so text that goes on
  // into another transfer is not taken as completed.
  size_t at = shown.rfind(kCompleted);
  if (at == std::string::npos) return false;
  std::string after = shown.substr(at + kCompleted.size());
  return after.find("SCP") == std::string::npos && after.find("Transfer") == std::string::npos &&
         shown.find("Transfer failed") == std::string::npos &&
         shown.find("Interrupted") == std::string::npos;
}

// Each test gets its own logged-in terminal and an emptied pair of directories. While a transfer
// runs, t.pty->master differs from socket_fd, and the plug-in puts it back at the end; run_scp
// watches for that switch. The sshd is local, so tests reach the "remote" side directly through
// the file system.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PEER();
    setenv("HOME", peer().home("home_ed25519").c_str(), 1);
    install_dialog(-2);
    t.pty = open_pty(peer().uri(), "", nullptr);
    ASSERT_NE(t.pty, nullptr);
    // The shell has to do the arithmetic: the echo of the typed line contains $((7*7)), and the
    // text ready-49 can come only from the command having run. Matching it shows that login and
    // shell are both up before a transfer starts.
    ASSERT_TRUE(t.send("echo ready-$((7*7))\r"));
    ASSERT_TRUE(t.wait_for("ready-49"));
    // Recorded before any transfer starts, while master is still the connection's own descriptor.
    // Taken later, it could be the descriptor used during a transfer, and run_scp would then wait
    // for the wrong value.
    socket_fd = t.pty->master;
    local = peer().dir + "/local";
    remote = peer().dir + "/remote";
    // The glob stands outside the quotes so that the shell expands it, and -f keeps an empty
    // remote directory from being an error. The local directory is recreated here; the remote one
    // is expected to exist already.
    sh("rm -rf '" + local + "' && mkdir -p '" + local + "' && rm -f '" + remote + "'/*");
  }

  // Starts a transfer and reads the terminal until it is over; the text the
  // transfer showed.
  std::string run_scp(bool download, const std::string &dst, const std::string &src,
                      const std::function<void()> &meanwhile = nullptr) {
    // Everything from here on belongs to this transfer. Without the offset, a bar or message left
    // by an earlier transfer on the same terminal could satisfy the checks.
    size_t from = t.out.size();
    // The call gets writable, NUL-terminated copies of the paths, which live until run_scp
    // returns.
    std::vector<char> d(dst.begin(), dst.end()), s(src.begin(), src.end());
    d.push_back('\0');
    s.push_back('\0');
    // A refused start returns this marker at once, without running meanwhile or reading the
    // terminal. The reason goes to standard error, so callers that want it put a Capture around
    // the call.
    if (!peer().fn.scp(t.pty, download, d.data(), s.data())) return "not started";
    // Runs on the test's own thread once the transfer has started, and before the loop below reads
    // its output. The hook may read the terminal itself, since what it reads is added to t.out
    // after from.
    if (meanwhile) meanwhile();
    // The terminal is back on its connection once the transfer is over,
    // or shows its exit prompt when the connection is gone.
    const std::string prompt = "=== Press any key to exit ===";
    // Each round reads for at most 50 ms, so 2400 rounds give a transfer about two minutes. The
    // exit prompt ends the wait early, because a lost connection need not bring master back to
    // socket_fd.
    for (int i = 0; i < 2400 && t.pty->master != socket_fd; i++) {
      if (t.wait_for(prompt, 50, from)) break;
    }
    // Without the exit prompt, the descriptor must be back. This is where a transfer that outlasts
    // the loop shows up as a failure.
    if (t.out.find(prompt, from) == std::string::npos) {
      EXPECT_EQ(t.pty->master, socket_fd);
    }
    return t.out.substr(from);
  }

  // Checks that the session still runs commands after a transfer, with the same arithmetic trick
  // as SetUp: 64 can appear only if the shell evaluated the line.
  void expect_usable() {
    size_t from = t.out.size();
    ASSERT_TRUE(t.send("echo again-$((8*8))\r"));
    EXPECT_TRUE(t.wait_for("again-64", 10000, from)) << t.out.substr(from);
  }

  Term t;
  int socket_fd = -1;
  std::string local, remote;
};

// Random bytes for small files; large ones repeat a random block with a
// counter in each copy, so that the compressed stream stays quick.
std::string make_data(size_t size, unsigned seed) {
  // The same size and seed give the same bytes, so a failing comparison can be repeated.
  std::string data(size, '\0');
  std::mt19937 gen(seed);
  const size_t block = 4096;
  // Fills the first 4096 bytes four at a time; the length is cut for the tail, so size 1 copies
  // one byte and size 0 skips the loop.
  for (size_t i = 0; i < size && i < block; i += 4) {
    uint32_t v = gen();
    memcpy(&data[i], &v, std::min<size_t>(4, size - i));
  }
  // Every later block is a copy of the first with its own number written over the first eight
  // bytes, so a lost, repeated or swapped block changes the data. For size 8200, the block at 4096
  // gets index 1, and the last one, at 8192, is 8 bytes long and holds nothing but index 2.
  for (size_t i = block; i < size; i += block) {
    size_t n = std::min(block, size - i);
    memcpy(&data[i], data.data(), n);
    uint64_t index = i / block;
    memcpy(&data[i], &index, std::min<size_t>(sizeof index, n));
  }
  return data;
}

// The star counts of every bar drawn, in order.
std::vector<int> bars(const std::string &shown) {
  std::vector<int> counts;
  // A bar is found by the redraw that follows it: its closing bar, a carriage return and the next
  // opening bar. The final bar has no redraw after it and is therefore not counted, which is why
  // the tests expect 49 and not 50 as the last value.
  for (size_t at = 0; (at = shown.find("|\r|", at)) != std::string::npos; at += 3) {
    // A bar needs 50 cells before its closing mark; a match nearer the start of the text cannot
    // have them, and substr would start before the beginning.
    if (at < 50) continue;
    std::string cells = shown.substr(at - 50, 50);
    counts.push_back(static_cast<int>(std::count(cells.begin(), cells.end(), '*')));
  }
  return counts;
}

// Uploads and downloads each size on one session, so later sizes also show that earlier transfers
// left it in order. The sizes cover an empty file, a single byte, less than one block, and
// 100663303 bytes, whose last block is 7 bytes long. Only that last size enters the progress bar
// checks.
TEST_F(Transfer, RoundTripsByteForByte) {
  for (size_t size : {size_t(0), size_t(1), size_t(100), size_t(96) * 1024 * 1024 + 7}) {
    SCOPED_TRACE(size);
    std::string name = "f" + std::to_string(size);
    std::string data = make_data(size, static_cast<unsigned>(size));
    write_file(local + "/" + name, data);
    chmod((local + "/" + name).c_str(), 0640);

    // The first argument is the direction, false for upload, and the destination comes before the
    // source.
    std::string up = run_scp(false, remote + "/" + name, local + "/" + name);
    EXPECT_NE(up.find("\r\nSCP: local:" + local + "/" + name + " => remote:" + remote + "/" + name),
              std::string::npos);
    EXPECT_NE(up.find("\x1b[?25l\r\nTransferring data.\r\n|"), std::string::npos);
    EXPECT_TRUE(completed(up)) << up;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole contents, which for
    // the last size would be about 96 MiB.
    EXPECT_TRUE(read_file(remote + "/" + name) == data);
    struct stat st;
    ASSERT_EQ(stat((remote + "/" + name).c_str(), &st), 0);
    // The upload has to carry the permission bits set by chmod above over to the remote file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::string down = run_scp(true, local + "/back-" + name, remote + "/" + name);
    EXPECT_TRUE(completed(down)) << down;
    EXPECT_TRUE(read_file(local + "/back-" + name) == data);
    if (size > 85 * 1000 * 1000) {
      // Past 85 MB the proportion still grows to the last cell.
      for (const std::string &shown : {up, down}) {
        std::vector<int> counts = bars(shown);
        ASSERT_FALSE(counts.empty());
        // Sorted and without equal neighbours together mean strictly increasing: the bar is
        // redrawn only when it gains a star.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end());
        EXPECT_EQ(counts.back(), 49);
      }
    }
  }
  expect_usable();
}

// Three downloads onto an existing file fail in different ways, and afterwards the old content
// must be intact with nothing else in the directory. The case that kills the server comes last
// because the session cannot be used after it.
TEST_F(Transfer, FailuresKeepTheOldFile) {
  std::string dest = local + "/kept";
  write_file(dest, "old content\n");
  std::string big = make_data(96 * 1024 * 1024, 5);
  write_file(remote + "/big", big);
  auto only_dest_left = [&] {
    std::string listing;
    for (const char *cmd : {"ls -A '"}) {
      // ls -A also lists names that begin with a dot, so a hidden partial file left beside the
      // destination would be noticed.
      FILE *p = popen((cmd + local + "'").c_str(), "r");
      char buf[256];
      while (fgets(buf, sizeof buf, p)) listing += buf;
      pclose(p);
    }
    return listing == "kept\n";
  };

  {
    SCOPED_TRACE("missing remote file");
    Capture cap;
    EXPECT_EQ(run_scp(true, dest, remote + "/missing"), "not started");
    EXPECT_NE(cap.text().find("SCP: Failed to open remote:" + remote + "/missing.\n"),
              std::string::npos);
  }
  {
    SCOPED_TRACE("Control-C");
    // Control-C goes through the terminal like any typed key, right after the start, when most of
    // the 96 MiB is still to come.
    std::string shown = run_scp(true, dest, remote + "/big", [&] { t.send("\x03"); });
    EXPECT_NE(shown.find("\r\nInterrupted.\x1b[?25h\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kCompleted), std::string::npos);
  }
  EXPECT_EQ(read_file(dest), "old content\n");
  EXPECT_TRUE(only_dest_left());
  expect_usable();
  {
    // The remote scp still sends the announced size (padded), then an
    // error instead of the final zero byte.
    SCOPED_TRACE("remote file shrinks during the transfer");
    std::string shown = run_scp(true, dest, remote + "/big", [&] {
      // Waiting for a new star makes sure that data is flowing before the file is cut; truncating
      // earlier could change the size that the remote side announces.
      t.wait_for("*", 10000, t.out.size());
      truncate((remote + "/big").c_str(), 4096);
    });
    EXPECT_NE(shown.find("\r\nTransfer failed.\x1b[?25h\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kCompleted), std::string::npos);
    // The next step needs the large file at its full size again.
    write_file(remote + "/big", big);
  }
  EXPECT_EQ(read_file(dest), "old content\n");
  EXPECT_TRUE(only_dest_left());
  expect_usable();
  {
    SCOPED_TRACE("server killed during the transfer");
    std::string shown = run_scp(true, dest, remote + "/big", [&] {
      // The connection is dropped once the first star shows, so the failure falls inside the
      // transfer and not in its start.
      t.wait_for("*", 10000, t.out.size());
      peer().kill_connections();
    });
    EXPECT_NE(shown.find("\r\nTransfer failed.\x1b[?25h\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(kCompleted), std::string::npos);
    // The next reads find the connection gone.
    EXPECT_TRUE(t.wait_for("=== Press any key to exit ===", 10000, t.out.size() - shown.size()))
        << t.out.substr(t.out.size() - shown.size());
  }
  EXPECT_EQ(read_file(dest), "old content\n");
  EXPECT_TRUE(only_dest_left());
}

TEST_F(Transfer, RefusedStarts) {
  write_file(remote + "/big", make_data(64 * 1024 * 1024, 9));
  // Each row makes one side impossible to open, and the message must name that side, local or
  // remote, with the path as given.
  struct Case {
    const char *what;
    bool download;
    std::string dst, src;
    std::string message;
  } cases[] = {
      {"missing local source", false, remote + "/x", local + "/missing",
       "SCP: Failed to open local:" + local + "/missing.\n"},
      {"local destination in a missing directory", true, local + "/no/such/dir", remote + "/big",
       "SCP: Failed to open local:" + local + "/no/such/dir.\n"},
      {"local destination is a directory", true, local, remote + "/big",
       "SCP: Failed to open local:" + local + ".\n"},
      {"remote destination in a missing directory", false, "/nonexistent/dir/x",
       peer().dir + "/id_pass", "SCP: Failed to open remote:/nonexistent/dir/x.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Capture cap;
    EXPECT_EQ(run_scp(c.download, c.dst, c.src), "not started");
    EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
  }

  // A second transfer on a busy session is refused.
  std::string shown = run_scp(true, local + "/one", remote + "/big", [&] {
    // The paths are never opened, since the call has to be refused for the running transfer before
    // they matter.
    char d[] = "/tmp/unused", s[] = "/tmp/unused";
    Capture cap;
    EXPECT_EQ(peer().fn.scp(t.pty, 1, d, s), 0);
    EXPECT_NE(cap.text().find("SCP: Another scp process is working.\n"), std::string::npos);
  });
  EXPECT_NE(shown.find(kCompleted), std::string::npos);
  expect_usable();
}

// An upload announces the file's size at the start, so a source that then shrinks cannot deliver
// it. The transfer has to fail without harming the session. At 200 MiB, the file is large enough
// for the truncate to land before it has been read through.
TEST_F(Transfer, SourceShorterThanAnnounced) {
  std::string src = local + "/shrinks";
  write_file(src, make_data(200 * 1024 * 1024, 3));
  std::string shown =
      run_scp(false, remote + "/shrinks", src, [&] { truncate(src.c_str(), 4096); });
  EXPECT_NE(shown.find("\r\nTransfer failed.\x1b[?25h\r\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(kCompleted), std::string::npos);
  expect_usable();
}

// A round trip of a sparse file past 4 GiB, when the disk allows.
TEST_F(Transfer, LargerThanFourGiB) {
  if (!getenv("SSHLINK_SLOW_TESTS")) GTEST_SKIP() << "slow: run by the sshlink_slow test";
  // The remote copy takes its full size on disk; the local ones stay sparse.
  if (sh("test $(df --output=avail -B1 '" + local + "' | tail -1) -gt 10000000000") != 0) {
    GTEST_SKIP() << "less than 10 GB free for a 4 GiB round trip";
  }
  std::string src = local + "/huge", there = remote + "/huge", back = local + "/huge-back";
  // This is 4294971395 bytes. Its low 32 bits are 4099, so a size held in 32 bits anywhere on the
  // way would give a file of 4099 bytes.
  const off_t size = (off_t(4) << 30) + 4099;
  int fd = open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
  // Three bytes fall on each side of the mark: "mid" ends at 4 GiB and "dle" starts there. An
  // offset that wraps would misplace the second half.
  ASSERT_EQ(pwrite(fd, "middle", 6, (off_t(1) << 32) - 3), 6);  // across the 4 GiB mark
  // The last write also sets the file's length; the gaps between the three writes are holes that
  // read as zeros.
  ASSERT_EQ(pwrite(fd, "tail", 4, size - 4), 4);
  close(fd);
  // The order matters: the second step downloads the file that the first one uploaded.
  struct Step {
    bool download;
    std::string dst, src;
  } steps[] = {{false, there, src}, {true, back, there}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.dst);
    std::string shown = run_scp(step.download, step.dst, step.src);
    EXPECT_NE(shown.find(kCompleted), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(step.dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_EQ(sh("cmp -s '" + src + "' '" + step.dst + "'"), 0);
    std::vector<int> counts = bars(shown);
    ASSERT_FALSE(counts.empty());
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(counts.back(), 49);
  }
  // Frees the disk space at once. If an assertion above returns early, the next SetUp removes the
  // files.
  unlink(back.c_str());
  unlink(there.c_str());
  unlink(src.c_str());
}

// Each test runs its own Xvfb on a display number that the server picks and reports through a
// pipe. The tests then set DISPLAY, switch forwarding on and open a terminal, in that order.
class X11 : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PEER();
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is missing (package xvfb)";
    setenv("HOME", peer().home("home_ed25519").c_str(), 1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb = fork();
    if (xvfb == 0) {
      // The request survives the exec, so Xvfb gets SIGTERM even if the test process dies without
      // reaching TearDown.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      int log = open((peer().dir + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(log, 2);
      std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
            "640x480x24", static_cast<char *>(nullptr));
      // Reached only if the exec fails. Exiting closes the child's write end, so the parent reads
      // end of file and stops waiting.
      _exit(127);
    }
    // The parent must drop its own write end; otherwise read would never report end of file when
    // Xvfb dies early.
    close(fds[1]);
    // Xvfb writes the display number and then, separately, a newline once
    // it is ready. The pipe stays open until the newline came: Xvfb exits
    // when its second write finds the reader gone.
    std::string number;
    // One deadline covers the whole wait: every pass polls for the time that is left, so
    // interrupted calls and partial reads do not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (number.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      struct pollfd p = {fds[0], POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // Xvfb ended
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start: " << xvfb_log();
    display = atoi(number.c_str());
  }
  std::string xvfb_log() const { return read_file(peer().dir + "/xvfb.log"); }
  void TearDown() override {
    // The pid is still -1 when SetUp skipped before the fork or the fork failed, and kill with -1
    // would signal every process this user may signal.
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
    unsetenv("DISPLAY");
    peer().fn.set_use_x11(nullptr, 0);
  }

  // Runs the command, relaying X11 channels as a host does, until needle shows.
  bool run_with_x11(Term &t, const std::string &needle) {
    // Every round waits up to 20 ms for terminal output and up to 5 ms for the X11 descriptors, so
    // the command has about ten seconds.
    for (int i = 0; i < 400; i++) {
      if (t.wait_for(needle, 20)) return true;
      int *fds = nullptr;
      unsigned int n = peer().fn.get_x11_fds(&fds);
      std::vector<struct pollfd> p;
      for (unsigned int k = 0; k < n; k++) p.push_back({fds[k], POLLIN, 0});
      if (!p.empty()) poll(p.data(), p.size(), 5);
      // Goes from the highest index down, so an entry that disappears at k does not shift those
      // still to be visited. Every channel is served in each round, with a flag telling whether
      // poll saw input on it.
      for (unsigned int k = n; k-- > 0;)
        peer().fn.send_recv_x11(static_cast<int>(k), (p[k].revents & POLLIN) != 0);
    }
    return false;
  }

  pid_t xvfb = -1;
  int display = -1;
};

TEST_F(X11, ClientsReachTheLocalServer) {
  for (std::string form : {":%d", "unix:%d.0", ":%d.0"}) {
    char value[32];
    // For display 99 the three forms give :99, unix:99.0 and :99.0, all of which name a display on
    // this machine.
    snprintf(value, sizeof value, form.c_str(), display);
    SCOPED_TRACE(value);
    setenv("DISPLAY", value, 1);
    peer().fn.set_use_x11(nullptr, 1);
    Term t;
    t.pty = open_pty(peer().uri(), "", "xdpyinfo", {"xdpyinfo"});
    ASSERT_NE(t.pty, nullptr);
    // What xdpyinfo prints comes from Xvfb itself.
    EXPECT_TRUE(run_with_x11(t, "screen #0:")) << t.out << xvfb_log();
    EXPECT_NE(t.out.find("vendor string:"), std::string::npos);
  }
}

TEST_F(X11, RemoteDisplayIsRefused) {
  setenv("DISPLAY", "otherhost:0", 1);
  peer().fn.set_use_x11(nullptr, 1);
  Capture cap;
  Term t;
  // The remote shell expands the variable, so "[]" means that no display was set there. The
  // session itself still opens and runs its command.
  t.pty = open_pty(peer().uri(), "", "echo", {"echo", "[${DISPLAY}]"});
  ASSERT_NE(t.pty, nullptr);
  EXPECT_TRUE(t.wait_for("[]"));
  EXPECT_NE(cap.text().find("X11 forwarding failed.\n"), std::string::npos);
}

}  // namespace

namespace {

// Closing the terminal while its transfer runs stops the thread first.
TEST_F(Transfer, ClosingTheTerminalStopsTheTransfer) {
  std::string dest = local + "/kept";
  write_file(dest, "old\n");
  write_file(remote + "/big", make_data(96 * 1024 * 1024, 11));
  char d[256], s[256];
  snprintf(d, sizeof d, "%s", dest.c_str());
  snprintf(s, sizeof s, "%s", (remote + "/big").c_str());
  // Called directly and not through run_scp, which would not return until the transfer is over.
  // The local buffers must hold the whole paths, as snprintf cuts at 255 characters.
  ASSERT_EQ(peer().fn.scp(t.pty, 1, d, s), 1);
  t.wait_for("*", 10000, t.out.size());
  t.close();
  EXPECT_EQ(read_file(dest), "old\n");
  // One entry means that only the old file is left and no partial download remains.
  EXPECT_EQ(sh("test $(ls -A '" + local + "' | wc -l) = 1"), 0);
  // A new terminal on a new connection works.
  Term again;
  again.pty = open_pty(peer().uri(), "", "echo", {"echo", "fresh"});
  ASSERT_NE(again.pty, nullptr);
  EXPECT_TRUE(again.wait_for("fresh"));
}

}  // namespace

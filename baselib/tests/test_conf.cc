// Options, usage text, configuration files and their in-place rewrite, and
// argument splitting.
#include <gtest/gtest.h>

#include <ombu/bl_args.h>
#include <ombu/bl_conf.h>
#include <ombu/bl_conf_io.h>
#include <ombu/bl_file.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Checks option parsing, usage text, the reading of configuration files, the two ways of writing
// them, and the splitting of a command string. The file tests work in a fresh temporary directory
// and compare the text left on disk. Where a test needs a crash, a file-size limit, another user
// id or several writers at once, it forks, so that the test process itself is unaffected, and the
// parent judges by exit status and file content. The link and fallback cases run through both
// writers by way of kConfWriters.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to read it.
void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// argv storage whose strings the parser may cut.
struct Args {
  std::vector<std::string> store;
  std::vector<char *> ptrs;
  int argc;
  char **argv;
  // The pointers refer to the strings in store and argv refers to ptrs, so neither vector may
  // change afterwards, and a copied Args would still point into the one it came from. As in
  // main(), a null follows the last argument and argc does not count it. The parser moves argc and
  // argv forward while store keeps owning the text.
  explicit Args(std::vector<std::string> a) : store(std::move(a)) {
    for (auto &s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    argc = static_cast<int>(store.size());
    argv = ptrs.data();
  }
};

// Covers the kinds of option: -x takes a value, -y has no long name, -b and -h are boolean (the
// 1), fontsize has no short name, and -e ends the options. The caller deletes the result.
bl_conf_t *sample_conf() {
  bl_init_prog("/usr/bin/prog", "1.2");
  bl_conf_t *conf = bl_conf_new();
  bl_conf_add_opt(conf, 'x', "xval", 0, "x", "x value");
  bl_conf_add_opt(conf, 'y', nullptr, 0, "y", "y value");
  bl_conf_add_opt(conf, 'b', "bold", 1, "bold", "use bold");
  bl_conf_add_opt(conf, 'h', nullptr, 1, "help", "show this help");
  bl_conf_add_opt(conf, '\0', "fontsize", 0, "fontsize", "font size");
  bl_conf_set_end_opt(conf, 'e', "exec", "exec_cmd", "execute");
  return conf;
}

// The list has no program name in front, since bl_parse_options() looks at argv[0] itself. Each
// successful call takes one argument off the front. A lone "-" counts as an option with an empty
// name, while "plain" makes the call return 0 and stays in place.
TEST(Options, ParseOptionsTakesOneArgument) {
  Args a({"-x=1", "--long", "-", "plain"});
  char *name, *value;
  ASSERT_EQ(bl_parse_options(&name, &value, &a.argc, &a.argv), 1);
  EXPECT_STREQ(name, "x");
  EXPECT_STREQ(value, "1");
  ASSERT_EQ(bl_parse_options(&name, &value, &a.argc, &a.argv), 1);
  EXPECT_STREQ(name, "long");
  EXPECT_EQ(value, nullptr);
  ASSERT_EQ(bl_parse_options(&name, &value, &a.argc, &a.argv), 1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(bl_parse_options(&name, &value, &a.argc, &a.argv), 0);
  EXPECT_EQ(a.argc, 1);
  EXPECT_STREQ(a.argv[0], "plain");
}

TEST(Options, StopsAtDoubleDashAndEndOption) {
  bl_conf_t *conf = sample_conf();
  Args a({"prog", "-x=1", "-y", "2", "--", "-z"});
  ASSERT_EQ(bl_conf_parse_args(conf, &a.argc, &a.argv, 0), 1);
  EXPECT_STREQ(bl_conf_get_value(conf, "x"), "1");
  EXPECT_STREQ(bl_conf_get_value(conf, "Y"), "2");  // keys ignore case
  // The "--" itself is left for the caller, together with what follows it.
  ASSERT_EQ(a.argc, 2);
  EXPECT_STREQ(a.argv[0], "--");
  EXPECT_STREQ(a.argv[1], "-z");

  Args b({"prog", "--fontsize", "-12", "-e", "ls", "-x", "3"});
  ASSERT_EQ(bl_conf_parse_args(conf, &b.argc, &b.argv, 0), 1);
  EXPECT_STREQ(bl_conf_get_value(conf, "fontsize"), "-12");  // a value may start with "-"
  EXPECT_STREQ(bl_conf_get_value(conf, "exec_cmd"), "true");
  // Unlike "--", the end option is consumed: the rest is the command "ls -x 3", and exec_cmd only
  // records that -e was given.
  ASSERT_EQ(b.argc, 3);
  EXPECT_STREQ(b.argv[0], "ls");
  // The "-x 3" behind -e belongs to the command, so x still has its value from the first parse.
  EXPECT_STREQ(bl_conf_get_value(conf, "x"), "1");
  bl_conf_delete(conf);
}

TEST(Options, BooleanValues) {
  // Each row gives a command line, the value expected for bold and the number of arguments left
  // over. A separate word is taken as the value when it is "true" or "false"; "other" is not, so
  // bold becomes true and the word is left. A value after "=" is stored as it stands, as "no"
  // shows.
  struct Case {
    std::vector<std::string> args;
    const char *bold;
    int left;
  } cases[] = {
      {{"prog", "-b", "false"}, "false", 0},  {{"prog", "-b", "true"}, "true", 0},
      {{"prog", "-b", "other"}, "true", 1},   {{"prog", "--bold=no"}, "no", 0},
      {{"prog", "--b"}, "true", 0},  // two dashes before a one-character name
      {{"prog", "-b", "-x", "5"}, "true", 0},
  };
  for (auto &c : cases) {
    bl_conf_t *conf = sample_conf();
    Args a(c.args);
    ASSERT_EQ(bl_conf_parse_args(conf, &a.argc, &a.argv, 0), 1);
    EXPECT_STREQ(bl_conf_get_value(conf, "bold"), c.bold);
    EXPECT_EQ(a.argc, c.left);
    bl_conf_delete(conf);
  }
}

TEST(Options, ErrorsPrintMessageAndUsage) {
  bl_conf_t *conf = sample_conf();
  {
    Args a({"prog", "-q"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(bl_conf_parse_args(conf, &a.argc, &a.argv, 0), 0);
    // The message goes to stderr and the usage text to stdout, so the two are captured and
    // compared apart.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "q is unknown option.\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("usage: prog", 0), 0u);
  }
  {
    Args a({"prog", "-ab", "-x", "7"});  // -ab is the long name ab
    // The final 1 lets the parser pass over the unknown ab and go on to -x; with 0, as in the
    // block above, an unknown option ends the parse with an error.
    ASSERT_EQ(bl_conf_parse_args(conf, &a.argc, &a.argv, 1), 1);
    EXPECT_STREQ(bl_conf_get_value(conf, "x"), "7");
  }
  {
    Args a({"prog", "-x"});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(bl_conf_parse_args(conf, &a.argc, &a.argv, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "x option requires value.\n");
    testing::internal::GetCapturedStdout();
    // x was "7" after the block above, so the failed option has also cleared the old value.
    EXPECT_EQ(bl_conf_get_value(conf, "x"), nullptr);
  }
  // A control character is refused as a short name, and so is an option with neither a short nor a
  // long name.
  EXPECT_EQ(bl_conf_add_opt(conf, '\x1f', "ctl", 0, "k", "h"), 0);
  EXPECT_EQ(bl_conf_add_opt(conf, '\0', nullptr, 0, "k", "h"), 0);
  bl_conf_delete(conf);
}

TEST(Options, UsageText) {
  bl_conf_t *conf = sample_conf();
  testing::internal::CaptureStdout();
  // An unknown option is the means of getting the usage text printed.
  Args a({"prog", "-q"});
  testing::internal::CaptureStderr();
  bl_conf_parse_args(conf, &a.argc, &a.argv, 0);
  testing::internal::GetCapturedStderr();
  // Options with a short name come in the order of that character, not in the order sample_conf()
  // added them; those with a long name only follow, and the end option has its own section.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "usage: prog [options] -e ...\n"
            "\n"
            "options:\n"
            " -b/--bold(=bool)   : use bold\n"
            " -h(=bool)          : show this help\n"
            " -x/--xval=value    : x value\n"
            " -y=value           : y value\n"
            "    --fontsize=value : font size\n"
            "\n"
            "end option:\n"
            " -e --exec ... : execute\n"
            "\n"
            "notice:\n"
            "(=bool) is \"=true\" or \"=false\".\n");
  bl_conf_delete(conf);
}

TEST(Options, NoEndOptionMeansLongOnlyOptionEndsParsing) {
  // The usage text below must show "tool.exe", so a backslash has to count as a path separator
  // here.
  bl_init_prog("C:\\bin\\tool.exe", "0");
  bl_conf_t *conf = bl_conf_new();
  bl_conf_add_opt(conf, 'f', "fontsize", 0, "fontsize", "size");
  bl_conf_add_opt(conf, '\0', "term", 1, "term", "terminal");
  Args a({"x", "--term", "-f", "3"});
  ASSERT_EQ(bl_conf_parse_args(conf, &a.argc, &a.argv, 0), 1);
  // With no end option set, --term takes that part: parsing stops right after it, "-f" and "3" are
  // left, and fontsize stays unset.
  EXPECT_EQ(a.argc, 2);
  EXPECT_EQ(bl_conf_get_value(conf, "fontsize"), nullptr);

  Args b({"x", "-q"});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  bl_conf_parse_args(conf, &b.argc, &b.argv, 0);
  testing::internal::GetCapturedStderr();
  std::string usage = testing::internal::GetCapturedStdout();
  // --term is listed under "end option", with a bare "-" where a short name would stand.
  EXPECT_EQ(usage.rfind("usage: tool.exe [options]\n\noptions:\n -f/--fontsize=value : size\n"
                        "\nend option:\n - --term ... : terminal\n",
                        0),
            0u)
      << usage;
  bl_conf_delete(conf);
}

// Help and version end the process, so each runs in the child that EXPECT_EXIT makes. The
// configuration is built inside the statement and so lives in that child. The expected status is
// 1, not 0.
TEST(Options, HelpAndVersionExitWithStatusOne) {
  EXPECT_EXIT(
      {
        bl_conf_t *conf = sample_conf();
        Args a({"prog", "-x", "1", "-h"});
        bl_conf_parse_args(conf, &a.argc, &a.argv, 0);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        bl_conf_t *conf = sample_conf();
        bl_conf_add_opt(conf, 'v', "version", 1, "version", "version");
        Args a({"prog", "-v"});
        bl_conf_parse_args(conf, &a.argc, &a.argv, 0);
      },
      testing::ExitedWithCode(1), "");
}

TEST(ConfFile, ReadLinesAndComments) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/conf";
  // A '#' starts a comment at the start of a line or after a blank, so "a#b" is kept whole. When
  // several qualify, the cut is at the last one: "a #b #c" gives "a #b". Lines without '=' are
  // skipped, blanks around keys and values are dropped, and a tab inside a value stays.
  std::string text =
      "# comment = no\n"
      "\n"
      "  key1 = a#b\n"
      "key2=a #b\n"
      "key3 =\ta #b #c  \n"
      "no equals sign\n"
      "key4 = \n"
      "key5\t=\tspaced value\t\n"
      "\tkey6 = x\tlast\n";
  static const char nul_line[] = "key7 = before\0after\n";  // a NUL byte cuts the line
  // The explicit length keeps the inner zero byte and drops just the literal's own terminator;
  // appending the array as a C string would stop at "before".
  text += std::string(nul_line, sizeof(nul_line) - 1);
  text += "key8 = end";  // no final line feed
  write_file(path, text);

  bl_file_t *from = bl_file_open(path.c_str(), "r");
  ASSERT_NE(from, nullptr);
  std::vector<std::pair<std::string, std::string>> got;
  char *key, *value;
  while (bl_conf_io_read(from, &key, &value)) got.emplace_back(key, value);
  bl_file_close(from);
  std::vector<std::pair<std::string, std::string>> want = {
      {"key1", "a#b"},          {"key2", "a"},       {"key3", "a #b"},   {"key4", ""},
      {"key5", "spaced value"}, {"key6", "x\tlast"}, {"key7", "before"}, {"key8", "end"}};
  EXPECT_EQ(got, want);

  bl_conf_t *conf = bl_conf_new();
  ASSERT_EQ(bl_conf_read(conf, path.c_str()), 1);
  EXPECT_STREQ(bl_conf_get_value(conf, "KEY3"), "a #b");
  // A missing file is reported as 0, and the keys read before it must still be there for the write
  // that follows.
  EXPECT_EQ(bl_conf_read(conf, (dir + "/missing").c_str()), 0);
  ASSERT_EQ(bl_conf_write(conf, (dir + "/out").c_str()), 1);
  bl_conf_t *again = bl_conf_new();
  ASSERT_EQ(bl_conf_read(again, (dir + "/out").c_str()), 1);
  // Values holding " #" do not survive a round trip (the reader takes it for
  // a comment); every other value does.
  for (auto &kv : want) {
    if (kv.second.find(" #") == std::string::npos) {
      EXPECT_STREQ(bl_conf_get_value(again, kv.first.c_str()), kv.second.c_str());
    }
  }
  bl_conf_delete(again);
  bl_conf_delete(conf);
  remove_tree(dir);
}

TEST(ConfFile, OverlongLinesAndStoreGrowth) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/conf";
  // One line of over 100000 bytes has to come back uncut.
  std::string big(100000, 'v');
  std::string text = "long = " + big + "\n";
  for (int i = 0; i < 100; i++) text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  write_file(path, text);
  bl_conf_t *conf = bl_conf_new();
  ASSERT_EQ(bl_conf_read(conf, path.c_str()), 1);
  EXPECT_EQ(bl_conf_get_value(conf, "long"), big);
  // All 100 short keys must be found again, here in upper case, to show that none is lost as the
  // store fills.
  for (int i = 0; i < 100; i++) {
    EXPECT_STREQ(bl_conf_get_value(conf, ("K" + std::to_string(i)).c_str()),
                 std::to_string(i).c_str());
  }
  bl_conf_delete(conf);
  remove_tree(dir);
}

TEST(ConfFile, RewriteInPlaceKeepsCommentsAndOrder) {
  std::string dir = make_temp_dir();
  // Neither sub nor dir exists yet.
  std::string path = dir + "/sub/dir/main.conf";
  // A missing file (and its directories) is created.
  bl_conf_write_t *w = bl_conf_write_open(path.c_str());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(bl_conf_io_write(w, "a", "1"), 1);
  // A null value is written as an empty one, while a null key is refused without spoiling the rest
  // of the rewrite.
  EXPECT_EQ(bl_conf_io_write(w, "b", nullptr), 1);
  EXPECT_EQ(bl_conf_io_write(w, nullptr, "x"), 0);
  EXPECT_EQ(bl_conf_write_close(w), 1);
  EXPECT_EQ(read_file(path), "a = 1\nb = \n");

  // The text sets traps: a comment that looks like a setting, uneven blanks, a comment behind a
  // value, and a last line with neither '=' nor a line feed.
  write_file(path,
             "# fontsize = 1 (comment)\n"
             "fontsize = 10\n"
             "\n"
             "  fg =  red # colour\n"
             "tail without equals");
  chmod(path.c_str(), 0640);
  w = bl_conf_write_open(path.c_str());
  ASSERT_NE(w, nullptr);
  // "font" is a prefix of "fontsize" and must not match that line. As a new key it goes to the
  // end, after the unfinished last line has been given its line feed.
  EXPECT_EQ(bl_conf_io_write(w, "font", "mono"), 1);
  EXPECT_EQ(bl_conf_io_write(w, "fg", "blue"), 1);
  // A second write of the same key replaces the first, so only "green" is stored. The "# colour"
  // comment goes away with the old value.
  EXPECT_EQ(bl_conf_io_write(w, "fg", "green"), 1);
  EXPECT_EQ(bl_conf_io_write(w, "fontsize", "12"), 1);
  // The file is untouched until the writer closes.
  EXPECT_EQ(read_file(path).rfind("# fontsize = 1 (comment)\nfontsize = 10\n", 0), 0u);
  EXPECT_EQ(bl_conf_write_close(w), 1);
  EXPECT_EQ(read_file(path),
            "# fontsize = 1 (comment)\n"
            "fontsize = 12\n"
            "\n"
            "fg = green\n"
            "tail without equals\n"
            "font = mono\n");
  // The permission bits set before the rewrite must still be there after it.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left beside it.
  std::string ls = dir + "/sub/dir";
  // The count of 1 is main.conf itself; ls -A lists hidden names too, so a leftover starting with
  // a dot would be noticed.
  EXPECT_EQ(system(("test $(ls -A '" + ls + "' | wc -l) -eq 1").c_str()), 0);
  remove_tree(dir);
}

// A rewriter that dies between opening and closing leaves the old text in
// place, and its lock goes with it.
TEST(ConfFile, CrashMidwayKeepsTheOldText) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/user.conf";
  const std::string old_text = "# mine\nfontsize = 10\nfg = red\n";
  write_file(path, old_text);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bl_conf_write_t *w = bl_conf_write_open(path.c_str());
    if (!w) _exit(1);
    bl_conf_io_write(w, "fontsize", "99");
    // Writes straight to the writer's stream, and the flush pushes the text out of the stdio
    // buffer, so that the kill comes when data has really been written.
    fputs("partial = text\n", w->to);  // something already on its way out
    fflush(w->to);
    // SIGKILL cannot be caught, so no cleanup code gets a chance to run.
    raise(SIGKILL);
  }
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_file(path), old_text);

  bl_conf_write_t *w = bl_conf_write_open(path.c_str());  // would block on a kept lock
  ASSERT_NE(w, nullptr);
  bl_conf_io_write(w, "fontsize", "11");
  ASSERT_EQ(bl_conf_write_close(w), 1);
  EXPECT_EQ(read_file(path), "# mine\nfontsize = 11\nfg = red\n");
  remove_tree(dir);
}

// Writing the store replaces the file whole: a write that fails midway (here
// the file-size limit) leaves the old text, and the mode and a symbolic link
// are kept.
TEST(ConfFile, WriteReplacesTheFileWhole) {
  std::string dir = make_temp_dir();
  const std::string old_text = "fontsize = 10\n";
  write_file(dir + "/real.conf", old_text);
  ASSERT_EQ(chmod((dir + "/real.conf").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.conf", (dir + "/link.conf").c_str()), 0);
  // The 5000-byte value takes the new text well past the limit of 1024 set in the child.
  write_file(dir + "/new.conf", "fontsize = 12\nlong = " + std::string(5000, 'x') + "\n");
  bl_conf_t *conf = bl_conf_new();
  ASSERT_EQ(bl_conf_read(conf, (dir + "/new.conf").c_str()), 1);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // SIGXFSZ would end the process by default; when it is ignored, the write past the limit
    // returns an error that bl_conf_write() can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
    // The sense is turned round: the child exits with 0 when the write failed, as it should.
    // _exit() skips the exit handlers and stdio buffers inherited from the parent.
    _exit(bl_conf_write(conf, (dir + "/link.conf").c_str()) == 0 ? 0 : 1);
  }
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the failed write was reported as success";
  EXPECT_EQ(read_file(dir + "/real.conf"), old_text);

  // The parent has no such limit, so the same store now goes through the link and must arrive in
  // real.conf.
  ASSERT_EQ(bl_conf_write(conf, (dir + "/link.conf").c_str()), 1);
  struct stat st;
  // lstat() looks at the link itself; stat() would follow it and could not tell whether the link
  // had been replaced by a plain file.
  ASSERT_EQ(lstat((dir + "/link.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((dir + "/real.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  bl_conf_t *again = bl_conf_new();
  ASSERT_EQ(bl_conf_read(again, (dir + "/real.conf").c_str()), 1);
  EXPECT_STREQ(bl_conf_get_value(again, "fontsize"), "12");
  EXPECT_EQ(strlen(bl_conf_get_value(again, "long")), 5000u);
  bl_conf_delete(again);
  bl_conf_delete(conf);
  // Nothing but the three files is left in the directory.
  ASSERT_EQ(system(("test $(ls -A " + dir + " | wc -l) -eq 3").c_str()), 0);
  remove_tree(dir);
}

TEST(ConfFile, RewriteThroughSymlinkKeepsTheLink) {
  std::string dir = make_temp_dir();
  write_file(dir + "/real.conf", "k = 1\n");
  ASSERT_EQ(symlink("real.conf", (dir + "/link.conf").c_str()), 0);
  bl_conf_write_t *w = bl_conf_write_open((dir + "/link.conf").c_str());
  ASSERT_NE(w, nullptr);
  bl_conf_io_write(w, "k", "2");
  ASSERT_EQ(bl_conf_write_close(w), 1);
  struct stat st;
  // The link must still be a link, with the new text in the file it points to.
  ASSERT_EQ(lstat((dir + "/link.conf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir + "/real.conf"), "k = 2\n");
  remove_tree(dir);
}

// Rewriters in several processes are serialised by the lock: none of their
// keys is lost, and a reader never sees a partial file.
TEST(ConfFile, ConcurrentRewritersLoseNothing) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/shared.conf";
  write_file(path, "# header\n");
  // 4 processes with 25 rounds each add 100 different keys, p0_0 to p3_24.
  constexpr int kProcs = 4, kRounds = 25;
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; p++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int r = 0; r < kRounds; r++) {
        // Each round opens the file anew, so it has to start from the text that the other
        // processes have stored by then; working from older text would drop their keys.
        bl_conf_write_t *w = bl_conf_write_open(path.c_str());
        if (!w) _exit(2);
        std::string key = "p" + std::to_string(p) + "_" + std::to_string(r);
        bl_conf_io_write(w, key.c_str(), "v");
        if (!bl_conf_write_close(w)) _exit(3);
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  // Every snapshot read meanwhile starts with the header line.
  int torn = 0;
  // The children are waited for after this loop, so these reads can fall between and during their
  // rewrites.
  for (int i = 0; i < 200; i++) {
    if (read_file(path).rfind("# header\n", 0) != 0) torn++;
  }
  for (pid_t pid : kids) {
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(torn, 0);
  bl_conf_t *conf = bl_conf_new();
  ASSERT_EQ(bl_conf_read(conf, path.c_str()), 1);
  // Counts the lost keys rather than stopping at the first, so a failure shows how many are gone.
  int missing = 0;
  for (int p = 0; p < kProcs; p++)
    for (int r = 0; r < kRounds; r++)
      if (!bl_conf_get_value(conf, ("p" + std::to_string(p) + "_" + std::to_string(r)).c_str()))
        missing++;
  EXPECT_EQ(missing, 0);
  bl_conf_delete(conf);
  remove_tree(dir);
}

// The two writers of a configuration file, each making k's value `value`;
// true when the writer reported success.
bool write_store(const std::string &path, const std::string &value) {
  bl_conf_t *conf = bl_conf_new();
  if (!conf) return false;
  bl_conf_add_opt(conf, 'k', nullptr, 0, "k", "k");
  // The value enters the store by way of the command line "-k value".
  Args args({"prog", "-k", value});
  // The file is written only if the parse succeeded, so a refused value leaves it alone.
  bool ok = bl_conf_parse_args(conf, &args.argc, &args.argv, 0) == 1 &&
            bl_conf_write(conf, path.c_str()) == 1;
  bl_conf_delete(conf);
  return ok;
}
// Edits k within the existing text instead of writing a whole store. The result is that of
// bl_conf_write_close(), since the new text reaches the file there.
bool write_rewrite(const std::string &path, const std::string &value) {
  bl_conf_write_t *w = bl_conf_write_open(path.c_str());
  if (!w) return false;
  bl_conf_io_write(w, "k", value.c_str());
  return bl_conf_write_close(w) == 1;
}
// Gives both writers one signature, so that a test can run the same case through each and name the
// one that failed. WriterNeverClosedLeavesNothingBehind picks the second entry by index, so the
// order matters.
struct ConfWriter {
  const char *name;
  bool (*write)(const std::string &, const std::string &);
} const kConfWriters[] = {{"bl_conf_write", write_store}, {"bl_conf_write_open", write_rewrite}};

// Falls back to a fixed number where the user database has no such entry. run_writer() and the
// folder case must agree on the id, or the child would not own the files made for it.
uid_t nobody_uid() {
  const struct passwd *pw = getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

// Runs a writer in a child process, as the user nobody when `as_nobody` is
// set and we are root (so that folder permissions apply), with a file-size
// limit when `fsize_limit` is non-zero; true when it reported success.
bool run_writer(const ConfWriter &w, const std::string &path, const std::string &value,
                bool as_nobody = false, rlim_t fsize_limit = 0) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Only root can change to another user. Anyone else keeps the current id, to which folder
    // permissions apply already.
    if (as_nobody && geteuid() == 0) {
      const struct passwd *pw = getpwnam("nobody");
      // The group has to go first: once the user id is given up, the process may no longer change
      // its group.
      if (setgid(pw ? pw->pw_gid : 65534) != 0 || setuid(nobody_uid()) != 0) _exit(3);
    }
    if (fsize_limit) {
      // Without this the limit would kill the child, and the writer could not show how it deals
      // with the error.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {fsize_limit, fsize_limit};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    _exit(w.write(path, value) ? 0 : 1);
  }
  int status;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A writer that failed (1), an id that could not be changed (3) and death by a signal all count
  // as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Everything under dir, as sorted relative names ("sub/" for a folder).
std::vector<std::string> entries_of(const std::string &dir, const std::string &rel = "") {
  std::vector<std::string> out;
  DIR *d = opendir((dir + "/" + rel).c_str());
  if (!d) return out;
  while (const struct dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string r = rel + name;
    // lstat() makes a link to a folder count as a plain entry; following it could leave the tree
    // or go round in circles.
    if (lstat((dir + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      out.push_back(r + "/");
      for (auto &sub : entries_of(dir, r + "/")) out.push_back(sub);
    } else {
      out.push_back(r);
    }
  }
  closedir(d);
  // readdir() gives no fixed order, and the expected lists are compared element by element. "sub/"
  // sorts just before "sub/mid.conf".
  std::sort(out.begin(), out.end());
  return out;
}

// Does not follow the link, so a link whose target is missing counts as well.
bool is_symlink(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The name has 245 + 5 = 250 bytes; the 7 of ".XXXXXX" would make 257, over the usual limit of
// 255.
const std::string kLongName = std::string(245, 'c') + ".conf";  // no room for ".XXXXXX"

// Rewriting through links, hard links, and where no temporary file can be
// made beside the file. Each case starts from the text "k = 1111111111\n"
// (longer than the new one, so an in-place rewrite must cut it) and both
// writers must leave "k = 2\n" where the case says, the links as links, and
// nothing else behind.
TEST(ConfFile, RewriteKeepsLinksAndFallsBackInPlace) {
  const std::string old_text = "k = 1111111111\n";
  // setup builds the files in an empty folder, and the writer is then given write_to. new_text_at
  // names the files that must hold the new text, links those that must still be links, and entries
  // the complete listing, so a leftover temporary file fails the case. All names are relative to
  // the temporary folder.
  struct Case {
    const char *name;
    void (*setup)(const std::string &dir, const std::string &old_text);
    std::string write_to;
    std::vector<std::string> new_text_at;
    std::vector<std::string> links;
    std::vector<std::string> entries;
    bool as_nobody;
  } cases[] = {
      {"symbolic link",
       [](const std::string &d, const std::string &t) {
         write_file(d + "/real.conf", t);
         symlink("real.conf", (d + "/link.conf").c_str());
       },
       "link.conf",
       {"real.conf"},
       {"link.conf"},
       {"link.conf", "real.conf"},
       false},
      {"dangling link",
       [](const std::string &d, const std::string &) {
         // The target does not exist, so the writer has to create real.conf rather than put a file
         // in place of the link.
         symlink("real.conf", (d + "/link.conf").c_str());
       },
       "link.conf",
       {"real.conf"},
       {"link.conf"},
       {"link.conf", "real.conf"},
       false},
      {"chain of relative links across folders",
       [](const std::string &d, const std::string &t) {
         mkdir((d + "/sub").c_str(), 0700);
         write_file(d + "/real.conf", t);
         symlink("sub/mid.conf", (d + "/link.conf").c_str());
         // This target is relative to sub, the folder that holds the link, and not to the folder
         // of the first link or the current directory.
         symlink("../real.conf", (d + "/sub/mid.conf").c_str());
       },
       "link.conf",
       {"real.conf"},
       {"link.conf", "sub/mid.conf"},
       {"link.conf", "real.conf", "sub/", "sub/mid.conf"},
       false},
      {"hard link",
       [](const std::string &d, const std::string &t) {
         write_file(d + "/real.conf", t);
         // Both names belong to one file. Renaming a new file over real.conf would leave the old
         // text under other.conf, so this case needs a rewrite in place.
         link((d + "/real.conf").c_str(), (d + "/other.conf").c_str());
       },
       "real.conf",
       {"real.conf", "other.conf"},
       {},
       {"other.conf", "real.conf"},
       false},
      {"name too long for a temporary file",
       [](const std::string &d, const std::string &t) { write_file(d + "/" + kLongName, t); },
       kLongName,
       {kLongName},
       {},
       {kLongName},
       false},
      {"folder that takes no new file",
       [](const std::string &d, const std::string &t) {
         // The child may run as nobody and has to be able to pass through the outer folder.
         chmod(d.c_str(), 0755);
         mkdir((d + "/ro").c_str(), 0755);
         write_file(d + "/ro/f.conf", t);
         if (geteuid() == 0) {
           // nobody becomes the owner of the folder and the file, so the file can be written. The
           // -1 leaves the group as it is.
           chown((d + "/ro").c_str(), nobody_uid(), static_cast<gid_t>(-1));
           chown((d + "/ro/f.conf").c_str(), nobody_uid(), static_cast<gid_t>(-1));
         }
         // This comes last because f.conf could not be created afterwards. Without write
         // permission even the owner can add no file to the folder, which leaves a rewrite in
         // place as the only way.
         chmod((d + "/ro").c_str(), 0555);
       },
       "ro/f.conf",
       {"ro/f.conf"},
       {},
       {"ro/", "ro/f.conf"},
       true},
  };
  for (const Case &c : cases) {
    for (const ConfWriter &w : kConfWriters) {
      SCOPED_TRACE(std::string(c.name) + ", " + w.name);
      // Each pair of case and writer gets its own folder, so the second writer does not start from
      // the first one's result.
      std::string dir = make_temp_dir();
      c.setup(dir, old_text);
      EXPECT_TRUE(run_writer(w, dir + "/" + c.write_to, "2", c.as_nobody));
      for (const auto &name : c.new_text_at)
        EXPECT_EQ(read_file(dir + "/" + name), "k = 2\n") << name;
      for (const auto &name : c.links) EXPECT_TRUE(is_symlink(dir + "/" + name)) << name;
      EXPECT_EQ(entries_of(dir), c.entries);
      // Two names appear only in the hard link case. Equal text alone could come from two separate
      // files, so the inode numbers are compared too.
      if (c.new_text_at.size() == 2) {
        struct stat a, b;
        ASSERT_EQ(stat((dir + "/" + c.new_text_at[0]).c_str(), &a), 0);
        ASSERT_EQ(stat((dir + "/" + c.new_text_at[1]).c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);  // still one file
      }
      // Makes the read-only folder writable again so that remove_tree() can empty it. In the other
      // cases there is no "ro" and the call just fails.
      chmod((dir + "/ro").c_str(), 0755);
      remove_tree(dir);
    }
  }
}

// An in-place rewrite that cannot grow the file (here the file-size limit)
// fails and keeps the old text whole, however the new text would have been
// stored.
TEST(ConfFile, InPlaceRewriteThatCannotGrowKeepsTheOldText) {
  const std::string old_text = "k = 1\n";
  for (const ConfWriter &w : kConfWriters) {
    SCOPED_TRACE(w.name);
    std::string dir = make_temp_dir();
    // The long name leaves no room for a temporary file beside it, which forces the rewrite in
    // place.
    std::string path = dir + "/" + kLongName;
    write_file(path, old_text);
    // The new text would need 4 + 5000 + 1 = 5005 bytes against a limit of 1024, so the writer has
    // to report failure.
    EXPECT_FALSE(run_writer(w, path, std::string(5000, 'x'), false, 1024));
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(entries_of(dir), std::vector<std::string>{kLongName});
    EXPECT_TRUE(run_writer(w, path, std::string(500, 'y')));  // within the limit
    EXPECT_EQ(read_file(path), "k = " + std::string(500, 'y') + "\n");
    remove_tree(dir);
  }
}

// A writer that is opened and never closed leaves the file as it was and
// nothing beside it; its lock ends with its process.
TEST(ConfFile, WriterNeverClosedLeavesNothingBehind) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/user.conf";
  write_file(path, "k = 1\n");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bl_conf_write_t *w = bl_conf_write_open(path.c_str());
    if (!w) _exit(1);
    bl_conf_io_write(w, "k", "2");
    // Exits without closing the writer. The status 0 tells the parent that opening worked, so the
    // unchanged file is not merely the result of a failed open.
    _exit(0);
  }
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(path), "k = 1\n");
  EXPECT_EQ(entries_of(dir), std::vector<std::string>{"user.conf"});
  // Uses the rewriting entry because it takes the lock: one left over from the dead child would
  // keep it waiting.
  EXPECT_TRUE(run_writer(kConfWriters[1], path, "3"));
  EXPECT_EQ(read_file(path), "k = 3\n");
  remove_tree(dir);
}

TEST(ConfFile, WriteOpenFailsWhereNothingCanBeWritten) {
  // Folders cannot be created under /proc, not even by root, so this also fails when the tests run
  // as root.
  EXPECT_EQ(bl_conf_write_open("/proc/self/no/such/dir/x.conf"), nullptr);
  EXPECT_EQ(bl_conf_write_open(nullptr), nullptr);
}

TEST(Args, SplitCommandString) {
  // Splits at blanks; a backslash before a blank or a quote makes it an ordinary character, and
  // before anything else it is kept, as in "x\y". A quote opens a quoted part only at the start of
  // an argument, and either kind of quote closes it, so 'x"y gives x and y. A lone quote gives one
  // empty argument, and an empty string gives none.
  struct Case {
    std::string in;
    std::vector<std::string> want;
  } cases[] = {
      {"a \"b c\" d\\ e", {"a", "b c", "d e"}},
      {"'x\"y", {"x", "y"}},
      {"  lead  trail  ", {"lead", "trail"}},
      {"", {}},
      {"\"", {""}},
      {"a\"b c", {"a\"b", "c"}},        // quotes inside an unquoted argument
      {"\"q\\\"s\" t", {"q\"s", "t"}},  // escaped quote inside quotes
      {"x\\y \\'z", {"x\\y", "'z"}},
      {"'a b'c", {"a b", "c"}},  // a closing quote ends the argument
  };
  for (auto &c : cases) {
    // The splitter works inside the string it is given, so each case passes a copy and keeps the
    // original for the failure message.
    std::string s = c.in;
    // Blanks and quotes are what can separate arguments, so their count plus 2 leaves room for the
    // arguments and the closing null. The slots start out as a non-null value, so the null found
    // at argc below must have been written by the splitter.
    std::vector<char *> vec(bl_count_char_in_str(s.c_str(), ' ') +
                                bl_count_char_in_str(s.c_str(), '"') +
                                bl_count_char_in_str(s.c_str(), '\'') + 2,
                            reinterpret_cast<char *>(1));
    int argc = -1;
    ASSERT_EQ(_bl_arg_str_to_array(vec.data(), &argc, s.data()), vec.data());
    std::vector<std::string> got(vec.data(), vec.data() + argc);
    EXPECT_EQ(got, c.want) << c.in;
    EXPECT_EQ(vec[static_cast<size_t>(argc)], nullptr);
  }
  int argc;
  // This form takes a string literal, which must not be written to, and supplies the array itself.
  char **argv = bl_arg_str_to_array(&argc, "ls -l 'my dir'");
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(argv[2], "my dir");
}

}  // namespace

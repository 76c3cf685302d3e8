// Module loading, close-at-exit, configuration paths, URIs and the file
// helpers.
#include <gtest/gtest.h>

#include <ombu/bl_dl.h>
#include <ombu/bl_file.h>
#include <ombu/bl_path.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Where the build put the module copies (see CMakeLists.txt).
std::string mod_dir() { return OMBU_TEST_MODDIR "/"; }

// Resolves the module's exported function by name and calls it. A failed lookup gives -1, which
// none of the module copies answers (they return 1, 2 and 3).
int module_value(bl_dl_handle_t h) {
  auto fn = reinterpret_cast<int (*)(void)>(bl_dl_func_symbol(h, "ombu_testmod_value"));
  return fn ? fn() : -1;
}

// RTLD_NOLOAD yields a handle only when the object is already mapped, so the probe itself loads
// nothing. A successful probe still adds a reference, and without the dlclose the module would
// stay mapped past bl_dl_close_all.
bool is_loaded(const std::string &path) {
  void *h = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST(Modules, DirectoryFirstThenDefaultPath) {
  // The copy in the directory answers 2; the one on the default search path
  // (the build tree's lib/, through LD_LIBRARY_PATH) answers 1.
  bl_dl_handle_t in_dir = bl_dl_open(mod_dir().c_str(), "ombu_testmod");
  ASSERT_NE(in_dir, nullptr);
  EXPECT_EQ(module_value(in_dir), 2);
  bl_dl_handle_t on_path = bl_dl_open("", "ombu_testmod");
  ASSERT_NE(on_path, nullptr);
  EXPECT_EQ(module_value(on_path), 1);
  EXPECT_EQ(bl_dl_func_symbol(on_path, "no_such_symbol"), nullptr);
  // Nonzero means success here, the opposite of dlclose.
  EXPECT_NE(bl_dl_close(in_dir), 0);
  EXPECT_NE(bl_dl_close(on_path), 0);

  // Without the "lib" prefix: the second candidate name.
  bl_dl_handle_t plain = bl_dl_open(mod_dir().c_str(), "ombu_plainmod");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(module_value(plain), 3);
  bl_dl_close(plain);

  EXPECT_EQ(bl_dl_open("", "ombu_no_such_module"), nullptr);
  EXPECT_EQ(bl_dl_open("/nonexistent/", "ombu_testmod"), nullptr);
  // A 400-byte component is longer than a Linux file name may be (255), so the open has to fail
  // cleanly with null.
  std::string huge(400, 'd');
  EXPECT_EQ(bl_dl_open(("/" + huge + "/").c_str(), "ombu_testmod"), nullptr);
}

// Two opens of one file give the same handle with a reference count of two. Listing h1 keeps its
// reference, listing h2 drops one (2 to 1, still mapped), and bl_dl_close_all drops the last.
TEST(Modules, CloseAtExitListsEachHandleOnce) {
  std::string path = mod_dir() + "libombu_testmod.so";
  bl_dl_handle_t h1 = bl_dl_open(mod_dir().c_str(), "ombu_testmod");
  bl_dl_handle_t h2 = bl_dl_open(mod_dir().c_str(), "ombu_testmod");
  ASSERT_NE(h1, nullptr);
  ASSERT_EQ(h1, h2);
  EXPECT_EQ(bl_dl_close_at_exit(h1), 1);
  EXPECT_EQ(bl_dl_close_at_exit(h2), 1);  // releases the second open at once
  EXPECT_TRUE(is_loaded(path));
  bl_dl_close_all();
  EXPECT_FALSE(is_loaded(path));  // one close for the one listed entry was enough
  bl_dl_close_all();              // empty list: nothing to do
}

// The name must end in exactly ".so" with at least one character before it. The compare is
// case-sensitive, and a null name is answered with 0 as well.
TEST(Modules, IsModule) {
  struct Case {
    const char *name;
    int want;
  } cases[] = {{"libx.so", 1}, {"a.so", 1}, {".so", 0},  {"x.SO", 0},
               {"x.so.1", 0},  {"", 0},     {nullptr, 0}};
  for (auto &c : cases) EXPECT_EQ(bl_dl_is_module(c.name), c.want) << (c.name ? c.name : "null");
}

TEST(Paths, UserAndSystemRcPaths) {
  {
    TempHome home;
    home.mkdir(".config/quillon");
    // Only the directory part has to exist under .config; the file itself does not. The returned
    // string is allocated, so each result is freed before p is reused.
    char *p = bl_get_user_rc_path("quillon/skk-jisyo");
    EXPECT_EQ(p, home.path + "/.config/quillon/skk-jisyo");
    free(p);
    // The fallback puts the dot on the first component: "other/file" becomes ".other/file"
    // directly under the home directory.
    p = bl_get_user_rc_path("other/file");  // directory missing under .config
    EXPECT_EQ(p, home.path + "/.other/file");
    free(p);
    home.mkdir(".config/plain");  // a name without "/" never goes to .config
    p = bl_get_user_rc_path("plain");
    EXPECT_EQ(p, home.path + "/.plain");
    free(p);
    EXPECT_STREQ(bl_get_home_dir(), home.path.c_str());
    // An empty HOME counts as no home. The changed answer also shows that the variable is read
    // again on each call.
    setenv("HOME", "", 1);
    EXPECT_EQ(bl_get_home_dir(), nullptr);
    EXPECT_EQ(bl_get_user_rc_path("x"), nullptr);
    unsetenv("HOME");
    EXPECT_EQ(bl_get_user_rc_path("x"), nullptr);
  }
  // Null is expected while no system directory is set, so this check has to come before the
  // setter.
  EXPECT_EQ(bl_get_sys_rc_path("main"), nullptr);
  bl_set_sys_conf_dir("/etc/quillon");
  char *p = bl_get_sys_rc_path("main");
  EXPECT_STREQ(p, "/etc/quillon/main");
  free(p);
  // The directory is process-wide state; clearing it keeps it out of tests that run later.
  bl_set_sys_conf_dir(nullptr);
}

TEST(Paths, ConversionCopiesWhenItFits) {
  // Eight bytes hold "/a/b" with its terminator (5) but not "/much/too/long" (15).
  char buf[8];
  EXPECT_EQ(bl_conv_to_win32_path("/a/b", buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "/a/b");
  EXPECT_EQ(bl_conv_to_posix_path("/a/b", buf, sizeof(buf)), 0);
  testing::internal::CaptureStderr();
  EXPECT_LT(bl_conv_to_win32_path("/much/too/long", buf, sizeof(buf)), 0);
  EXPECT_LT(bl_conv_to_posix_path("/much/too/long", buf, sizeof(buf)), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARN: Couldn't convert /much/too/long to win32 path.\n"
            "WARN: Couldn't convert /much/too/long to posix path.\n");
}

TEST(Uri, Grammar) {
  struct Case {
    const char *uri;
    const char *proto, *user, *host, *port, *path, *encoding;
  } cases[] = {
      {"ssh://me@example.org:22:eucjp/x", "ssh", "me", "example.org", "22", "x", "eucjp"},
      {"me@host:22:eucjp/x", nullptr, "me", "host", "22", "x", "eucjp"},
      {"host:utf8", nullptr, nullptr, "host", nullptr, nullptr, "utf8"},
      {"ssh://", nullptr, nullptr, "ssh", nullptr, "/", ""},
      {"host:22", nullptr, nullptr, "host", "22", nullptr, nullptr},
      {"host:22x", nullptr, nullptr, "host", "22", nullptr, ""},
      {"telnet://h", "telnet", nullptr, "h", nullptr, nullptr, nullptr},
      {"rlogin://u@h/", "rlogin", "u", "h", nullptr, nullptr, nullptr},
      {"ftp://a@b@c", "ftp", "a", "b@c", nullptr, nullptr, nullptr},
      {"telnet://", nullptr, nullptr, "telnet", nullptr, "/", ""},
      {"", nullptr, nullptr, "", nullptr, nullptr, nullptr},
      {":::", nullptr, nullptr, "", nullptr, nullptr, "::"},
      {"h/p@q:1", nullptr, nullptr, "h", nullptr, "p@q:1", nullptr},
  };
  // Maps null to a visible text, so that an absent field and an empty one compare as different and
  // no std::string is built from null.
  auto s = [](const char *p) { return p ? std::string(p) : std::string("(null)"); };
  for (auto &c : cases) {
    // The parser takes a writable buffer, so each case gets its own copy and c.uri stays whole for
    // the messages. The results are not freed, and buf outlives the compares.
    std::string buf = c.uri;
    char *proto, *user, *host, *port, *path, *encoding;
    ASSERT_EQ(bl_parse_uri(&proto, &user, &host, &port, &path, &encoding, buf.data()), 1);
    EXPECT_EQ(s(proto), s(c.proto)) << c.uri;
    EXPECT_EQ(s(user), s(c.user)) << c.uri;
    EXPECT_EQ(s(host), s(c.host)) << c.uri;
    EXPECT_EQ(s(port), s(c.port)) << c.uri;
    EXPECT_EQ(s(path), s(c.path)) << c.uri;
    EXPECT_EQ(s(encoding), s(c.encoding)) << c.uri;
  }
  // Output pointers may be null for parts the caller does not want. A null URI gives 0.
  char only_host[] = "user@h";
  char *host;
  EXPECT_EQ(bl_parse_uri(nullptr, nullptr, &host, nullptr, nullptr, nullptr, only_host), 1);
  EXPECT_STREQ(host, "h");
  EXPECT_EQ(bl_parse_uri(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Files, GetLine) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/lines";
  std::string longline(1500, 'z');
  std::ofstream(path) << "ab\n\n" << longline << "\nlast";
  bl_file_t *f = bl_file_open(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // The newline belongs to the line. A last line without one is returned with its terminating NUL
  // counted, so "last" has length 5; the explicit size keeps that NUL in the expected string.
  struct Want {
    std::string bytes;
  } want[] = {{"ab\n"}, {"\n"}, {longline + "\n"}, {std::string("last\0", 5)}};
  for (auto &w : want) {
    size_t len = 0;
    char *line = bl_file_get_line(f, &len);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line, len), w.bytes);
  }
  size_t len;
  EXPECT_EQ(bl_file_get_line(f, &len), nullptr);
  bl_file_close(f);

  std::ofstream(dir + "/empty").flush();
  f = bl_file_open((dir + "/empty").c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(bl_file_get_line(f, &len), nullptr);
  // delete leaves the stream open
  FILE *fp = f->file;
  bl_file_delete(f);
  // fp was copied out beforehand because f must not be read once deleted. A result of 0 shows the
  // stream was still open.
  EXPECT_EQ(fclose(fp), 0);
  EXPECT_EQ(bl_file_open((dir + "/missing").c_str(), "r"), nullptr);
  EXPECT_EQ(bl_file_new(nullptr), nullptr);
  remove_tree(dir);
}

TEST(Files, MkdirForFileAndFopenWithMkdir) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/a/b/c/file";
  std::vector<char> buf(path.begin(), path.end());
  // Copying the string's characters leaves out the terminator, which the C function needs.
  buf.push_back('\0');
  EXPECT_EQ(bl_mkdir_for_file(buf.data(), 0755), 1);
  EXPECT_EQ(std::string(buf.data()), path);  // restored
  struct stat st;
  EXPECT_EQ(stat((dir + "/a/b/c").c_str(), &st), 0);
  EXPECT_NE(stat(path.c_str(), &st), 0);  // the last component is not created

  // With a trailing slash the last component is empty, so "e" counts as a directory and is created
  // too.
  std::string trailing = dir + "/d/e/";
  std::vector<char> tbuf(trailing.begin(), trailing.end());
  tbuf.push_back('\0');
  EXPECT_EQ(bl_mkdir_for_file(tbuf.data(), 0755), 1);
  EXPECT_TRUE(stat((dir + "/d/e").c_str(), &st) == 0 && S_ISDIR(st.st_mode));

  // A plain file in the way cannot become a directory.
  std::ofstream(dir + "/f").flush();
  std::string blocked = dir + "/f/g/h";
  std::vector<char> bbuf(blocked.begin(), blocked.end());
  bbuf.push_back('\0');
  testing::internal::CaptureStderr();
  // A result of 1 is therefore no proof that the directory exists; here nothing can exist below
  // "f".
  EXPECT_EQ(bl_mkdir_for_file(bbuf.data(), 0755), 1);  // ENOTDIR is not ENOENT: ignored
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A directory that cannot be created stops the walk with a message.
  char in_proc[] = "/proc/ombu-no-such/dir/file";
  testing::internal::CaptureStderr();
  // /proc refuses new directories even to root, so the first missing component already fails.
  EXPECT_EQ(bl_mkdir_for_file(in_proc, 0755), 0);
  // The caller's buffer has to be intact after a failure too.
  EXPECT_STREQ(in_proc, "/proc/ombu-no-such/dir/file");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to mkdir /proc/ombu-no-such\n"), std::string::npos) << err;

  FILE *fp = bl_fopen_with_mkdir((dir + "/new/sub/file").c_str(), "w");
  ASSERT_NE(fp, nullptr);
  fclose(fp);
  ASSERT_EQ(stat((dir + "/new/sub").c_str(), &st), 0);
  // The mask strips the file type bits. Parents made by this helper are open to the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  remove_tree(dir);
}

TEST(Files, LockAndCloexec) {
  std::string dir = make_temp_dir();
  std::string path = dir + "/lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(bl_file_lock(fd), 1);
  // Another process cannot take the lock while we hold it.
  pid_t pid = fork();
  if (pid == 0) {
    // A flock lock belongs to the open file description. The child must open the file anew, since
    // the inherited fd shares the parent's lock and would succeed.
    int other = open(path.c_str(), O_RDWR);
    // LOCK_NB makes the child fail at once; a blocking call would hang while the parent sits in
    // waitpid. _exit keeps the child from running the parent's exit handlers or flushing its
    // buffered output twice.
    _exit(flock(other, LOCK_EX | LOCK_NB) == 0 ? 0 : 7);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(bl_file_unlock(fd), 1);

  EXPECT_EQ(bl_file_set_cloexec(fd), 1);
  EXPECT_EQ(bl_file_set_cloexec(fd), 1);  // already set
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(bl_file_unset_cloexec(fd), 1);
  EXPECT_FALSE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  close(fd);
  // Nothing is opened after the close, so the number stays invalid and both helpers report 0.
  EXPECT_EQ(bl_file_set_cloexec(fd), 0);
  EXPECT_EQ(bl_file_lock(fd), 0);
  remove_tree(dir);
}

}  // namespace

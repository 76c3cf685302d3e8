// The home directory, configuration file paths, path form conversion and
// connection URIs.
#include <ombu/bl_path.h>
#include <ombu/bl_debug.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

// Builds rc file paths from a system directory and from HOME, copies paths under a length check,
// and cuts a connection URI into its parts. The system directory is the one value kept between
// calls: bl_set_sys_conf_dir() stores the caller's pointer, not a copy, so that string must stay
// alive while bl_get_sys_rc_path() is in use. The rc path functions return malloc'd strings that
// the caller frees, while the parts of a URI point into the caller's own buffer.
const char *sys_conf_dir = nullptr;

bool is_digit(char c) { return '0' <= c && c <= '9'; }

// This platform has one path form: the path is copied when it fits.
int copy_path(const char *path, char *buffer, size_t buffer_size) {
  if (!path || !buffer) {
    return -1;
  }
  size_t len = strlen(path);
  // The test is >= because the final zero needs a byte too: a path of 4 characters needs a buffer
  // of 5.
  if (len >= buffer_size) {
    return -1;
  }
  memcpy(buffer, path, len + 1);
  return 0;
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT const char *bl_get_home_dir(void) {
  const char *home = getenv("HOME");
  return home && *home ? home : nullptr;
}

BL_EXPORT int bl_set_sys_conf_dir(const char *dir) {
  sys_conf_dir = dir;
  return 1;
}

BL_EXPORT char *bl_get_sys_rc_path(const char *name) {
  if (!sys_conf_dir || !name) {
    return nullptr;
  }
  // The 2 covers the slash and the final zero.
  size_t len = strlen(sys_conf_dir) + strlen(name) + 2;
  auto *path = static_cast<char *>(malloc(len));
  if (path) {
    snprintf(path, len, "%s/%s", sys_conf_dir, name);
  }
  return path;
}

BL_EXPORT char *bl_get_user_rc_path(const char *name) {
  const char *home = bl_get_home_dir();
  if (!home || !name) {
    return nullptr;
  }
  // sizeof counts the final zero as well. The shorter "/." form written further down fits in the
  // same buffer.
  size_t len = strlen(home) + strlen(name) + sizeof("/.config/");
  auto *path = static_cast<char *>(malloc(len));
  if (!path) {
    return nullptr;
  }
  snprintf(path, len, "%s/.config/%s", home, name);
  // A name with a folder, such as "app/main", gives ~/.config/app/main if ~/.config/app is a
  // directory, else ~/.app/main. A plain name goes straight to the dot form.
  if (strchr(name, '/')) {
    char *last = strrchr(path, '/');
    *last = '\0';
    struct stat st;
    bool exists = stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    *last = '/';
    if (exists) {
      return path;
    }
  }
  snprintf(path, len, "%s/.%s", home, name);
  return path;
}

BL_EXPORT int bl_conv_to_win32_path(const char *path, char *buffer, size_t buffer_size) {
  if (copy_path(path, buffer, buffer_size) != 0) {
    bl_warn_printf("Couldn't convert %s to win32 path.\n", path ? path : "(null)");
    return -1;
  }
  return 0;
}

BL_EXPORT int bl_conv_to_posix_path(const char *path, char *buffer, size_t buffer_size) {
  if (copy_path(path, buffer, buffer_size) != 0) {
    bl_warn_printf("Couldn't convert %s to posix path.\n", path ? path : "(null)");
    return -1;
  }
  return 0;
}

BL_EXPORT int bl_parse_uri(char **proto, char **user, char **host, char **port, char **path,
                           char **encoding, char *uri) {
  if (!uri) {
    return 0;
  }
  size_t len = strlen(uri);
  char *proto_r = nullptr;
  char *p = uri;
  if (len > 6 && (strncmp(uri, "ssh://", 6) == 0 || strncmp(uri, "ftp://", 6) == 0)) {
    uri[3] = '\0';
    proto_r = uri;
    p = uri + 6;
  } else if (len > 9 && (strncmp(uri, "telnet://", 9) == 0 || strncmp(uri, "rlogin://", 9) == 0)) {
    uri[6] = '\0';
    proto_r = uri;
    p = uri + 9;
  }

  char *path_r = nullptr;
  // The path goes first, so that an '@' or ':' inside it is not taken for a user or port.
  if (char *slash = strchr(p, '/')) {
    *slash = '\0';
    if (slash[1]) {
      path_r = slash + 1;
    }
  }

  char *user_r = nullptr;
  char *host_r = p;
  if (char *at = strchr(p, '@')) {
    *at = '\0';
    user_r = p;
    host_r = at + 1;
  }

  char *port_r = nullptr;
  char *encoding_r = nullptr;
  if (char *colon = strchr(host_r, ':')) {
    *colon = '\0';
    char *q = colon + 1;
    // A digit after the colon means a port; "box:utf8" has an encoding and no port.
    if (is_digit(*q)) {
      port_r = q;
      while (is_digit(*q)) {
        q++;
      }
      if (*q) {
        *q = '\0';
        encoding_r = q + 1;
      }
    } else {
      encoding_r = q;
    }
  }

  if (proto) *proto = proto_r;
  if (user) *user = user_r;
  if (host) *host = host_r;
  if (port) *port = port_r;
  if (path) *path = path_r;
  if (encoding) *encoding = encoding_r;
  return 1;
}

}  // extern "C"

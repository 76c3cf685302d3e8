// Diagnostic messages to standard error or to the log file, with the line
// header rule that keeps continued lines together.
#include <ombu/bl_debug.h>
#include <ombu/bl_path.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace ombu {
namespace {

char *log_file_path = nullptr;

// Writes the "Dec 21 02:09:33[pid] " header unless the file's last byte shows
// that the previous message left its line unfinished.
void write_header_if_line_start(FILE *fp) {
  bool header = true;
  if (fseek(fp, -1, SEEK_END) == 0) {
    int c = fgetc(fp);
    if (c != EOF && c != '\n') {
      header = false;
    }
  }
  fseek(fp, 0, SEEK_END);
  if (header) {
    time_t t = time(nullptr);
    char buf[32];
    char stamp[16] = "";
    if (ctime_r(&t, buf) && strlen(buf) >= 19) {
      memcpy(stamp, buf + 4, 15);
      stamp[15] = '\0';
    }
    fprintf(fp, "%s[%d] ", stamp, static_cast<int>(getpid()));
  }
}

int emit(const char *prefix, const char *format, va_list args) {
  int saved_errno = errno;
  FILE *fp = nullptr;
  if (log_file_path) {
    fp = fopen(log_file_path, "a+");
    if (fp) {
      write_header_if_line_start(fp);
    }
  }
  FILE *out = fp ? fp : stderr;
  if (prefix && *prefix) {
    fputs(prefix, out);
  }
  int ret = vfprintf(out, format, args);
  if (fp) {
    fclose(fp);
  }
  errno = saved_errno;
  return ret;
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_msg_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int ret = emit(nullptr, format, args);
  va_end(args);
  return ret;
}

BL_EXPORT int bl_debug_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int ret = emit("DEBUG: ", format, args);
  va_end(args);
  return ret;
}

BL_EXPORT int bl_warn_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int ret = emit("WARN: ", format, args);
  va_end(args);
  return ret;
}

BL_EXPORT int bl_error_printf(const char *format, ...) {
  int err = errno;
  char prefix[256];
  if (err) {
    char text[200];
    // GNU strerror_r returns the text (possibly not in text[]).
    const char *msg = strerror_r(err, text, sizeof(text));
    snprintf(prefix, sizeof(prefix), "ERROR(%s): ", msg);
  } else {
    snprintf(prefix, sizeof(prefix), "ERROR: ");
  }
  va_list args;
  va_start(args, format);
  int ret = emit(prefix, format, args);
  va_end(args);
  return ret;
}

BL_EXPORT int bl_set_msg_log_file_name(const char *name) {
  free(log_file_path);
  log_file_path = nullptr;
  if (name && *name) {
    log_file_path = bl_get_user_rc_path(name);
  }
  return 1;
}

}  // extern "C"

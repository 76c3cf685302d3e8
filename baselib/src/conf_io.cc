// Reading "key = value" lines, and rewriting a configuration file in place
// while keeping its comments and line order.
//
// The writer gathers the new text in memory (its stream `to` is a memory
// stream), so nothing is written before it closes and a writer that is
// never closed leaves the file as it was. Closing stores the text through
// replace_contents (file_replace.h): a temporary file in the same directory,
// flushed to disk and renamed over the old one; a file with other hard
// links, or beside which no temporary file can be made, is rewritten in
// place instead (under the lock). A symbolic link is kept: the file it names
// is rewritten. An exclusive lock on the file serialises rewriters; a
// rewriter that waited for the lock while another replaced the file locks
// the new file instead.
#include <ombu/bl_conf_io.h>
#include <ombu/bl_file.h>

#include "file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ombu {
namespace {

constexpr unsigned int kLinesPerStep = 128;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char *trim_right(char *s) {
  size_t len = strlen(s);
  while (len > 0 && is_blank(s[len - 1])) {
    s[--len] = '\0';
  }
  return s;
}

// The key of a line as bl_conf_io_read() reads it; a view with a null data
// pointer for a line without "=".
std::string_view line_key(const char *line) {
  while (is_blank(*line)) {
    line++;
  }
  const char *eq = strchr(line, '=');
  if (!eq) {
    return {};
  }
  const char *end = eq;
  while (end > line && is_blank(end[-1])) {
    end--;
  }
  return {line, static_cast<size_t>(end - line)};
}

bool add_line(bl_conf_write_t *conf, char *line) {
  if (conf->num == conf->scale * kLinesPerStep) {
    auto *grown = static_cast<char **>(
        realloc(conf->lines, sizeof(char *) * (conf->scale + 1) * kLinesPerStep));
    if (!grown) {
      return false;
    }
    conf->lines = grown;
    conf->scale++;
  }
  conf->lines[conf->num++] = line;
  return true;
}

void free_writer(bl_conf_write_t *conf) {
  for (unsigned int i = 0; i < conf->num; i++) {
    free(conf->lines[i]);
  }
  free(conf->lines);
  free(conf->path);
  free(conf->text);
  free(conf);
}

// Opens and locks the file, creating it (and its directories) when missing.
// Loops while another rewriter replaced the file between open and lock.
int open_locked(const char *path) {
  for (;;) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT) {
      char *copy = strdup(path);
      if (!copy) {
        return -1;
      }
      int made = bl_mkdir_for_file(copy, 0700);
      free(copy);
      if (!made) {
        return -1;
      }
      fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
      return -1;
    }
    if (!bl_file_lock(fd)) {
      close(fd);
      return -1;
    }
    struct stat locked, current;
    if (fstat(fd, &locked) == 0 && stat(path, &current) == 0 && locked.st_dev == current.st_dev &&
        locked.st_ino == current.st_ino) {
      return fd;
    }
    bl_file_unlock(fd);
    close(fd);
  }
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_conf_io_read(bl_file_t *from, char **key, char **value) {
  for (;;) {
    size_t len;
    char *line = bl_file_get_line(from, &len);
    if (!line) {
      return 0;
    }
    if (line[0] == '#' || line[0] == '\n') {
      continue;
    }
    line[len - 1] = '\0';  // the line feed, or the zero byte stored at the end
    while (is_blank(*line)) {
      line++;
    }
    char *eq = strchr(line, '=');
    if (!eq) {
      continue;
    }
    *eq = '\0';
    *key = trim_right(line);
    char *v = eq + 1;
    while (is_blank(*v)) {
      v++;
    }
    trim_right(v);
    char *hash = strrchr(v, '#');
    if (hash && hash > v && is_blank(hash[-1])) {
      *hash = '\0';
      trim_right(v);
    }
    *value = v;
    return 1;
  }
}

BL_EXPORT bl_conf_write_t *bl_conf_write_open(const char *name) {
  if (!name) {
    return nullptr;
  }
  auto *conf = static_cast<bl_conf_write_t *>(calloc(1, sizeof(bl_conf_write_t)));
  if (!conf) {
    return nullptr;
  }
  conf->lock_fd = -1;
  if (!(conf->path = write_target(name))) {
    free(conf);
    return nullptr;
  }
  if ((conf->lock_fd = open_locked(conf->path)) < 0) {
    free_writer(conf);
    return nullptr;
  }

  // Read under the lock, so that no other rewriter's lines are lost.
  bool ok = true;
  if (bl_file_t *from = bl_file_open(conf->path, "r")) {
    size_t len;
    char *line;
    while (ok && (line = bl_file_get_line(from, &len))) {
      char *copy = strndup(line, len - 1);
      ok = copy && add_line(conf, copy);
      if (!ok) {
        free(copy);
      }
    }
    bl_file_close(from);
  }

  if (ok) {
    conf->to = open_memstream(&conf->text, &conf->text_len);
  }
  if (!conf->to) {
    bl_file_unlock(conf->lock_fd);
    close(conf->lock_fd);
    free_writer(conf);
    return nullptr;
  }
  return conf;
}

BL_EXPORT int bl_conf_io_write(bl_conf_write_t *conf, const char *key, const char *value) {
  if (!key) {
    return 0;
  }
  if (!value) {
    value = "";
  }
  size_t len = strlen(key) + strlen(value) + sizeof(" = ");
  auto *line = static_cast<char *>(malloc(len));
  if (!line) {
    return 0;
  }
  snprintf(line, len, "%s = %s", key, value);
  for (unsigned int i = 0; i < conf->num; i++) {
    std::string_view line_key_of = line_key(conf->lines[i]);
    if (conf->lines[i][0] != '#' && line_key_of.data() && line_key_of == std::string_view(key)) {
      free(conf->lines[i]);
      conf->lines[i] = line;
      return 1;
    }
  }
  if (!add_line(conf, line)) {
    free(line);
    return 0;
  }
  return 1;
}

BL_EXPORT int bl_conf_write_close(bl_conf_write_t *conf) {
  bool ok = true;
  for (unsigned int i = 0; i < conf->num && ok; i++) {
    ok = fputs(conf->lines[i], conf->to) >= 0 && fputc('\n', conf->to) != EOF;
  }
  ok = fclose(conf->to) == 0 && ok;  // sets text and text_len
  ok = ok && replace_contents(conf->path, conf->lock_fd, conf->text, conf->text_len);
  bl_file_unlock(conf->lock_fd);
  close(conf->lock_fd);
  free_writer(conf);
  return ok;
}

}  // extern "C"

// Replacing a file's text, so that the file on disk is at every moment
// either the old text or the new one wherever that can be done: through a
// temporary file beside it, renamed over it.
#ifndef OMBU_FILE_REPLACE_H
#define OMBU_FILE_REPLACE_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

namespace ombu {

// A temporary file beside `path`, open for writing, with the mode (and owner
// where permitted) of `like`, or of a newly created file when `like` is
// null. Null when the directory takes no new file; *tmp_path is the heap
// name of the temporary file otherwise.
FILE *replacement_open(const char *path, const struct stat *like, char **tmp_path);

// Flushes `to` to disk, closes it and renames it over `path`; false (and the
// temporary file removed, `path` untouched) when `written` is false (writing
// the text failed) or any step fails. Frees tmp_path.
bool replacement_commit(FILE *to, char *tmp_path, const char *path, bool written);

// The file that writing to `path` changes: symbolic links are followed to
// the end of their chain, also when the last one names a file that does not
// exist yet, so that the links stay links. A heap string; null when the
// chain loops (errno ELOOP), a link cannot be read or memory runs out.
char *write_target(const char *path);

// Makes the `len` bytes of `text` the contents of the file at `path` (a
// name from write_target). `fd` is the file open for reading and writing
// (the caller may hold its lock), or -1 to open it here, creating it when
// missing.
//
// The text goes to a temporary file renamed over `path`, except:
// - when the file has other hard links: it is rewritten in place, so that
//   every name keeps showing the same file and text;
// - when no temporary file can be made beside it (a folder that takes no
//   new file, a name too long for the temporary's): rewritten in place.
// An in-place rewrite first appends what the new text adds beyond the old
// length (a file that cannot grow is cut back, the old text whole), then
// writes the text over the old one, syncs it, and only then cuts the old
// length off. False when the text could not be stored; the old text is then
// kept unless the in-place overwrite itself failed midway.
bool replace_contents(const char *path, int fd, const char *text, size_t len);

}  // namespace ombu

#endif

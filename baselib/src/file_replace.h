// Replacing a file whole through a temporary file beside it, so that the
// file on disk is at every moment either the old text or the new one.
#ifndef OMBU_FILE_REPLACE_H
#define OMBU_FILE_REPLACE_H

#include <sys/stat.h>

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

}  // namespace ombu

#endif

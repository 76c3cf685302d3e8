// plotraster: renders a ReGIS text file into an 800 x 480 BMP file. Every
// failure is reported on one line of standard error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "plotter.h"

// Drawing happens while the input is read. The bitmap is saved only once the whole input has been
// read without error, so a failed read leaves the destination untouched.
int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("plotraster [src: regis text file] [dst: bitmap file]\n", stderr);
    fputs(" (Environment variables) REGIS_FONT=[font path]\n", stderr);
    return -1;
  }
  FILE *in = fopen(argv[1], "rb");
  if (!in) {
    fprintf(stderr, "plotraster: cannot open %s: %s\n", argv[1], strerror(errno));
    return -1;
  }
  struct stat st;
  // On POSIX systems fopen can open a directory for reading and only a later read fails, so
  // directories are turned away here.
  if (fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    fprintf(stderr, "plotraster: cannot read %s: %s\n", argv[1], strerror(EISDIR));
    fclose(in);
    return -1;
  }
  plotraster::Plotter plotter;
  if (!plotter.ok()) {
    fprintf(stderr, "plotraster: cannot create the canvas\n");
    fclose(in);
    return -1;
  }
  bool read_ok;
  int read_errno;
  {
    plotraster::LineFeeder feeder(plotter);
    // Starting from zero lets a read failure that sets no errno be told apart and reported as EIO.
    errno = 0;
    read_ok = feeder.stream(in);
    // Copied before fclose, which may overwrite errno.
    read_errno = errno;
  }
  fclose(in);
  if (!read_ok) {
    fprintf(stderr, "plotraster: cannot read %s: %s\n", argv[1],
            strerror(read_errno ? read_errno : EIO));
    return -1;
  }
  std::string error;
  if (!plotter.save_bmp(argv[2], &error)) {
    fprintf(stderr, "plotraster: %s\n", error.c_str());
    return -1;
  }
  return 0;
}

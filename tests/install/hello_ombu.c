/* Built against an installed libombu: checks that the headers, the library
 * and its pkg-config file work together, and that the library loaded is the
 * installed one (argv[1] is the install prefix). */
#define _GNU_SOURCE
#include <ombu/bl_debug.h>
#include <ombu/bl_mem.h>
#include <ombu/bl_path.h>
#include <ombu/bl_str.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  char uri[] = "ssh://me@example.org:22:utf8/";
  char *user, *host, *port, *encoding;
  char *replaced;
  int value = 0;
  Dl_info info;

  if (argc < 2 || !bl_parse_uri(NULL, &user, &host, &port, NULL, &encoding, uri) ||
      strcmp(user, "me") || strcmp(host, "example.org") || strcmp(port, "22") ||
      strcmp(encoding, "utf8")) {
    fprintf(stderr, "bl_parse_uri gave a wrong answer\n");
    return 1;
  }
  if (!bl_str_to_int(&value, "-42") || value != -42) {
    fprintf(stderr, "bl_str_to_int gave a wrong answer\n");
    return 1;
  }
  replaced = bl_str_replace("a-b-c", "-", "+");
  if (!replaced || strcmp(replaced, "a+b+c")) {
    fprintf(stderr, "bl_str_replace gave a wrong answer\n");
    return 1;
  }
  bl_free(replaced);
  if (!dladdr((void *)bl_msg_printf, &info) || strncmp(info.dli_fname, argv[1], strlen(argv[1]))) {
    fprintf(stderr, "libombu was not loaded from the install prefix\n");
    return 1;
  }
  bl_msg_printf("hello from the installed libombu (%s)\n", strrchr(info.dli_fname, '/') + 1);
  return 0;
}

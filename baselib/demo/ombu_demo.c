/* ombu-demo: shows what libombu detects of the locale and codeset, and
 * rewrites a configuration file in place (comments and order kept).
 *
 *   ombu-demo [--fontsize=N] [--fg=COLOUR] file.conf */
#include <ombu/bl_conf.h>
#include <ombu/bl_conf_io.h>
#include <ombu/bl_debug.h>
#include <ombu/bl_locale.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Parses the options, prints the detected locale, then rewrites one configuration file between two
   listings of its contents. Option values travel from the command line into the conf store and
   from there, when set, into the rewriter, which puts them in the file at its close. The detected
   codeset is written as well. The first listing must come before the rewriter is opened and the
   second after it is closed. The exit status is 2 for bad usage and 1 when the file cannot be
   rewritten. */
static void show_file(const char *title, const char *path) {
  FILE *fp = fopen(path, "r");
  int c;
  printf("--- %s (%s)\n", title, path);
  if (!fp) {
    printf("(missing)\n");
    return;
  }
  while ((c = fgetc(fp)) != EOF) {
    putchar(c);
  }
  fclose(fp);
}

int main(int argc, char **argv) {
  bl_conf_t *conf;
  bl_conf_write_t *w;
  const char *path;
  const char *value;

  bl_init_prog(argv[0], "0.1");
  conf = bl_conf_new();
  /* The fifth argument is the key that bl_conf_get_value() is asked for later, and it may differ
     from the option name: --fg fills "fg_color". The 0 marks an option that takes a value, the 1
     for help a plain switch. */
  bl_conf_add_opt(conf, 'f', "fontsize", 0, "fontsize", "font size in pixels");
  bl_conf_add_opt(conf, 'c', "fg", 0, "fg_color", "foreground colour");
  bl_conf_add_opt(conf, 'h', "help", 1, "help", "show this help");
  if (!bl_conf_parse_args(conf, &argc, &argv, 0)) {
    return 2;
  }
  /* The parser stops at "--" and leaves it for the caller. */
  if (argc > 0 && strcmp(argv[0], "--") == 0) {
    /* With "-- -x.conf" the parser leaves argc at 2, and this step makes argv[0] the file name
       "-x.conf". A lone "--" leaves argc at 0 and ends in the error below. */
    argc--;
    argv++;
  }
  if (argc < 1) {
    bl_error_printf("a configuration file is needed.\n");
    return 2;
  }
  path = argv[0];

  printf("locale init from the environment: %s\n",
         bl_locale_init("") ? "accepted" : "rejected (answers parsed from LC_ALL/LC_CTYPE/LANG)");
  /* Kept as a separate call from the one above because C does not fix the order in which arguments
     are evaluated, and these answers depend on bl_locale_init() having run. */
  printf("  locale  %s\n  lang    %s\n  country %s\n  codeset %s\n", bl_get_locale(), bl_get_lang(),
         bl_get_country(), bl_get_codeset());

  /* Listed before the open, which creates a missing file; afterwards "(missing)" could no longer
     be shown. */
  show_file("before", path);
  w = bl_conf_write_open(path);
  if (!w) {
    bl_error_printf("cannot rewrite %s\n", path);
    return 1;
  }
  /* An option that was not given yields null and is skipped, so the file keeps its own line.
     Passing the null on would store an empty value instead. */
  if ((value = bl_conf_get_value(conf, "fontsize"))) {
    bl_conf_io_write(w, "fontsize", value);
  }
  if ((value = bl_conf_get_value(conf, "fg_color"))) {
    bl_conf_io_write(w, "fg_color", value);
  }
  bl_conf_io_write(w, "encoding", bl_get_codeset());
  /* The file changes here, not in the writes above, so the second listing has to wait for this
     call. */
  if (!bl_conf_write_close(w)) {
    bl_error_printf("rewriting %s failed; the old file is kept.\n", path);
    return 1;
  }
  show_file("after", path);

  bl_conf_delete(conf);
  bl_locale_final();
  return 0;
}

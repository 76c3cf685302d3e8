// Command-line options, the usage text and the key/value store they fill.
#include <ombu/bl_conf.h>
#include <ombu/bl_args.h>
#include <ombu/bl_conf_io.h>
#include <ombu/bl_debug.h>

#include "file_replace.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ombu {
namespace {

// Registers options in a table, walks the argument vector with them and stores each result as a
// string under the option's key; configuration files are read into and written from that same
// store. Options are added first, since parsing looks names up in the table. Files and arguments
// go through one setter that replaces an existing value, so whichever source is read last wins.
// Table slots and entries are heap blocks owned by the conf object, while the program name and
// version are process-wide pointers used for the usage and version text.
constexpr int kShortSlots = 96;  // short characters 0x20 to 0x7f

// Borrowed pointers set by bl_init_prog and never copied, so the caller's strings must stay valid
// for as long as usage or version text may be printed.
const char *prog_path = nullptr;
const char *prog_name = nullptr;
const char *prog_version = nullptr;

const char *name_or_empty(const char *s) { return s ? s : ""; }

// Sets the entry of key to a heap copy of value (which may be null). The
// returned entry is null when memory runs out.
bl_conf_entry_t *set_entry(bl_conf_t *conf, const char *key, const char *value) {
  // Copied before the map is touched, so that running out of memory here leaves the old value in
  // place.
  char *copy = nullptr;
  if (value && !(copy = strdup(value))) {
    return nullptr;
  }
  bl_conf_entry_map_pair_t *pair = bl_conf_entry_map_get(conf->conf_entries, key);
  if (pair) {
    // Frees the old string, so a pointer obtained earlier from bl_conf_get_value for this key
    // dangles from here on.
    free(pair->value->value);
    pair->value->value = copy;
    return pair->value;
  }
  auto *entry = static_cast<bl_conf_entry_t *>(malloc(sizeof(bl_conf_entry_t)));
  char *key_copy = strdup(key);
  // On success the map keeps key_copy and entry themselves, and bl_conf_delete frees them; on
  // failure nothing was taken over, so all three blocks are freed here.
  if (!entry || !key_copy || !bl_conf_entry_map_set(conf->conf_entries, key_copy, entry)) {
    free(entry);
    free(key_copy);
    free(copy);
    return nullptr;
  }
  entry->value = copy;
  return entry;
}

void usage(bl_conf_t *conf) {
  printf("usage: %s", name_or_empty(prog_name));
  bool has_options = false;
  for (int i = 0; i < conf->num_opts; i++) {
    if (conf->arg_opts[i] && conf->arg_opts[i]->opt != conf->end_opt) {
      has_options = true;
    }
  }
  if (has_options) {
    printf(" [options]");
  }
  if (conf->end_opt > 0) {
    printf(" -%c ...", conf->end_opt);
  }
  printf("\n\noptions:\n");

  bl_arg_opt_t *end = nullptr;
  for (int i = 0; i < conf->num_opts; i++) {
    bl_arg_opt_t *opt = conf->arg_opts[i];
    if (!opt) {
      continue;
    }
    if (opt->opt == conf->end_opt) {
      end = opt;
      continue;
    }
    char label[256];
    // snprintf returns the length it wanted, which can exceed the buffer, so each later append
    // first checks n against the size; otherwise the subtraction would wrap to a huge room. With
    // 'h' and "help", n goes from 3 to 10 and the label becomes " -h/--help(=bool) ", 18
    // characters padded to 20.
    int n = opt->opt ? snprintf(label, sizeof(label), " -%c", opt->opt)
                     : snprintf(label, sizeof(label), "   ");
    if (opt->long_opt && n >= 0 && static_cast<size_t>(n) < sizeof(label)) {
      n += snprintf(label + n, sizeof(label) - static_cast<size_t>(n), "%s%s",
                    opt->opt ? "/--" : " --", opt->long_opt);
    }
    if (n >= 0 && static_cast<size_t>(n) < sizeof(label)) {
      snprintf(label + n, sizeof(label) - static_cast<size_t>(n), "%s",
               opt->is_boolean ? "(=bool) " : "=value ");
    }
    printf("%-20s: %s\n", label, name_or_empty(opt->help));
  }
  if (end) {
    printf("\nend option:\n -");
    if (end->opt) {
      printf("%c", end->opt);
    }
    if (end->long_opt) {
      printf(" --%s", end->long_opt);
    }
    printf(" ... : %s\n", name_or_empty(end->help));
  }
  printf("\nnotice:\n(=bool) is \"=true\" or \"=false\".\n");
}

bl_arg_opt_t *find_opt(bl_conf_t *conf, const char *name) {
  // A one-character name is looked up by slot alone, 'a' (0x61) at index 65, and may give null. As
  // bl_parse_options strips one or two dashes alike, "--a" finds the same option as "-a". Other
  // names are compared with the long names of the whole table, short slots included.
  if (name[0] && !name[1] && static_cast<unsigned char>(name[0]) >= 0x20) {
    if (static_cast<unsigned char>(name[0]) > 0x7f) {
      return nullptr;
    }
    return conf->arg_opts[name[0] - 0x20];
  }
  for (int i = 0; i < conf->num_opts; i++) {
    bl_arg_opt_t *opt = conf->arg_opts[i];
    if (opt && opt->long_opt && strcmp(opt->long_opt, name) == 0) {
      return opt;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT int bl_init_prog(const char *path, const char *version) {
  prog_path = path;
  prog_version = version;
  prog_name = path;
  if (path) {
    const char *slash = strrchr(path, '/');
    if (!slash) {
      // A backslash is tried only when the path has no slash at all.
      slash = strrchr(path, '\\');
    }
    if (slash) {
      prog_name = slash + 1;
    }
  }
  return 1;
}

BL_EXPORT const char *bl_get_prog_path(void) { return prog_path; }

BL_EXPORT bl_conf_t *bl_conf_new(void) {
  auto *conf = static_cast<bl_conf_t *>(malloc(sizeof(bl_conf_t)));
  if (!conf) {
    return nullptr;
  }
  conf->arg_opts = static_cast<bl_arg_opt_t **>(calloc(kShortSlots, sizeof(bl_arg_opt_t *)));
  if (!conf->arg_opts) {
    free(conf);
    return nullptr;
  }
  // The first 96 slots belong to short characters; options with only a long name are appended from
  // index 96.
  conf->num_opts = kShortSlots;
  conf->end_opt = '\0';
  conf->conf_entries = bl_conf_entry_map_new(16, bl_map_hash_str, bl_map_compare_str_nocase);
  return conf;
}

BL_EXPORT int bl_conf_delete(bl_conf_t *conf) {
  for (int i = 0; i < conf->num_opts; i++) {
    free(conf->arg_opts[i]);
  }
  free(conf->arg_opts);
  unsigned int size;
  bl_conf_entry_map_pair_t **pairs = bl_conf_entry_map_get_pairs(conf->conf_entries, &size);
  for (unsigned int i = 0; i < size; i++) {
    // The map's keys are typed const but are the heap copies made by set_entry, so keys, values
    // and entries are released here, before the map that lists them.
    free(const_cast<char *>(pairs[i]->key));
    free(pairs[i]->value->value);
    free(pairs[i]->value);
  }
  bl_conf_entry_map_destroy(conf->conf_entries);
  free(conf);
  return 1;
}

// Stores the long name, key and help as pointers, so they must outlive conf. Adding a short
// character again overwrites its earlier definition in place. Returns 0 for a character outside
// the slots, for an option with neither name, or when memory runs out.
BL_EXPORT int bl_conf_add_opt(bl_conf_t *conf, char short_opt, const char *long_opt, int is_boolean,
                              const char *key, const char *help) {
  bl_arg_opt_t **slot;
  if (short_opt) {
    auto c = static_cast<unsigned char>(short_opt);
    if (c < 0x20 || c > 0x7f) {
      return 0;
    }
    slot = &conf->arg_opts[c - 0x20];
  } else {
    if (!long_opt) {
      return 0;
    }
    auto *grown = static_cast<bl_arg_opt_t **>(
        realloc(conf->arg_opts, sizeof(bl_arg_opt_t *) * static_cast<size_t>(conf->num_opts + 1)));
    if (!grown) {
      return 0;
    }
    conf->arg_opts = grown;
    conf->arg_opts[conf->num_opts] = nullptr;
    slot = &conf->arg_opts[conf->num_opts];
  }
  if (!*slot) {
    if (!(*slot = static_cast<bl_arg_opt_t *>(malloc(sizeof(bl_arg_opt_t))))) {
      return 0;
    }
    // Counted only once the slot is filled; after a failed malloc the array is merely one longer
    // than num_opts, and the next call resizes it to the same length.
    if (!short_opt) {
      conf->num_opts++;
    }
  }
  **slot = bl_arg_opt_t{short_opt, long_opt, is_boolean, key, help};
  return 1;
}

BL_EXPORT int bl_conf_set_end_opt(bl_conf_t *conf, char opt, const char *long_opt, const char *key,
                                  const char *help) {
  // Parsing stops right after this option and leaves the remaining arguments in argc and argv.
  // With "-e ls", "ls" is not a boolean word, so the option gets "true" and "ls" stays for the
  // caller.
  conf->end_opt = opt;
  return bl_conf_add_opt(conf, opt, long_opt, 1, key, help);
}

BL_EXPORT int bl_conf_parse_args(bl_conf_t *conf, int *argc, char ***argv, int ignore_unknown_opt) {
  // Skips the program name, which would otherwise end parsing at once for lacking a dash.
  if (*argc > 0) {
    (*argv)++;
    (*argc)--;
  }
  char *name;
  char *value;
  while (bl_parse_options(&name, &value, argc, argv)) {
    bl_arg_opt_t *opt = find_opt(conf, name);
    if (!opt) {
      if (ignore_unknown_opt) {
        // Only the option itself is dropped. A separate word after it, as in "--foo bar", has no
        // dash and so ends the loop.
        continue;
      }
      bl_msg_printf("%s is unknown option.\n", name);
      usage(conf);
      return 0;
    }
    // Clears any earlier value, so a repeated option keeps its last one and the assignment further
    // down has nothing to free.
    bl_conf_entry_t *entry = set_entry(conf, opt->key, nullptr);
    if (!entry) {
      return 0;
    }
    if (opt->opt == 'h') {
      usage(conf);
      exit(1);
    }
    if (opt->opt == 'v') {
      printf("%s version %s\n", name_or_empty(prog_name), name_or_empty(prog_version));
      exit(1);
    }
    if (!opt->is_boolean) {
      if (!value) {
        // The next argument is taken as the value whatever it looks like, even with a leading
        // dash.
        if (*argc <= 0 || !**argv) {
          bl_msg_printf("%s option requires value.\n", name);
          usage(conf);
          return 0;
        }
        value = **argv;
        (*argv)++;
        (*argc)--;
      }
    } else if (!value) {
      if (*argc > 0 && **argv && (strcmp(**argv, "true") == 0 || strcmp(**argv, "false") == 0)) {
        value = **argv;
        (*argv)++;
        (*argc)--;
      } else {
        // The cast is harmless because the literal is only read by strdup below.
        value = const_cast<char *>("true");
      }
    }
    // Copied because value may point into the argument vector, where bl_parse_options cut the text
    // at '='.
    if (!(entry->value = strdup(value))) {
      return 0;
    }
    if (opt->opt == conf->end_opt) {
      return 1;
    }
  }
  return 1;
}

// Returns the store's own string, not a copy: the caller must not free it, and it lasts until the
// key is set again or conf is deleted. Null means either no entry or an entry without a value.
BL_EXPORT char *bl_conf_get_value(bl_conf_t *conf, const char *key) {
  bl_conf_entry_map_pair_t *pair = bl_conf_entry_map_get(conf->conf_entries, key);
  return pair ? pair->value->value : nullptr;
}

// Entries read before a failure stay in the store, and a key that occurs twice keeps its later
// value.
BL_EXPORT int bl_conf_read(bl_conf_t *conf, const char *filename) {
  bl_file_t *from = bl_file_open(filename, "r");
  if (!from) {
    return 0;
  }
  char *key;
  char *value;
  int ok = 1;
  while (bl_conf_io_read(from, &key, &value)) {
    if (!set_entry(conf, key, value)) {
      ok = 0;
      break;
    }
  }
  bl_file_close(from);
  return ok;
}

namespace {

// Writes the store's lines; false on any output error.
bool write_entries(bl_conf_t *conf, FILE *to) {
  unsigned int size;
  bl_conf_entry_map_pair_t **pairs = bl_conf_entry_map_get_pairs(conf->conf_entries, &size);
  bool ok = true;
  for (unsigned int i = 0; i < size && ok; i++) {
    ok = fprintf(to, "%s = %s\n", pairs[i]->key, name_or_empty(pairs[i]->value->value)) >= 0;
  }
  // The flush comes first so that it runs even after a failed print, and it brings out errors
  // still held back by buffering.
  return fflush(to) == 0 && ok;
}

}  // namespace

// Replaces the file's text with the store's lines through replace_contents
// (file_replace.h): a temporary file renamed over it, or, for a file with
// other hard links or beside which no temporary file can be made, a safe
// rewrite in place. A symbolic link is kept and the file it names written.
BL_EXPORT int bl_conf_write(bl_conf_t *conf, const char *filename) {
  if (!filename) return 0;
  char *path = write_target(filename);
  if (!path) return 0;
  char *text = nullptr;
  size_t len = 0;
  // The whole text is built in memory first, so a failure while formatting leaves the target file
  // untouched.
  FILE *mem = open_memstream(&text, &len);
  bool ok = mem && write_entries(conf, mem);
  // The stream must be closed before text and len are used, since closing brings them up to date;
  // the buffer then belongs to this function and is freed below.
  if (mem && fclose(mem) != 0) ok = false;
  ok = ok && replace_contents(path, -1, text, len);
  free(text);
  free(path);
  return ok;
}

}  // extern "C"

// Taking option arguments one at a time and splitting command strings into
// argument vectors.
#include <ombu/bl_args.h>

#include <cstring>

extern "C" {

BL_EXPORT int bl_parse_options(char **opt, char **opt_val, int *argc, char ***argv) {
  if (*argc <= 0 || (*argv)[0] == nullptr || (*argv)[0][0] != '-') {
    return 0;
  }
  char *arg = (*argv)[0];
  char *name;
  if (arg[1] == '-') {
    if (arg[2] == '\0') {
      return 0;  // "--" ends the options and stays for the caller
    }
    name = arg + 2;
  } else {
    name = arg + 1;
  }
  char *eq = strchr(name, '=');
  if (eq) {
    *eq = '\0';
    *opt_val = eq + 1;
  } else {
    *opt_val = nullptr;
  }
  *opt = name;
  (*argv)++;
  (*argc)--;
  return 1;
}

BL_EXPORT char **_bl_arg_str_to_array(char **argv, int *argc, char *args) {
  if (!argv || !argc || !args) {
    return nullptr;
  }
  // Arguments are never longer than their source text, so each is written
  // back at or before the position it was read from.
  char *out = args;
  const char *p = args;
  int count = 0;
  for (;;) {
    while (*p == ' ') {
      p++;
    }
    if (*p == '\0') {
      break;
    }
    char *start = out;
    bool quoted = *p == '"' || *p == '\'';
    if (quoted) {
      p++;
    }
    for (;;) {
      char c = *p;
      if (c == '\0') {
        break;
      }
      if (quoted && (c == '"' || c == '\'')) {
        p++;  // the closing quote ends the argument
        break;
      }
      if (!quoted && c == ' ') {
        break;
      }
      if (c == '\\' && (p[1] == '"' || p[1] == '\'' || (!quoted && p[1] == ' '))) {
        *out++ = p[1];
        p += 2;
        continue;
      }
      *out++ = c;
      p++;
    }
    bool at_end = *p == '\0';
    if (*p == ' ') {
      p++;  // consumed before the terminator can land on it
    }
    *out++ = '\0';
    argv[count++] = start;
    if (at_end) {
      break;
    }
  }
  argv[count] = nullptr;
  *argc = count;
  return argv;
}

}  // extern "C"

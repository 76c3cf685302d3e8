// Configuration lines, command-string splitting, escape decoding and tab
// compression on arbitrary bytes; checks the results stay inside their
// buffers and keep the reader's rules.
#include <ombu/bl_args.h>
#include <ombu/bl_conf_io.h>
#include <ombu/bl_file.h>
#include <ombu/bl_str.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Configuration reader over an in-memory stream.
  std::vector<char> copy(data, data + size);
  if (FILE *fp = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "r")) {
    bl_file_t *from = bl_file_new(fp);
    char *key, *value;
    while (bl_conf_io_read(from, &key, &value)) {
      size_t klen = strlen(key), vlen = strlen(value);
      if ((klen && (key[klen - 1] == ' ' || key[klen - 1] == '\t')) ||
          (vlen && (value[vlen - 1] == ' ' || value[vlen - 1] == '\t')) || *value == ' ' ||
          *value == '\t' || *key == ' ' || *key == '\t') {
        abort();  // blanks are always trimmed
      }
    }
    bl_file_close(from);
  }

  // The rest works on the bytes as one string.
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  std::vector<char> args(text.begin(), text.end());
  args.push_back('\0');
  std::vector<char *> argv(bl_count_char_in_str(args.data(), ' ') +
                           bl_count_char_in_str(args.data(), '"') +
                           bl_count_char_in_str(args.data(), '\'') + 2);
  int argc = 0;
  if (!_bl_arg_str_to_array(argv.data(), &argc, args.data())) abort();
  if (static_cast<size_t>(argc) >= argv.size() || argv[static_cast<size_t>(argc)]) abort();
  for (int i = 0; i < argc; i++) {
    if (argv[i] < args.data() || argv[i] + strlen(argv[i]) >= args.data() + args.size()) abort();
  }

  if (char *un = bl_str_unescape(text.c_str())) {
    if (strlen(un) > text.size()) abort();
    free(un);
  }

  // Tiny destinations are where a bounded writer overflows.
  unsigned char dst[7];
  size_t width = size ? data[0] % 9 : 8;
  if (bl_str_tabify(dst, sizeof(dst), data, size, width) > sizeof(dst)) abort();
  return 0;
}

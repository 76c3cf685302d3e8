// Prints a table module's mapping as "code code-point" lines (hex), for the
// comparison with independent mappings.
// Usage: tables_dump <module> <symbol> <first> <last>
//   to-UCS-4 symbols are called for every code first..last; from-UCS-4
//   symbols (ef_map_ucs4_to_*) for every code point first..last, printing
//   "code code-point" in the same order of columns. The Johab/UHC
//   relabelling functions print "code other-code".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "table_module.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s module symbol first last\n", argv[0]);
    return 2;
  }
  void* sym = table_module(argv[1]) ? dlsym(table_module(argv[1]), argv[2]) : nullptr;
  if (!sym) {
    std::fprintf(stderr, "%s: no %s in %s\n", argv[0], argv[2], argv[1]);
    return 1;
  }
  unsigned long first = std::strtoul(argv[3], nullptr, 0), last = std::strtoul(argv[4], nullptr, 0);
  bool from = std::strncmp(argv[2], "ef_map_ucs4_to_", 15) == 0;
  bool relabel = std::strstr(argv[2], "johab_to_uhc") || std::strstr(argv[2], "uhc_to_johab");
  for (unsigned long v = first; v <= last; v++) {
    ef_char c{};
    int ok;
    if (relabel) {
      ef_char src{{static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}, 2, 0, 0};
      ok = reinterpret_cast<char_map_fn>(sym)(&c, &src);
    } else if (from) {
      ok = reinterpret_cast<from_ucs4_fn>(sym)(&c, static_cast<uint32_t>(v));
    } else {
      ok = reinterpret_cast<to_ucs4_fn>(sym)(&c, static_cast<uint16_t>(v));
    }
    if (!ok) continue;
    unsigned long r = 0;
    for (int i = 0; i < c.size; i++) r = (r << 8) | c.ch[i];
    if (from) {
      std::printf("%lX %lX\n", r, v);
    } else {
      std::printf("%lX %lX\n", v, r);
    }
  }
  return 0;
}

// Converts standard input to standard output as tesselconv -c does, but
// with the whole input in one buffer and output buffers of 1, 2, ... 16
// bytes in turn (a call that cannot write its next character gets a larger
// buffer). The peer comparisons check that it writes what tesselconv
// writes, so every character goes through the converters' give-back path.
//
//   tessel_small_buffers FROM TO < input > output
#include <stdio.h>
#include <unistd.h>

#include <vector>

#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>

#include "encodings.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FROM TO < input > output\n", argv[0]);
    return 2;
  }
  const tesselconv::encoding *from = tesselconv::find_encoding(argv[1]);
  const tesselconv::encoding *to = tesselconv::find_encoding(argv[2]);
  if (!from || !to || !from->parser_new || !to->conv_new) {
    fprintf(stderr, "%s: cannot convert %s to %s\n", argv[0], argv[1], argv[2]);
    return 2;
  }
  std::vector<unsigned char> in;
  unsigned char chunk[65536];
  ssize_t r;
  while ((r = read(0, chunk, sizeof(chunk))) > 0) in.insert(in.end(), chunk, chunk + r);
  ef_parser *p = from->parser_new();
  ef_conv *c = to->conv_new();
  p->set_input(p, in.data(), in.size());
  std::vector<unsigned char> out;
  unsigned char buf[4096];
  size_t cap = 1;
  for (;;) {
    size_t n = c->convert(c, buf, cap, p);
    if (n > cap) return 3;
    out.insert(out.end(), buf, buf + n);
    if (n == 0) {
      if (p->remaining == 0 || p->at_end || cap >= sizeof(buf)) break;
      cap *= 2;  // the next character needs more room
      continue;
    }
    cap = cap % 16 + 1;
  }
  unsigned char closing[EF_CONV_FINISH_MAX];
  size_t n = ef_conv_finish(c, closing, sizeof(closing));
  if (n != static_cast<size_t>(-1)) out.insert(out.end(), closing, closing + n);
  p->destroy(p);
  c->destroy(c);
  return fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 2;
}

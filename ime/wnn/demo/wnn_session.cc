// The demo: Wnn sessions typed through the test host, printing what a user
// sees after each key sequence (preedit, status window, committed text and
// its bytes), each on a new instance. Arguments: the terminal encoding, then
// key sequences in the test host's notation. The server comes from JSERVER.
#include <cstdio>
#include <string>

#include "im_test_host.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s ENCODING KEYS...\n", argv[0]);
    return 2;
  }
  imtest::host h(argv[1]);
  if (!h.load("wnn")) {
    fprintf(stderr, "ime-wnn could not be loaded\n");
    return 1;
  }
  for (int i = 2; i < argc; i++) {
    ui_im *im = h.create(nullptr);
    if (!im) {
      fprintf(stderr, "ime-wnn refused to start (no conversion server?)\n");
      return 1;
    }
    h.type(im, "<S- >");
    h.clear();
    h.type(im, argv[i]);
    std::string status = h.status().text, hex;
    for (size_t p; (p = status.find('\n')) != std::string::npos;) status.replace(p, 1, " | ");
    for (unsigned char c : h.committed()) {
      char b[4];
      snprintf(b, sizeof b, "%02x", c);
      hex += b;
    }
    printf("  %-34s preedit \"%s\"  status \"%s\"  committed \"%s\" (%s)\n", argv[i],
           h.preedit().text.c_str(), status.c_str(), h.committed_text().c_str(), hex.c_str());
    h.destroy(im);
  }
  return 0;
}

// The demo: SKK sessions typed through the test host, printing what a user
// sees after each key sequence, each typed into a new instance (preedit, status window, committed
// text). Arguments: the global dictionary (a file or host:port), then key sequences in the test
// host's notation.
#include <cstdio>

#include "im_test_host.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s DICTIONARY KEYS...\n", argv[0]);
    return 2;
  }
  imtest::host h("UTF-8");
  if (!h.load("skk")) {
    fprintf(stderr, "ime-skk could not be loaded\n");
    return 1;
  }
  for (int i = 2; i < argc; i++) {
    // Each sequence on a fresh instance; deleting it saves what it taught.
    ui_im *im = h.create(argv[1]);
    if (!im) {
      fprintf(stderr, "ime-skk refused to start\n");
      return 1;
    }
    h.toggle(im);
    h.clear();
    h.type(im, argv[i]);
    printf("  %-22s preedit \"%s\"  status \"%s\"  committed \"%s\"\n", argv[i],
           h.preedit().text.c_str(), h.status().text.c_str(), h.committed_text().c_str());
    h.destroy(im);
  }
  return 0;
}

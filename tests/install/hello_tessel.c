/* Built against an installed libtessel through pkg-config: converts EUC-JP
 * to UTF-8, which needs the installed Japanese table module. */
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_utf8_conv.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  static const unsigned char euc[] = {0xC6, 0xFC, 0xCB, 0xDC, 0xB8, 0xEC};
  static const char want[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; /* 日本語 */
  unsigned char out[64];
  size_t n;
  ef_parser *parser = ef_eucjp_parser_new();
  ef_conv *conv = ef_utf8_conv_new();

  if (!parser || !conv) {
    fprintf(stderr, "no parser or converter\n");
    return 1;
  }
  parser->init(parser);
  parser->set_input(parser, euc, sizeof(euc));
  conv->init(conv);
  n = conv->convert(conv, out, sizeof(out), parser);
  parser->destroy(parser);
  conv->destroy(conv);
  if (n != strlen(want) || memcmp(out, want, n)) {
    fprintf(stderr, "EUC-JP to UTF-8 gave %zu bytes, not the 9 of the three kanji\n", n);
    return 1;
  }
  printf("installed libtessel: EUC-JP to UTF-8 %.*s\n", (int)n, out);
  return 0;
}

// SKK dictionary text on arbitrary bytes: the candidate splitter stays
// inside its line, every word written back reads as itself, and a whole
// file of such bytes loads and answers look-ups.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>

#include "dict_line.h"
#include "skk_dict.h"

namespace {

// The argument is ignored, so the dictionary code gets a UTF-8 codec whatever it asks for.
ef_parser *make_parser(int) { return ef_utf8_parser_new(); }
ef_conv *make_conv(int) { return ef_utf8_conv_new(); }

// Works on a NUL-terminated copy because the splitter takes a mutable string; a zero byte in the
// input ends the line early.
void check_split(const uint8_t *data, size_t size) {
  std::vector<char> line(data, data + size);
  line.push_back('\0');
  const char *begin = line.data();
  const char *end = begin + line.size();
  char *cands[99];
  int n = skk::split_candidates(line.data(), cands, 99);
  if (n < 0 || n > 99) abort();
  for (int i = 0; i < n; i++) {
    // The bounded memchr proves a terminator exists inside the copy before anything treats the
    // candidate as a string.
    if (cands[i] < begin || cands[i] >= end || !memchr(cands[i], '\0', end - cands[i])) abort();
    if (!*cands[i]) abort();  // empty candidates are dropped
  }
}

// Zero bytes are dropped since a C string cannot hold them: 'a', 0, 'b' is tested as "ab". A slash
// in the word must come back within the single candidate.
void check_round_trip(const uint8_t *data, size_t size) {
  std::string word;
  for (size_t i = 0; i < size; i++) {
    if (data[i]) word += static_cast<char>(data[i]);
  }
  if (word.empty()) return;
  std::string line = "/" + skk::encode_word(word.data(), word.size()) + "/";
  char *cands[99];
  if (skk::split_candidates(line.data(), cands, 99) != 1 || word != cands[0]) abort();
}

void check_file(const uint8_t *data, size_t size) {
  // One temporary file serves the whole process and is rewritten for each input. The exit handler
  // is registered after this string is constructed, so it runs before the string is destroyed.
  static std::string path;
  if (path.empty()) {
    char templ[] = "/tmp/skk_fuzz.XXXXXX";
    int fd = mkstemp(templ);
    if (fd < 0) return;
    close(fd);
    path = templ;
    atexit([] { unlink(path.c_str()); });
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
  skk::dict_set_codec_makers(make_parser, make_conv);
  dict_set_global((path + ":utf8").c_str());
  // Look up the key of the first line and a prefix of it.
  ef_parser *p = ef_utf8_parser_new();
  p->init(p);
  p->set_input(p, data, size);
  ef_char reading[SKK_DICT_MAX_RESULT];
  unsigned int n = 0;
  ef_char ch;
  // A first line starting with a blank or line feed leaves n at 0, which skips the look-ups.
  while (n < 8 && ef_parser_next_char(p, &ch) &&
         !(ch.size == 1 && (ch.ch[0] == ' ' || ch.ch[0] == '\n'))) {
    reading[n++] = ch;
  }
  p->destroy(p);
  if (n > 0) {
    skk_cand_set *set = nullptr;
    unsigned int len = dict_candidate(reading, n, &set, 0);
    // The last argument alternates 2 and -3, giving running totals 2, -1, 1, -2, 0, -3, -1, on
    // both sides of the start.
    for (int i = 0; set && i < 7; i++) len = dict_candidate(reading, len, &set, i % 2 ? -3 : 2);
    dict_candidate_finish(&set);
    skk_completion_set *comp = nullptr;
    unsigned int k = dict_completion(reading, n > 1 ? 1 : n, &comp, 1);
    for (int i = 0; comp && i < 3; i++) k = dict_completion(reading, k, &comp, 1);
    dict_completion_finish(&comp);
  }
  dict_set_global(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  check_split(data, size);
  check_round_trip(data, size);
  check_file(data, size);
  return 0;
}

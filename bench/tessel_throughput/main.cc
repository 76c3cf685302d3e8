// Throughput of libtessel's parsers and converters beside glibc iconv on
// the same input in the same run: MB/s of input for each, and the ratio
// (tessel / iconv; above 1 means tessel is faster).
//
//   tessel_throughput [--mib N] [--corpus DIR] [--repeat N] [SCRIPT...]
//
// Corpora are generated at run time by bench/gen_tessel_corpus.py into the
// build directory (32 MiB of UTF-8 per script by default).
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include <ombu_internal/utf.h>
#include <tessel/ef_char.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_utf16_conv.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf32_conv.h>
#include <tessel/ef_utf32_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_gb18030_2000_conv.h>
#include <tessel/ef_gb18030_2000_parser.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_euccn_conv.h>
#include <tessel/ef_euccn_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_euckr_parser.h>
#include <tessel/ef_euctw_conv.h>
#include <tessel/ef_euctw_parser.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>

namespace {

using bytes = std::vector<unsigned char>;
// Both libraries fill an output buffer of this size, so neither gains from larger pieces.
constexpr size_t out_chunk = 64 * 1024;

// Monotonic, so a change of the wall clock cannot distort a measured interval.
double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct codec {
  const char *name;        // as printed
  const char *iconv_name;  // glibc's name for the same bytes
  size_t bom_len;          // bytes tessel writes first that iconv does not (a mark)
  // Both constructors make a new object that the caller must end through its own destroy.
  ef_parser *(*parser_new)(void);
  ef_conv *(*conv_new)(void);
};

// The order is relied on by index: 0 is the UTF-8 side of the legacy conversions, 2 gives the
// UCS-4 input of the encode rows, and main's pairs and its loops to 3 use the same numbers.
const codec codecs[] = {
    {"UTF-8", "UTF-8", 0, ef_utf8_parser_new, ef_utf8_conv_new},
    {"UTF-16LE", "UTF-16LE", 0, ef_utf16le_parser_new, ef_utf16le_conv_new},
    // tessel's UTF-32 is big-endian after a byte-order mark
    {"UTF-32", "UTF-32BE", 4, ef_utf32_parser_new, ef_utf32_conv_new},
};

// tessel: FROM's parser feeding TO's converter, output in 64 KiB pieces.
size_t tessel_convert(const codec &from, const codec &to, const bytes &in, bytes *keep) {
  ef_parser *p = from.parser_new();
  ef_conv *c = to.conv_new();
  p->set_input(p, in.data(), in.size());
  unsigned char buf[out_chunk];
  size_t total = 0, n;
  // The converter pulls characters from the parser itself; a return of 0 ends the loop. Timed runs
  // pass a null keep, so collecting the output costs them nothing.
  while ((n = c->convert(c, buf, sizeof(buf), p)) > 0) {
    total += n;
    if (keep) keep->insert(keep->end(), buf, buf + n);
  }
  p->destroy(p);
  c->destroy(c);
  return total;
}

// tessel decode only: characters pulled through ef_parser_next_char.
size_t tessel_decode(const codec &from, const bytes &in) {
  ef_parser *p = from.parser_new();
  p->set_input(p, in.data(), in.size());
  ef_char ch;
  size_t count = 0;
  unsigned sum = 0;
  while (ef_parser_next_char(p, &ch)) {
    count++;
    // Using a byte of each character keeps the decoding from being optimised away as unused work.
    sum += ch.ch[3];
  }
  p->destroy(p);
  // Folding in one bit of sum makes the result depend on it, so the value may be one above the
  // character count. Do not use it as an exact count.
  return count + (sum & 1);
}

// tessel encode only: UCS-4 characters handed over through the code-point
// parser (at most 65535 bytes per buffer) into TO's converter.
size_t tessel_encode(const codec &to, const bytes &ucs4, bytes *keep) {
  ef_parser *p = ef_codepoint_parser_new();
  // One converter serves all the chunks, so state it holds carries over. main's comparison expects
  // the byte-order mark once at the start, not once for each chunk.
  ef_conv *c = to.conv_new();
  unsigned char buf[out_chunk];
  size_t total = 0, n;
  // 65532 is the largest multiple of 4 within 65535, so no 4-byte character is cut between two
  // buffers. An input of 100000 bytes goes in as 65532 and then 34468.
  for (size_t pos = 0; pos < ucs4.size(); pos += 65532) {
    size_t len = ucs4.size() - pos < 65532 ? ucs4.size() - pos : 65532;
    // The size argument carries two values: the character set above bit 16 and the byte length in
    // the low 16 bits. A longer chunk would spill into the character set.
    p->set_input(p, ucs4.data() + pos, (static_cast<size_t>(ISO10646_UCS4) << 16) | len);
    while ((n = c->convert(c, buf, sizeof(buf), p)) > 0) {
      total += n;
      if (keep) keep->insert(keep->end(), buf, buf + n);
    }
  }
  p->destroy(p);
  c->destroy(c);
  return total;
}

// Returns the bytes written, or 0 when iconv does not know one of the names. Callers that need the
// text itself pass keep; the timed calls pass null.
size_t iconv_convert(const char *from, const char *to, const bytes &in, bytes *keep) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return 0;
  // iconv's interface wants a non-const pointer, although it only reads the input.
  char *ip = reinterpret_cast<char *>(const_cast<unsigned char *>(in.data()));
  size_t left = in.size(), total = 0;
  char buf[out_chunk];
  while (left > 0) {
    char *op = buf;
    size_t room = sizeof(buf);
    // Moves ip and op forward and lowers left and room, so the next turn goes on where this one
    // stopped.
    size_t r = iconv(cd, &ip, &left, &op, &room);
    size_t n = sizeof(buf) - room;
    total += n;
    if (keep) keep->insert(keep->end(), buf, buf + n);
    // E2BIG only means that the buffer is full, and the loop goes on with an empty one. Any other
    // error, such as a character the target cannot hold, ends the conversion with the output so
    // far already kept.
    if (r == (size_t)-1 && errno != E2BIG) break;
  }
  iconv_close(cd);
  return total;
}

// Keeps the shortest of the runs, since other load on the machine can only make a run longer. With
// a repeat of 0 nothing is timed and the rate prints as 0.0.
template <typename F>
double best_mbps(size_t in_size, int repeat, F f) {
  double best = 1e30;
  for (int i = 0; i < repeat; i++) {
    double t0 = now();
    f();
    double t = now() - t0;
    if (t < best) best = t;
  }
  // Here MB means 1e6 bytes, while --mib counts 1048576: 32 MiB in 0.1 s gives about 335.5 MB/s.
  return in_size / best / 1e6;
}

// Finds the size by seeking to the end, then reads the file in one go. False means that it could
// not be opened or gave fewer bytes than its size.
bool load(const std::string &path, bytes &out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  out.resize(n);
  bool ok = fread(out.data(), 1, n, f) == static_cast<size_t>(n);
  fclose(f);
  return ok;
}

// t is tessel's rate and i iconv's, so t / i above 1 means that tessel is faster.
void row(const char *script, const char *what, double t, double i, const char *same) {
  printf("%-9s %-24s %10.1f %10.1f %7.2f  %s\n", script, what, t, i, t / i, same);
}

// The ISO 2022 family: each encoding on the corpus of its script, reduced
// to what the encoding holds (through iconv), decoded and converted both
// ways beside iconv.
struct legacy_codec {
  // Compared with the corpus name in legacy_rows, so it must be spelled as on the command line.
  const char *script;
  codec c;
};

// Several encodings may share a script. One that is not named here, such as english, hindi or
// emoji, simply gets no legacy rows.
const legacy_codec legacy_codecs[] = {
    {"japanese", {"EUC-JP", "EUC-JP", 0, ef_eucjp_parser_new, ef_eucjp_conv_new}},
    {"japanese",
     {"ISO-2022-JP", "ISO-2022-JP", 0, ef_iso2022jp_7_parser_new, ef_iso2022jp_7_conv_new}},
    {"korean", {"EUC-KR", "EUC-KR", 0, ef_euckr_parser_new, ef_euckr_conv_new}},
    {"chinese", {"EUC-CN", "EUC-CN", 0, ef_euccn_parser_new, ef_euccn_conv_new}},
    {"chinese", {"EUC-TW", "EUC-TW", 0, ef_euctw_parser_new, ef_euctw_conv_new}},
    // CJK multi-byte encodings outside ISO 2022, and single-byte code pages.
    {"japanese", {"SHIFT_JIS", "SHIFT_JIS", 0, ef_sjis_parser_new, ef_sjis_conv_new}},
    {"chinese", {"GBK", "GBK", 0, ef_gbk_parser_new, ef_gbk_conv_new}},
    {"chinese", {"GB18030", "GB18030", 0, ef_gb18030_2000_parser_new, ef_gb18030_2000_conv_new}},
    {"chinese", {"BIG5", "BIG5", 0, ef_big5_parser_new, ef_big5_conv_new}},
    {"korean", {"UHC", "CP949", 0, ef_uhc_parser_new, ef_uhc_conv_new}},
    {"korean", {"JOHAB", "JOHAB", 0, ef_johab_parser_new, ef_johab_conv_new}},
    {"russian", {"KOI8-R", "KOI8-R", 0, ef_koi8_r_parser_new, ef_koi8_r_conv_new}},
    {"russian", {"CP1251", "CP1251", 0, ef_cp1251_parser_new, ef_cp1251_conv_new}},
    {"russian", {"ISO-8859-5", "ISO-8859-5", 0, ef_iso8859_5_parser_new, ef_iso8859_5_conv_new}},
    {"greek", {"CP1253", "CP1253", 0, ef_cp1253_parser_new, ef_cp1253_conv_new}},
    {"greek", {"ISO-8859-7", "ISO-8859-7", 0, ef_iso8859_7_parser_new, ef_iso8859_7_conv_new}},
    {"german", {"CP1252", "CP1252", 0, ef_cp1252_parser_new, ef_cp1252_conv_new}},
    {"german", {"ISO-8859-1", "ISO-8859-1", 0, ef_iso8859_1_parser_new, ef_iso8859_1_conv_new}},
    {"arabic", {"CP1256", "CP1256", 0, ef_cp1256_parser_new, ef_cp1256_conv_new}},
};

// The text with only the characters that both iconv and tessel write, and
// write alike, in the encoding (each distinct character tried once).
bytes reduce_to(const codec &enc, const bytes &utf8) {
  // One entry for each code point: -1 not tried yet, 0 drop, 1 keep. Large corpora repeat their
  // characters, so the two trial conversions, which open converters each time, run once for each
  // distinct one.
  std::vector<signed char> verdict(0x110000, -1);
  bytes out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t n = ombu::utf8_length(utf8[i]);
    // A character cut off by the end of the input is dropped.
    if (i + n > utf8.size()) break;
    bytes one(utf8.begin() + i, utf8.begin() + i + n);
    uint32_t cp;
    if (!ombu::utf8_decode(one.data(), n, &cp)) cp = 0x110000;  // malformed: dropped
    if (cp < 0x110000 && verdict[cp] < 0) {
      bytes a, c;
      iconv_convert("UTF-8", enc.iconv_name, one, &a);
      tessel_convert(codecs[0], enc, one, &c);
      // An empty result from iconv means that the encoding lacks the character. For ISO-8859-1, é
      // is kept if both write the single byte E9, while the euro sign is dropped because iconv
      // stops there.
      verdict[cp] = !a.empty() && a == c;
    }
    if (cp < 0x110000 && verdict[cp] > 0) out.insert(out.end(), one.begin(), one.end());
    i += n;
  }
  return out;
}

void legacy_rows(const std::string &script, const bytes &utf8, int repeat) {
  for (const legacy_codec &lc : legacy_codecs) {
    if (script != lc.script) continue;
    const codec &enc = lc.c;
    // reduced is UTF-8 and text is the same characters in the encoding. Reducing comes first
    // because iconv_convert stops at the first character it cannot write, which would leave text
    // short.
    bytes reduced = reduce_to(enc, utf8), text;
    iconv_convert("UTF-8", enc.iconv_name, reduced, &text);

    double t = best_mbps(text.size(), repeat, [&] { tessel_decode(enc, text); });
    // iconv has no decode-only call, so converting to wide characters stands beside tessel_decode.
    // The outputs have different forms and are not compared.
    double i = best_mbps(text.size(), repeat,
                         [&] { iconv_convert(enc.iconv_name, "WCHAR_T", text, nullptr); });
    row(script.c_str(), (std::string("decode ") + enc.name).c_str(), t, i, "(iconv: to WCHAR_T)");

    const codec &u8 = codecs[0];
    // Each direction reads the input in its own source encoding: text on the way to UTF-8, reduced
    // on the way back.
    const struct {
      const codec *from, *to;
      const bytes *in;
    } dirs[] = {{&enc, &u8, &text}, {&u8, &enc, &reduced}};
    for (const auto &d : dirs) {
      // One untimed conversion on each side collects the output for the comparison; the timed runs
      // after it discard theirs.
      bytes a, b;
      tessel_convert(*d.from, *d.to, *d.in, &a);
      iconv_convert(d.from->iconv_name, d.to->iconv_name, *d.in, &b);
      t = best_mbps(d.in->size(), repeat, [&] { tessel_convert(*d.from, *d.to, *d.in, nullptr); });
      i = best_mbps(d.in->size(), repeat,
                    [&] { iconv_convert(d.from->iconv_name, d.to->iconv_name, *d.in, nullptr); });
      std::string what = std::string(d.from->name) + " > " + d.to->name;
      row(script.c_str(), what.c_str(), t, i, a == b ? "same output" : "OUTPUT DIFFERS");
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  int mib = 32, repeat = 3;
  std::string dir = TESSEL_CORPUS_DIR;
  std::vector<std::string> scripts;
  // An option is recognised only when a value follows it. Anything else, including an option left
  // last without its value, is taken as a script name.
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--mib") && i + 1 < argc) {
      mib = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--corpus") && i + 1 < argc) {
      dir = argv[++i];
    } else if (!strcmp(argv[i], "--repeat") && i + 1 < argc) {
      repeat = atoi(argv[++i]);
    } else {
      scripts.push_back(argv[i]);
    }
  }
  if (scripts.empty())
    scripts = {"english", "german",   "russian", "greek",  "arabic",
               "hindi",   "japanese", "chinese", "korean", "emoji"};
  printf("tessel_throughput: MB/s of input, best of %d; ratio = tessel / iconv\n", repeat);
  printf("%-9s %-24s %10s %10s %7s\n", "corpus", "operation", "tessel", "iconv", "ratio");
  for (const std::string &s : scripts) {
    std::string path = dir + "/" + s + ".utf8";
    struct stat st;
    // An existing corpus is reused when it is at most 8 bytes short of the size asked for. A
    // larger one from an earlier run also passes and is read whole, so --mib is a lower bound.
    if (stat(path.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(mib) * 1024 * 1024 - 8) {
      std::string cmd = std::string("python3 ") + TESSEL_CORPUS_SCRIPT + " --out " + dir +
                        " --mib " + std::to_string(mib) + " " + s + " >/dev/null";
      if (system(cmd.c_str()) != 0) {
        fprintf(stderr, "cannot generate %s\n", path.c_str());
        return 1;
      }
    }
    bytes utf8;
    if (!load(path, utf8)) {
      fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    // The same text in each encoding, as each side's input.
    std::vector<bytes> text(3);
    // Index k holds the corpus in codecs[k]'s encoding. iconv writes the other two, and text[2] is
    // big-endian with no byte-order mark, so it can also serve as plain UCS-4 input below.
    text[0] = utf8;
    for (int k = 1; k < 3; k++) iconv_convert("UTF-8", codecs[k].iconv_name, utf8, &text[k]);

    for (int k = 0; k < 3; k++) {
      const codec &from = codecs[k];
      double t = best_mbps(text[k].size(), repeat, [&] { tessel_decode(from, text[k]); });
      double i = best_mbps(text[k].size(), repeat,
                           [&] { iconv_convert(from.iconv_name, "WCHAR_T", text[k], nullptr); });
      std::string what = std::string("decode ") + from.name;
      row(s.c_str(), what.c_str(), t, i, "(iconv: to WCHAR_T)");
    }
    for (int k = 0; k < 3; k++) {
      const codec &to = codecs[k];
      static const unsigned char mark[4] = {0, 0, 0xFE, 0xFF};
      // iconv's UTF-32BE output has no mark, so b starts with the bom_len bytes that tessel writes
      // first: 4 for UTF-32, none for the other two. Without them the comparison would fail on
      // equal text.
      bytes a, b(mark, mark + to.bom_len);
      tessel_encode(to, text[2], &a);
      iconv_convert("UCS-4BE", to.iconv_name, text[2], &b);
      double t = best_mbps(text[2].size(), repeat, [&] { tessel_encode(to, text[2], nullptr); });
      double i = best_mbps(text[2].size(), repeat,
                           [&] { iconv_convert("UCS-4BE", to.iconv_name, text[2], nullptr); });
      std::string what = std::string("encode UCS-4 > ") + to.name;
      row(s.c_str(), what.c_str(), t, i, a == b ? "same output" : "OUTPUT DIFFERS");
    }
    // Indexes into codecs and text, source first. UTF-8 to itself is included; UTF-16LE and UTF-32
    // are each paired with UTF-8 but not with each other.
    const int pairs[][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 2}, {2, 0}};
    for (auto &pr : pairs) {
      const codec &from = codecs[pr[0]], &to = codecs[pr[1]];
      const bytes &in = text[pr[0]];
      static const unsigned char mark[4] = {0, 0, 0xFE, 0xFF};
      bytes a, b(mark, mark + to.bom_len);
      tessel_convert(from, to, in, &a);
      iconv_convert(from.iconv_name, to.iconv_name, in, &b);
      double t = best_mbps(in.size(), repeat, [&] { tessel_convert(from, to, in, nullptr); });
      double i = best_mbps(in.size(), repeat,
                           [&] { iconv_convert(from.iconv_name, to.iconv_name, in, nullptr); });
      std::string what = std::string(from.name) + " > " + to.name;
      // A difference is only printed in the row; the exit status stays 0, so a script has to look
      // at the text.
      row(s.c_str(), what.c_str(), t, i, a == b ? "same output" : "OUTPUT DIFFERS");
    }
    legacy_rows(s, utf8, repeat);
    // Shows the rows of each finished corpus at once, even when the output goes to a pipe or file.
    fflush(stdout);
  }
  return 0;
}

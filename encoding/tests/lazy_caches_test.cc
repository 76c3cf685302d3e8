// Several threads converting through the same cold caches at once (the
// direct to-UCS-4 pages, the encode memos, the stateful-run memos, the
// mapping answers, the table modules loaded on first use) get what a single
// thread gets. Each run happens in a child process of its own, so every run
// starts with empty caches and a run that filled a cache wrongly cannot
// hand that entry to the run it is compared with.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tessel/ef_big5_conv.h>
#include <tessel/ef_big5_parser.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_8bit_conv.h>
#include <tessel/ef_8bit_parser.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_eucjp_parser.h>
#include <tessel/ef_euckr_conv.h>
#include <tessel/ef_gbk_conv.h>
#include <tessel/ef_gbk_parser.h>
#include <tessel/ef_hz_conv.h>
#include <tessel/ef_iso2022jp_conv.h>
#include <tessel/ef_iso2022jp_parser.h>
#include <tessel/ef_iso2022kr_conv.h>
#include <tessel/ef_iso8859_conv.h>
#include <tessel/ef_iso8859_parser.h>
#include <tessel/ef_johab_conv.h>
#include <tessel/ef_johab_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_sjis_parser.h>
#include <tessel/ef_ucs4_map.h>
#include <tessel/ef_uhc_conv.h>
#include <tessel/ef_uhc_parser.h>
#include <tessel/ef_utf16_parser.h>
#include <tessel/ef_utf8_conv.h>
#include <tessel/ef_utf8_parser.h>
#include <tessel/ef_xct_conv.h>

#include <string>
#include <thread>
#include <vector>

#include <ombu_internal/utf.h>

#include "test_util.h"

namespace {

constexpr int kThreads = 8;

// Code points of the scripts the table modules hold, with gaps between
// them so that some pages stay unused: Latin, Greek, Cyrillic, Thai,
// punctuation, kana, a block of CJK ideographs, Hangul, full-width forms.
std::vector<uint32_t> sample_code_points() {
  const struct {
    uint32_t first, last;
  } ranges[] = {{0x20, 0x24F},    {0x370, 0x4FF},   {0xE00, 0xE7F},
                {0x2000, 0x206F}, {0x3000, 0x30FF}, {0x4E00, 0x5BFF},
                {0xAC00, 0xAFFF}, {0xFF01, 0xFFEF}, {0x1F600, 0x1F60F}};
  std::vector<uint32_t> out;
  for (auto r : ranges) {
    for (uint32_t c = r.first; c <= r.last; c++) out.push_back(c);
  }
  return out;
}

std::string as_utf8(const std::vector<uint32_t> &cps) {
  std::string s;
  for (uint32_t c : cps) ombu::utf8_append(s, c);
  return s;
}

std::string as_ucs4(const std::vector<uint32_t> &cps) {
  std::string s;
  for (uint32_t c : cps) tessel_test::append_ucs4(s, c);
  return s;
}

std::string as_utf16be(const std::vector<uint32_t> &cps) {
  std::string s;
  for (uint32_t c : cps) tessel_test::append_utf16(s, c, true);
  return s;
}

// Every pair of a lead byte 0x81..0xFE and a trail byte 0x40..0xFE, each
// followed by an ASCII letter: the mapped and the unmapped codes of the
// double-byte encodings.
std::string double_byte_pairs() {
  std::string s;
  for (unsigned lead = 0x81; lead <= 0xFE; lead++) {
    for (unsigned trail = 0x40; trail <= 0xFE; trail++) {
      s += static_cast<char>(lead);
      s += static_cast<char>(trail);
      s += 'x';
    }
  }
  return s;
}

std::string all_bytes() {
  std::string s;
  for (unsigned b = 0; b < 256; b++) s += static_cast<char>(b);
  return s;
}

// ESC $ B, then every 94x94 code of JIS X 0208, then ESC ( B.
std::string iso2022jp_codes() {
  std::string s = "\x1b$B";
  for (unsigned a = 0x21; a <= 0x7E; a++) {
    for (unsigned b = 0x21; b <= 0x7E; b++) {
      s += static_cast<char>(a);
      s += static_cast<char>(b);
    }
  }
  return s + "\x1b(B";
}

struct job {
  const char *name;
  ef_parser *(*parser)(void);
  ef_conv *(*conv)(void);
  std::string input;
  bool ucs4 = false;  // the code-point parser reading UCS-4
};

std::vector<job> jobs() {
  const std::vector<uint32_t> cps = sample_code_points();
  const std::string utf8 = as_utf8(cps), ucs4 = as_ucs4(cps), pairs = double_byte_pairs();
  return {
      // Into the legacy encodings (encode memos, mapping answers).
      {"UTF-8 > Shift_JIS", ef_utf8_parser_new, ef_sjis_conv_new, utf8},
      {"UTF-8 > EUC-JP", ef_utf8_parser_new, ef_eucjp_conv_new, utf8},
      {"UTF-8 > GBK", ef_utf8_parser_new, ef_gbk_conv_new, utf8},
      {"UTF-8 > Big5", ef_utf8_parser_new, ef_big5_conv_new, utf8},
      {"UTF-8 > UHC", ef_utf8_parser_new, ef_uhc_conv_new, utf8},
      {"UTF-8 > Johab", ef_utf8_parser_new, ef_johab_conv_new, utf8},
      {"UTF-8 > CP1251", ef_utf8_parser_new, ef_cp1251_conv_new, utf8},
      {"UTF-8 > ISO 8859-7", ef_utf8_parser_new, ef_iso8859_7_conv_new, utf8},
      {"UCS-4 > Shift_JIS", ef_codepoint_parser_new, ef_sjis_conv_new, ucs4, true},
      {"UTF-16 > EUC-KR", ef_utf16_parser_new, ef_euckr_conv_new, as_utf16be(cps)},
      // Into the stateful encodings (run memos) and compound text.
      {"UTF-8 > ISO-2022-JP", ef_utf8_parser_new, ef_iso2022jp_7_conv_new, utf8},
      {"UTF-8 > ISO-2022-JP-2", ef_utf8_parser_new, ef_iso2022jp2_conv_new, utf8},
      {"UTF-8 > ISO-2022-KR", ef_utf8_parser_new, ef_iso2022kr_conv_new, utf8},
      {"UTF-8 > HZ", ef_utf8_parser_new, ef_hz_conv_new, utf8},
      {"UTF-8 > compound text", ef_utf8_parser_new, ef_xct_conv_new, utf8},
      // From the legacy encodings (direct to-UCS-4 pages).
      {"Shift_JIS > UTF-8", ef_sjis_parser_new, ef_utf8_conv_new, pairs},
      {"EUC-JP > UTF-8", ef_eucjp_parser_new, ef_utf8_conv_new, pairs},
      {"GBK > UTF-8", ef_gbk_parser_new, ef_utf8_conv_new, pairs},
      {"Big5 > UTF-8", ef_big5_parser_new, ef_utf8_conv_new, pairs},
      {"UHC > UTF-8", ef_uhc_parser_new, ef_utf8_conv_new, pairs},
      {"Johab > UTF-8", ef_johab_parser_new, ef_utf8_conv_new, pairs},
      {"CP1251 > UTF-8", ef_cp1251_parser_new, ef_utf8_conv_new, all_bytes()},
      {"ISO 8859-7 > UTF-8", ef_iso8859_7_parser_new, ef_utf8_conv_new, all_bytes()},
      {"ISO-2022-JP > UTF-8", ef_iso2022jp_7_parser_new, ef_utf8_conv_new, iso2022jp_codes()},
  };
}

std::string run_job(const job &j) {
  ef_parser *p = j.parser();
  ef_conv *c = j.conv();
  if (!p || !c) return "(could not be made)";
  // The hook writes the character it was handed, so a run that took a
  // wrong memo entry for an unmappable character shows.
  c->illegal_char = tessel_test::show_char_hook;
  const auto *in = reinterpret_cast<const unsigned char *>(j.input.data());
  if (j.ucs4) {
    p->set_input(p, in, (size_t{ISO10646_UCS4} << 16) | j.input.size());
  } else {
    p->set_input(p, in, j.input.size());
  }
  std::string out;
  unsigned char buf[4096];
  for (;;) {
    size_t n = c->convert(c, buf, sizeof(buf), p);
    if (n == 0) break;
    out.append(reinterpret_cast<char *>(buf), n);
  }
  size_t n = ef_conv_finish(c, buf, sizeof(buf));
  if (n != static_cast<size_t>(-1)) out.append(reinterpret_cast<char *>(buf), n);
  c->destroy(c);
  p->destroy(p);
  return out;
}

// The mapping search for every sample code point, as text.
std::string run_mapping(const std::vector<uint32_t> &cps) {
  std::string out;
  for (uint32_t c : cps) {
    ef_char a{}, b{};
    int any = ef_map_ucs4_to(&a, c), iso = ef_map_ucs4_to_iso2022cs(&b, c);
    out += std::to_string(any) + ":" + std::to_string(a.cs) + ":" + std::to_string(a.size) + ":";
    out.append(reinterpret_cast<char *>(a.ch), any ? a.size : 0);
    out += std::to_string(iso) + ":" + std::to_string(b.cs) + ":";
    out.append(reinterpret_cast<char *>(b.ch), iso ? b.size : 0);
  }
  return out;
}

void write_all(int fd, const void *data, size_t len) {
  const char *p = static_cast<const char *>(data);
  while (len) {
    ssize_t k = write(fd, p, len);
    if (k <= 0) _exit(3);
    p += k;
    len -= static_cast<size_t>(k);
  }
}

// In a child process: `threads` threads released at once each run every
// job; the outputs go to the pipe, thread after thread, job after job.
void child_run(int fd, int threads) {
  const std::vector<job> js = jobs();
  const std::vector<uint32_t> cps = sample_code_points();
  std::vector<std::vector<std::string>> results(threads);
  pthread_barrier_t start;
  pthread_barrier_init(&start, nullptr, static_cast<unsigned>(threads));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++) {
    pool.emplace_back([&, t] {
      pthread_barrier_wait(&start);
      // Half the threads take the jobs in reverse order, so that different
      // caches are filled at the same time as well as the same ones.
      std::vector<std::string> &r = results[t];
      r.resize(js.size() + 1);
      for (size_t k = 0; k < js.size(); k++) {
        size_t i = t % 2 ? js.size() - 1 - k : k;
        r[i] = run_job(js[i]);
      }
      r[js.size()] = run_mapping(cps);
    });
  }
  for (auto &th : pool) th.join();
  for (auto &r : results) {
    for (auto &s : r) {
      uint64_t len = s.size();
      write_all(fd, &len, sizeof(len));
      write_all(fd, s.data(), s.size());
    }
  }
}

// The outputs of a run in a fresh child process: [thread][job].
std::vector<std::vector<std::string>> run_in_child(int threads, size_t per_thread) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child_run(fds[1], threads);
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::vector<std::vector<std::string>> out(threads);
  FILE *f = fdopen(fds[0], "rb");
  bool ok = f != nullptr;
  for (int t = 0; ok && t < threads; t++) {
    for (size_t i = 0; ok && i < per_thread; i++) {
      uint64_t len;
      ok = fread(&len, sizeof(len), 1, f) == 1;
      std::string s(ok ? len : 0, '\0');
      ok = ok && (len == 0 || fread(s.data(), 1, len, f) == len);
      out[t].push_back(std::move(s));
    }
  }
  if (f) fclose(f);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
}

// Where two outputs part, for the failure message.
std::string difference(const std::string &got, const std::string &want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
  auto hex = [&](const std::string &s) {
    std::string h;
    char b[4];
    for (size_t k = i; k < s.size() && k < i + 12; k++) {
      snprintf(b, sizeof(b), "%02x ", static_cast<unsigned char>(s[k]));
      h += b;
    }
    return h;
  };
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", from byte " + std::to_string(i) + ": " + hex(got) + "| one thread: " + hex(want);
}

TEST(LazyCaches, ThreadsFillingColdCachesAgreeWithOneThread) {
  const std::vector<job> js = jobs();
  const size_t per_thread = js.size() + 1;
  const auto single = run_in_child(1, per_thread);
  ASSERT_EQ(single.size(), 1u);
  // Guards against runs that map nothing (table modules missing, say):
  // U+4E00 is 88 EA in Shift_JIS.
  auto output_of = [&](const char *name) -> const std::string & {
    size_t i = 0;
    while (i < js.size() && strcmp(js[i].name, name) != 0) i++;
    return single[0][i];
  };
  ASSERT_NE(output_of("UTF-8 > Shift_JIS").find("\x88\xea"), std::string::npos);
  ASSERT_NE(output_of("Shift_JIS > UTF-8").find("\xe4\xb8\x80"), std::string::npos);
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto many = run_in_child(kThreads, per_thread);
    ASSERT_EQ(many.size(), static_cast<size_t>(kThreads));
    for (int t = 0; t < kThreads; t++) {
      for (size_t i = 0; i < per_thread; i++) {
        EXPECT_TRUE(many[t][i] == single[0][i])
            << "thread " << t << ": " << (i < js.size() ? js[i].name : "mapping search") << ": "
            << difference(many[t][i], single[0][i]);
      }
    }
  }
}

}  // namespace

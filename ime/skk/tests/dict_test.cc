// The SKK dictionary module against a small fixture, Debian's SKK-JISYO.L,
// a real yaskkserv on loopback, and servers that misbehave on purpose.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "skk_dict.h"
#include "skk_peer.h"

namespace {

using namespace skktest;

// Checks the dictionary module through its exported functions, from candidates and completions to
// learning, saving and server exchanges. Helpers turn UTF-8 literals into the character arrays the
// module takes and its results back into strings, so that a test compares plain lists. The Dict
// fixture gives each test a fresh HOME, and a test then writes a local dictionary if it needs one,
// names the global source and looks words up. Later tests put a scripted or silent server behind
// the module, or run a save in a forked child that is killed or limited. QUILLON_SKK_FIXTURES must
// name the fixture directory.
std::string fixtures() { return getenv("QUILLON_SKK_FIXTURES"); }

// Characters as the input method holds them: kana in JIS X 0208.
std::vector<ef_char> jis(const std::string &utf8) {
  // The text goes from UTF-8 (40) to EUC-JP (41) and is then parsed, because parsing EUC-JP yields
  // the JIS X 0208 characters that the input method types. A single convert call fills at most
  // 1024 bytes, so the text must be short.
  ef_parser *up = host_parser_new(40);
  ef_conv *ec = host_conv_new(41);
  ef_parser *ep = host_parser_new(41);
  up->init(up);
  up->set_input(up, reinterpret_cast<const unsigned char *>(utf8.data()), utf8.size());
  unsigned char euc[1024];
  ec->init(ec);
  size_t n = ec->convert(ec, euc, sizeof(euc), up);
  ep->init(ep);
  ep->set_input(ep, euc, n);
  std::vector<ef_char> out;
  ef_char ch;
  while (ef_parser_next_char(ep, &ch)) out.push_back(ch);
  up->destroy(up);
  ec->destroy(ec);
  ep->destroy(ep);
  return out;
}

// Four bytes per character cover the longest UTF-8 form, and the extra one keeps the buffer from
// being empty when n is 0. The call takes over the one shared string parser, so nothing else may
// be reading from it.
std::string utf8_of(const ef_char *chars, unsigned int n) {
  ef_conv *c = host_conv_new(40);
  c->init(c);
  std::string out(n * 4 + 1, '\0');
  size_t got = c->convert(c, reinterpret_cast<unsigned char *>(out.data()), out.size(),
                          ef_str_parser_init(chars, n));
  c->destroy(c);
  out.resize(got);
  return out;
}

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

// Every candidate of a reading in the order offered (stepping +1 through
// the whole set), or empty when there is none.
std::vector<std::string> candidates(const std::string &reading, skk_cand_set **keep = nullptr) {
  std::vector<ef_char> buf(SKK_DICT_MAX_RESULT);
  std::vector<ef_char> r = jis(reading);
  std::copy(r.begin(), r.end(), buf.begin());
  skk_cand_set *set = nullptr;
  std::vector<std::string> out;
  unsigned int n = dict_candidate(buf.data(), static_cast<unsigned int>(r.size()), &set, 0);
  if (!set) return out;
  int cur, count;
  dict_candidate_get_state(set, &cur, &count);
  for (int i = 0; i < count; i++) {
    // Step 0 has already delivered the first candidate, so stepping begins with the second. count
    // is read again after each step, which lets the loop run on over candidates added on the way.
    if (i > 0) n = dict_candidate(buf.data(), n, &set, 1);
    out.push_back(utf8_of(buf.data(), n));
    dict_candidate_get_state(set, &cur, &count);  // the global part may arrive late
  }
  // With keep the set stays open on its last candidate and the caller must finish it. When nothing
  // is found, the caller's pointer is left untouched.
  if (keep) {
    *keep = set;
  } else {
    dict_candidate_finish(&set);
  }
  return out;
}

std::vector<std::string> completions(const std::string &reading) {
  std::vector<ef_char> buf(SKK_DICT_MAX_RESULT);
  std::vector<ef_char> r = jis(reading);
  std::copy(r.begin(), r.end(), buf.begin());
  skk_completion_set *set = nullptr;
  std::vector<std::string> out;
  unsigned int n = dict_completion(buf.data(), static_cast<unsigned int>(r.size()), &set, 1);
  // Completions go round without an end mark, so the return of the first one stops the loop. A set
  // that stays null gives an empty list.
  while (set) {
    std::string s = utf8_of(buf.data(), n);
    if (!out.empty() && s == out.front()) break;  // wrapped around
    out.push_back(s);
    n = dict_completion(buf.data(), n, &set, 1);
  }
  dict_completion_finish(&set);
  return out;
}

// Gives each test its own HOME without a local dictionary, the host codecs, and server bounds of
// 300 ms so that silent servers cost little time. HOME is set before the module gets any work,
// since the local dictionary lies below it.
class Dict : public ::testing::Test {
 protected:
  void SetUp() override {
    home = make_temp_dir();
    ASSERT_FALSE(home.empty());
    setenv("HOME", home.c_str(), 1);
    skk::dict_set_codec_makers(host_parser_new, host_conv_new);
    skk::dict_set_server_timeout(300, 300);
  }
  void TearDown() override {
    // dict_final saves into home, so it must run before the directory is removed; it also comes
    // before the server is stopped.
    dict_final();
    stop(server_);
    remove_tree(home);
  }
  std::string local_path() { return home + "/.quillon/skk-jisyo"; }
  void write_local(const std::string &text) {
    mkdir((home + "/.quillon").c_str(), 0700);
    write_text(local_path(), text);
  }
  std::string start_server(const std::vector<std::string> &dicts) {
    if (!start_yaskkserv(server_, dicts)) return "";
    return "127.0.0.1:" + std::to_string(server_.port);
  }
  std::string home;
  server server_;
};

using Strings = std::vector<std::string>;

TEST_F(Dict, FixtureLinesGiveTheirCandidatesInOrder) {
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  // A reading such as おくr ends in the ASCII consonant of its okurigana, the form conversion_step
  // builds for a look-up.
  struct Case {
    const char *reading;
    Strings want;
  } cases[] = {
      {"てすと", {"甲", "丙"}},  // annotation dropped, okurigana block skipped, repeat dropped
      {"こんかつ", {"a/b", "A", "\\xff", "c;d"}},  // "(concat" forms
      {"おくr", {"送", "贈"}},
      {"からの", {"空"}},    // an empty candidate is no candidate
      {"こわれ", {}},        // a line cut before its "/"
      {"すぺーすなし", {}},  // no key
      {"ない", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(candidates(c.reading), c.want) << c.reading;
}

TEST_F(Dict, BrokenFilesLoadWhatIsWhole) {
  // NUL bytes, a line far longer than any buffer, CR LF ends and no final LF.
  std::string text = "あ /亜/\r\nい /@胃/\nう /" + std::string(200000, 'x') + "/宇/\nえ /絵/";
  // The NUL is put in afterwards, because inside the literal it would end the text early when the
  // string is built.
  text[text.find('@')] = '\0';
  std::string path = home + "/broken.jisyo";
  write_text(path, text);
  dict_set_global((path + ":utf8").c_str());
  EXPECT_EQ(candidates("あ"), Strings{"亜"});
  EXPECT_EQ(candidates("い"), Strings{});
  Strings u = candidates("う");
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[0], std::string(100, 'x'));  // cut to the longest result
  EXPECT_EQ(u[1], "宇");
  EXPECT_EQ(candidates("え"), Strings{"絵"});
}

TEST_F(Dict, CharacterTheDictionaryCannotHoldFindsNothing) {
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  EXPECT_EQ(candidates("か"), Strings{"可"});
  // U+1F600 has no EUC-JP form: the reading must not shrink to "か".
  std::vector<ef_char> r = jis("か");
  ef_char emoji = {{0x00, 0x01, 0xF6, 0x00}, 4, 0, ISO10646_UCS4};
  r.push_back(emoji);
  skk_cand_set *set = nullptr;
  // The array grows to the 100 cells a result may need, while the length passed stays 2. An
  // unchanged length and a null set mean that nothing was found.
  r.resize(SKK_DICT_MAX_RESULT);
  EXPECT_EQ(dict_candidate(r.data(), 2, &set, 0), 2u);
  EXPECT_EQ(set, nullptr);
}

TEST_F(Dict, LongestResultFillsTheCallersArrayExactly) {
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  // The block has exactly 100 cells, so one character more would be written outside it, where a
  // memory checker can notice.
  auto *buf = static_cast<ef_char *>(malloc(SKK_DICT_MAX_RESULT * sizeof(ef_char)));
  std::vector<ef_char> r = jis("ながい");
  std::copy(r.begin(), r.end(), buf);
  skk_cand_set *set = nullptr;
  unsigned int n = dict_candidate(buf, static_cast<unsigned int>(r.size()), &set, 0);
  EXPECT_EQ(n, SKK_DICT_MAX_RESULT);
  EXPECT_EQ(utf8_of(buf, n), [] {
    std::string s;
    for (int i = 0; i < 100; i++) s += "長";
    return s;
  }());
  char list[64];  // far too small for the page: cut, terminated
  ef_conv *conv = host_conv_new(40);
  dict_candidate_get_list(set, list, sizeof(list), conv);
  EXPECT_LT(strlen(list), sizeof(list));
  EXPECT_EQ(std::string(list).substr(0, 2), "1 ");
  conv->destroy(conv);
  EXPECT_EQ(dict_candidate_reset_and_finish(buf, &set), r.size());
  EXPECT_EQ(set, nullptr);
  free(buf);
}

TEST_F(Dict, PagingConsultsTheGlobalDictionaryLateAndWraps) {
  write_local("ぺーじ /一/二/三/四/五/六/七/\nいつつ /壱/弐/参/肆/伍/\n");
  dict_set_global((fixtures() + "/global.jisyo").c_str());
  std::vector<ef_char> buf(SKK_DICT_MAX_RESULT);
  std::vector<ef_char> r = jis("ぺーじ");
  std::copy(r.begin(), r.end(), buf.begin());
  skk_cand_set *set = nullptr;
  unsigned int n = dict_candidate(buf.data(), 3, &set, 0);
  int cur, count;
  dict_candidate_get_state(set, &cur, &count);
  EXPECT_EQ(count, 7);  // five local candidates or more: the global one waits
  // Index 4 is the last of the first page, five to a page, and needs no further candidates. The
  // next step reaches index 5, on a page for which the local dictionary has just 六 and 七, so the
  // global one is read and adds 八, making 8.
  n = dict_candidate(buf.data(), n, &set, 4);
  EXPECT_EQ(utf8_of(buf.data(), n), "五");
  n = dict_candidate(buf.data(), n, &set, 1);  // into the incomplete second page
  dict_candidate_get_state(set, &cur, &count);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(cur, 5);
  EXPECT_EQ(utf8_of(buf.data(), n), "六");
  char list[256];
  ef_conv *conv = host_conv_new(40);
  dict_candidate_get_list(set, list, sizeof(list), conv);
  EXPECT_STREQ(list, "6 六 7 七 8 八");
  conv->destroy(conv);
  dict_candidate_finish(&set);

  // Step -1 from the first candidate wraps to the last; 壱 stands in both.
  r = jis("いつつ");
  std::copy(r.begin(), r.end(), buf.begin());
  n = dict_candidate(buf.data(), 3, &set, 0);
  // Going back from index 0 needs the true end of the set, so the global dictionary is read at
  // once: five local words and two new ones make 7, and the last has index 6.
  n = dict_candidate(buf.data(), n, &set, -1);
  EXPECT_EQ(utf8_of(buf.data(), n), "漆");
  dict_candidate_get_state(set, &cur, &count);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(cur, 6);
  dict_candidate_finish(&set);
}

TEST_F(Dict, LearningReordersSavesAtomicallyAndComesBack) {
  const std::string old_text =
      ";; user dictionary\nかんりょう /官僚/完遂/完了/\nじ /漢字/字/\nほか /他/\n;;\n";
  write_local(old_text);
  // Starts with a wider mode, so that the 0600 checked below must come from the save.
  chmod(local_path().c_str(), 0644);
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());

  skk_cand_set *set = nullptr;
  ASSERT_EQ(candidates("かんりょう", &set), (Strings{"官僚", "完遂", "完了"}));
  std::vector<ef_char> buf(SKK_DICT_MAX_RESULT);
  // candidates worked in an array of its own. Step 0 on the open set moves nowhere and writes the
  // current candidate, the last one, into this array.
  unsigned int n = dict_candidate(buf.data(), 0, &set, 0);  // back to 完了
  EXPECT_EQ(utf8_of(buf.data(), n), "完了");
  dict_candidate_add_to_local(set);
  dict_candidate_finish(&set);
  EXPECT_EQ(candidates("かんりょう"), (Strings{"完了", "官僚", "完遂"}));

  ASSERT_EQ(candidates("じ", &set), (Strings{"漢字", "字"}));
  dict_candidate_add_to_local(set);  // 字 also ends 漢字/: only the whole candidate moves
  dict_candidate_finish(&set);

  candidates("か", &set);  // a global candidate, learned as UTF-8
  dict_candidate_add_to_local(set);
  dict_candidate_finish(&set);

  std::vector<ef_char> reading = jis("しんご"), word = jis("新/語;x");
  // Slash and semicolon have a meaning in the dictionary format, so the saved line must carry them
  // as octal escapes inside a concat form.
  dict_add_new_word_to_local(reading.data(), 3, word.data(),
                             static_cast<unsigned int>(word.size()));
  dict_final();

  Strings saved = lines_of(read_text(local_path()));
  // Unchanged lines keep their order at the head of the file. The changed ones follow in an order
  // the test leaves open, hence the set below; min keeps a file that is too short from being read
  // past its end.
  Strings kept(saved.begin(), saved.begin() + std::min<size_t>(saved.size(), 3));
  EXPECT_EQ(kept, (Strings{";; user dictionary", "ほか /他/", ";;"}));
  std::set<std::string> added(saved.begin() + std::min<size_t>(saved.size(), 3), saved.end());
  EXPECT_EQ(added, (std::set<std::string>{"かんりょう /完了/官僚/完遂/", "じ /字/漢字/", "か /可/",
                                          "しんご /(concat \"新\\057語\\073x\")/"}));
  struct stat sb;
  ASSERT_EQ(stat(local_path().c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);

  // A new session reads what was learned.
  skk::dict_set_codec_makers(host_parser_new, host_conv_new);
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  EXPECT_EQ(candidates("かんりょう"), (Strings{"完了", "官僚", "完遂"}));
  EXPECT_EQ(candidates("しんご"), Strings{"新/語;x"});
  EXPECT_EQ(candidates("じ"), (Strings{"字", "漢字"}));
}

TEST_F(Dict, FirstSaveCreatesThePrivateDirectory) {
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  std::vector<ef_char> reading = jis("あたらしい"), word = jis("新しい");
  dict_add_new_word_to_local(reading.data(), 5, word.data(), 3);
  dict_final();
  struct stat sb;
  ASSERT_EQ(stat((home + "/.quillon").c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0700u);
  EXPECT_EQ(read_text(local_path()), "あたらしい /新しい/\n");
  ASSERT_EQ(stat(local_path().c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
}

TEST_F(Dict, CompletionLocalFirstLearnedFirstThenGlobal) {
  write_local("かんりょう /完了/\n");
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  std::vector<ef_char> reading = jis("かんりん"), word = jis("官林");
  dict_add_new_word_to_local(reading.data(), 4, word.data(), 2);
  // The learned reading first, then the file's; the global dictionary adds
  // only what the local one lacks.
  EXPECT_EQ(completions("かんり"), (Strings{"かんりん", "かんりょう", "かんりょうけい"}));
  EXPECT_EQ(completions("ぬ"), Strings{});
}

TEST_F(Dict, JisyoL) {
  if (access(kJisyoL, R_OK) != 0) GTEST_SKIP() << "skkdic is not installed (" << kJisyoL << ")";
  dict_set_global(kJisyoL);
  skk_cand_set *set = nullptr;
  Strings kanji = candidates("かんじ", &set);
  ASSERT_GE(kanji.size(), 5u);
  EXPECT_EQ(Strings(kanji.begin(), kanji.begin() + 4), (Strings{"漢字", "幹事", "監事", "感じ"}));
  std::vector<ef_char> buf(SKK_DICT_MAX_RESULT);
  // candidates left the set on its last entry, so one step forward goes round to index 0 and its
  // page.
  dict_candidate(buf.data(), 0, &set, 1);  // back to the first page
  char list[1024];
  ef_conv *conv = host_conv_new(40);
  dict_candidate_get_list(set, list, sizeof(list), conv);
  EXPECT_STREQ(list, "1 漢字 2 幹事 3 監事 4 感じ 5 寛治");
  conv->destroy(conv);
  dict_candidate_finish(&set);
  EXPECT_EQ(candidates("き").size(), 99u);  // far more in the file: the set holds 99
  EXPECT_EQ(Strings(candidates("おくr")), (Strings{"送", "贈", "遅", "後", "遲"}));
  Strings comp = completions("かんじょ");
  ASSERT_FALSE(comp.empty());
  for (const std::string &c : comp) EXPECT_EQ(c.rfind("かんじょ", 0), 0u) << c;
}

TEST_F(Dict, YaskkservAnswersAsTheFile) {
  std::string missing = yaskkserv_missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string addr = start_server({kJisyoLServer});
  ASSERT_FALSE(addr.empty()) << "yaskkserv did not start";
  dict_set_global(kJisyoL);
  // The file's answers are the yardstick, taken before the server replaces the file as the global
  // source.
  Strings file_kanji = candidates("かんじ"), file_ki = candidates("き");
  dict_final();
  // dict_final released everything, so the codecs are handed over again before the next source is
  // named.
  skk::dict_set_codec_makers(host_parser_new, host_conv_new);
  dict_set_global(addr.c_str());
  // き's reply is far longer than a line buffer; the reply after it must
  // still be かんじ's own.
  EXPECT_EQ(candidates("き"), file_ki);
  EXPECT_EQ(candidates("かんじ"), file_kanji);
  EXPECT_EQ(candidates("zzqqxx"), Strings{});
  Strings comp = completions("かんじ");
  EXPECT_EQ(comp.size(), 100u);  // the server offers 112; a set holds 100
  for (const std::string &c : comp) EXPECT_EQ(c.rfind("かんじ", 0), 0u) << c;
  EXPECT_EQ(candidates("かんじ"), file_kanji);
}

TEST_F(Dict, ServerWithOwnDictionaryAndUtf8LocalWords) {
  std::string missing = yaskkserv_missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string sdict = make_server_dict(fixtures() + "/global.jisyo", home);
  ASSERT_FALSE(sdict.empty());
  std::string addr = start_server({sdict});
  ASSERT_FALSE(addr.empty());
  write_local("いつつ /壱/弐/\n");
  dict_set_global(addr.c_str());
  EXPECT_EQ(candidates("いつつ"), (Strings{"壱", "弐", "陸", "漆"}));
}

// A scripted server on loopback: it answers request lines in turn with the
// given replies (after each one's delay), over as many connections as the
// client opens, and hangs up after a reply without its LF.
struct scripted_reply {
  int delay_ms;
  // Must not be empty, as serve looks at its last character.
  std::string text;
};

class ScriptedServer {
 public:
  // The listener is open and its port known before the thread starts, so addr is usable as soon as
  // the constructor returns.
  explicit ScriptedServer(std::vector<scripted_reply> replies) : replies_(std::move(replies)) {
    fd_ = silent_listener(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down wakes an accept that is still waiting. Joining first would hang
  // whenever the client opened fewer connections than the script still expects.
  ~ScriptedServer() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string addr() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    size_t next = 0;
    // next runs on across connections: after a cut reply or a client that hung up, the following
    // connection gets the following reply. The thread ends when the replies are used up.
    while (next < replies_.size()) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      while (next < replies_.size()) {
        std::string line;
        char ch;
        ssize_t n;
        while ((n = read(c, &ch, 1)) == 1 && ch != '\n') line += ch;
        if (n != 1) break;  // the client closed this connection
        const scripted_reply &r = replies_[next++];
        std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
        // MSG_NOSIGNAL keeps a client that has already gone from ending the test process with
        // SIGPIPE.
        send(c, r.text.data(), r.text.size(), MSG_NOSIGNAL);
        if (r.text.back() != '\n') break;  // a cut reply: the server hangs up
      }
      struct pollfd p = {c, POLLIN, 0};
      poll(&p, 1, 100);
      close(c);
    }
  }
  std::vector<scripted_reply> replies_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
  return std::chrono::duration<double>(clock_type::now() - t).count();
}

TEST_F(Dict, SilentServerCostsOneBoundedWait) {
  int port;
  int fd = silent_listener(&port);
  ASSERT_GE(fd, 0);
  dict_set_global(("127.0.0.1:" + std::to_string(port)).c_str());
  auto t = clock_type::now();
  EXPECT_EQ(candidates("かんじ"), Strings{});
  EXPECT_LT(seconds_since(t), 5.0);
  t = clock_type::now();
  EXPECT_EQ(candidates("かんじ"), Strings{});  // taken as absent now: no second wait
  EXPECT_EQ(completions("かんじ"), Strings{});
  // This limit lies below the 300 ms of a single reply wait, so even one more wait would exceed
  // it.
  EXPECT_LT(seconds_since(t), 0.25);
  close(fd);
}

TEST_F(Dict, ConnectingToAFullListenQueueIsBounded) {
  int port;
  int fd = silent_listener(&port, 0);
  ASSERT_GE(fd, 0);
  // Fill the queue: further connection attempts get no answer at all.
  std::vector<int> fillers;
  for (int i = 0; i < 4; i++) {
    // Non-blocking, because a connect that finds the queue full would otherwise hold up the test
    // itself. The sockets stay open until the look-up is over, which keeps the queue full.
    int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(c, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    fillers.push_back(c);
  }
  dict_set_global(("127.0.0.1:" + std::to_string(port)).c_str());
  auto t = clock_type::now();
  EXPECT_EQ(candidates("かんじ"), Strings{});
  EXPECT_LT(seconds_since(t), 5.0);
  for (int c : fillers) close(c);
  close(fd);
}

TEST_F(Dict, ServerRepliesCutOrBrokenNeverLeakIntoTheNext) {
  std::string huge = "1/" + std::string(70000, 'x') + "/y/\n";
  // The probe takes the first reply, and the readings a, b and c take the next three. The last
  // reply has no LF, so the server hangs up after it and d finds no script left.
  ScriptedServer s({{0, "0\n"}, {0, huge}, {0, "1/ok/\n"}, {0, "1/ab"}});
  dict_set_global(s.addr().c_str());
  EXPECT_EQ(candidates("a"), Strings{});  // kept part ends inside a candidate
  EXPECT_EQ(candidates("b"), Strings{"ok"});
  EXPECT_EQ(candidates("c"), Strings{});  // closed mid-reply
  EXPECT_EQ(candidates("d"), Strings{});
}

TEST_F(Dict, LateProbeAnswerIsNotTakenForTheNextReply) {
  // The probe's answer comes after the client stopped waiting for it.
  ScriptedServer s({{60, "1/late/\n"}, {0, "1/right/\n"}});
  dict_set_global(s.addr().c_str());
  // The word late belongs to the probe and must be thrown away, not handed to the reading a. Its
  // 60 ms lie inside the 300 ms set for replies, so the probe's own wait has to be shorter than
  // that.
  EXPECT_EQ(candidates("a"), Strings{"right"});
}

TEST_F(Dict, KillDuringSaveLeavesOldOrNewFile) {
  // A large local dictionary so that the save takes a while.
  std::string old_text;
  for (int i = 0; i < 60000; i++)
    old_text += "よみ" + std::to_string(i) + " /語" + std::to_string(i) + "/\n";
  write_local(old_text);
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  std::string new_text;
  bool saw_old = false, saw_new = false;
  // Each round kills the save 1.5 ms later than the one before, until one kill has left the old
  // file and another the new one; the delays stay below 0.4 s.
  for (int delay_us = 0; delay_us < 400000 && !(saw_old && saw_new); delay_us += 1500) {
    write_local(old_text);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<ef_char> reading = jis("よみ7"), word = jis("新");
      dict_add_new_word_to_local(reading.data(), 3, word.data(), 1);
      (void)!write(ready[1], "r", 1);
      dict_final();
      _exit(0);
    }
    char c;
    // The child sends this byte just before it calls dict_final, so the delay counts from the save
    // and not from the fork.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    usleep(static_cast<useconds_t>(delay_us));
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    close(ready[0]);
    close(ready[1]);
    std::string now = read_text(local_path());
    if (now == old_text) {
      saw_old = true;
    } else {
      // The first new file becomes the pattern that later ones must match byte for byte; its
      // content is checked after the loop.
      if (new_text.empty()) new_text = now;
      ASSERT_EQ(now, new_text) << "after " << delay_us << " us";
      saw_new = true;
    }
  }
  EXPECT_TRUE(saw_old);
  ASSERT_TRUE(saw_new);
  EXPECT_NE(new_text.find("よみ7 /新/語7/\n"), std::string::npos);
  // Nothing but the learned word may be added, so the whole file grows by 新 and a slash, four
  // bytes.
  EXPECT_EQ(new_text.size(), old_text.size() + strlen("新/"));
}

// A save that fails midway (the file-size limit stops the writes at the
// first byte, in the middle, at the last byte) says so, keeps the old file
// byte for byte with its mode, and leaves nothing else beside it; the same
// save without the limit then succeeds.
TEST_F(Dict, SaveFailingMidwayKeepsTheOldFile) {
  std::string old_text;
  for (int i = 0; i < 3000; i++)
    old_text += "よみ" + std::to_string(i) + " /語" + std::to_string(i) + "/\n";
  const size_t new_size = old_text.size() + strlen("新/");
  write_local(old_text);
  ASSERT_EQ(chmod(local_path().c_str(), 0644), 0);
  dict_set_global((fixtures() + "/fixture.jisyo").c_str());
  std::vector<ef_char> reading = jis("よみ7"), word = jis("新");
  for (rlim_t limit : {rlim_t{0}, rlim_t{new_size / 2}, rlim_t{new_size - 1}}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(err[1], 2);
      // Ignoring SIGXFSZ turns a write over the limit into an error that the save can see; by
      // default the signal would end the child.
      signal(SIGXFSZ, SIG_IGN);
      // The word is learned before the limit is set, so the limit meets the save alone. The fork
      // keeps both the limit and the learned word out of the parent.
      dict_add_new_word_to_local(reading.data(), 3, word.data(), 1);
      struct rlimit lim = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
      dict_final();
      _exit(0);
    }
    // Without this close the read loop below would never see the end of the pipe, since the parent
    // itself would still hold a write end.
    close(err[1]);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof(buf))) > 0;)
      message.append(buf, static_cast<size_t>(n));
    close(err[0]);
    // Status 126 would mean that the limit could not be set, so 0 shows that the child came
    // through dict_final under it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(message.find("Couldn't write " + local_path() + "; the old file is kept."),
              std::string::npos)
        << message;
    std::string now = read_text(local_path());
    EXPECT_TRUE(now == old_text) << now.size() << " bytes, not the old " << old_text.size();
    struct stat sb;
    ASSERT_EQ(stat(local_path().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0644u);
    // ls -A lists hidden names too, so a temporary file left behind would show up here.
    EXPECT_EQ(system(("test \"$(ls -A " + home + "/.quillon)\" = skk-jisyo").c_str()), 0);
  }
  // The children learned the word in their own memory, so the parent has to learn it here before
  // its save without a limit.
  dict_add_new_word_to_local(reading.data(), 3, word.data(), 1);
  dict_final();
  std::string saved = read_text(local_path());
  EXPECT_EQ(saved.size(), new_size);
  EXPECT_NE(saved.find("よみ7 /新/語7/\n"), std::string::npos);
}

}  // namespace

// Built with the debugging allocator: every parser and converter libtessel
// exports, created and destroyed, leaves nothing in the allocator's registry,
// and while it lives its block is recorded against the exported constructor
// that asked for it (not against an internal helper).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <ombu/bl_mem.h>
#include <tessel/ef_codepoint_parser.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_eucjp_conv.h>
#include <tessel/ef_parser.h>
#include <tessel/ef_sjis_conv.h>
#include <tessel/ef_utf8_parser.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The constructors the library exports, read from its dynamic symbol table,
// so a codec added later is covered without being listed here.
std::vector<std::string> exported_constructors() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&ef_utf8_parser_new), &info) || !info.dli_fname) return {};
  std::string command = std::string("nm -D --defined-only '") + info.dli_fname + "'";
  FILE *nm = popen(command.c_str(), "r");
  if (!nm) return {};
  static const std::regex ctor(R"(.* T (ef_[a-z0-9_]+_(parser|conv)_new)\s*)");
  std::vector<std::string> names;
  char line[512];
  std::cmatch m;
  while (fgets(line, sizeof(line), nm)) {
    if (std::regex_match(line, m, ctor)) names.push_back(m[1]);
  }
  pclose(nm);
  return names;
}

struct record {
  std::string func, file;
  int line;
};

// The live registered blocks, as bl_mem_dump_all lists them.
std::vector<record> registry() {
  testing::internal::CaptureStderr();
  bl_mem_dump_all();
  std::string dump = testing::internal::GetCapturedStderr();
  static const std::regex entry(R"(alloced at (.*)\[l\.(-?\d+) in (.*)\] is allocated\.)");
  std::vector<record> out;
  for (std::sregex_iterator it(dump.begin(), dump.end(), entry), end; it != end; ++it) {
    out.push_back({(*it)[1], (*it)[3], std::stoi((*it)[2])});
  }
  return out;
}

// The function that allocates for a constructor: itself, except where one
// constructor is another under a second name.
std::string allocating_function(const std::string &ctor) {
  if (ctor == "ef_big5_conv_new") return "ef_big5hkscs_conv_new";
  return ctor;
}

TEST(MemDebug, EveryParserAndConverterIsReleasedAndNamesItsConstructor) {
  ASSERT_EQ(bl_mem_free_all(), 1) << "registry not empty at the start";
  std::vector<std::string> ctors = exported_constructors();
  // Guards against an unreadable symbol table (which would test nothing).
  ASSERT_NE(std::find(ctors.begin(), ctors.end(), "ef_utf8_parser_new"), ctors.end());
  ASSERT_NE(std::find(ctors.begin(), ctors.end(), "ef_iso2022kr_conv_new"), ctors.end());

  for (const std::string &name : ctors) {
    SCOPED_TRACE(name);
    void *sym = dlsym(RTLD_DEFAULT, name.c_str());
    ASSERT_NE(sym, nullptr);
    const bool is_parser = name.ends_with("_parser_new");
    void *object = is_parser ? static_cast<void *>(reinterpret_cast<ef_parser *(*)(void)>(sym)())
                             : static_cast<void *>(reinterpret_cast<ef_conv *(*)(void)>(sym)());
    ASSERT_NE(object, nullptr);

    std::vector<record> live = registry();
    EXPECT_EQ(live.size(), 1u);
    if (!live.empty()) {  // the newest block comes first
      EXPECT_EQ(live[0].func, allocating_function(name));
      EXPECT_TRUE(live[0].file.ends_with(".cc")) << live[0].file;
      EXPECT_GT(live[0].line, 0);
    }

    if (is_parser) {
      auto *p = static_cast<ef_parser *>(object);
      p->init(p);
      p->destroy(p);
    } else {
      auto *c = static_cast<ef_conv *>(object);
      c->init(c);
      c->destroy(c);
    }
    EXPECT_TRUE(registry().empty());
  }
  // Stale entries of blocks released behind the allocator's back would be
  // freed a second time here.
  EXPECT_EQ(bl_mem_free_all(), 1);
}

// The fused paths from UTF-8 and UCS-4 into Shift_JIS and EUC-JP keep
// per-kind tables and reference converters for the rest of the process;
// none of that is the caller's, so after the caller released its own parser
// and converter the registry is empty. (The characters need no table module:
// ASCII, JIS X 0201 katakana, and a Thai letter neither encoding holds.)
TEST(MemDebug, FusedConversionsLeaveNothingRegistered) {
  ASSERT_EQ(bl_mem_free_all(), 1) << "registry not empty at the start";
  const unsigned char utf8[] = {'A',  0xEF, 0xBD, 0xB6,
                                0xE0, 0xB8, 0x81, 'b'};  // A, U+FF76, U+0E01, b
  const unsigned char ucs4[] = {0, 0, 0, 'A', 0, 0, 0xFF, 0x76, 0, 0, 0x0E, 0x01, 0, 0, 0, 'b'};
  const struct {
    const char *name;
    ef_conv *(*ctor)(void);
    std::vector<unsigned char> expected;
  } cases[] = {
      {"Shift_JIS", ef_sjis_conv_new, {'A', 0xB6, 'b'}},
      {"EUC-JP", ef_eucjp_conv_new, {'A', 0x8E, 0xB6, 'b'}},
  };
  for (const auto &c : cases) {
    for (bool from_ucs4 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (from_ucs4 ? " from UCS-4" : " from UTF-8"));
      ef_parser *p = from_ucs4 ? ef_codepoint_parser_new() : ef_utf8_parser_new();
      ef_conv *conv = c.ctor();
      ASSERT_NE(p, nullptr);
      ASSERT_NE(conv, nullptr);
      if (from_ucs4) {
        p->set_input(p, ucs4, (size_t{ISO10646_UCS4} << 16) | sizeof(ucs4));
      } else {
        p->set_input(p, utf8, sizeof(utf8));
      }
      unsigned char out[32];
      size_t n = conv->convert(conv, out, sizeof(out), p);
      EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.expected);
      conv->destroy(conv);
      p->destroy(p);
      EXPECT_TRUE(registry().empty());
    }
  }
  EXPECT_EQ(bl_mem_free_all(), 1);
}

}  // namespace

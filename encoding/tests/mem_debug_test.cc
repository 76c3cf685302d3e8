// Built with the debugging allocator: every parser and converter libtessel
// exports, created and destroyed, leaves nothing in the allocator's registry,
// and while it lives its block is recorded against the exported constructor
// that asked for it (not against an internal helper).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <ombu/bl_mem.h>
#include <tessel/ef_conv.h>
#include <tessel/ef_parser.h>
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

}  // namespace

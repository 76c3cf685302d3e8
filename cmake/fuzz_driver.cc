// Stand-in for libFuzzer where it is not available: replays the corpus files
// given on the command line, then feeds mutated and random inputs until the
// time limit (-seconds=N) is up. The seed is fixed so a failure repeats.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void run(const std::vector<uint8_t> &in) {
  // A copy of exactly the input's size, so reads past the end are caught.
  uint8_t *buf = static_cast<uint8_t *>(malloc(in.empty() ? 1 : in.size()));
  if (!in.empty()) memcpy(buf, in.data(), in.size());
  LLVMFuzzerTestOneInput(buf, in.size());
  free(buf);
}

int main(int argc, char **argv) {
  double seconds = 3;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "-seconds=", 9) == 0) {
      seconds = atof(argv[i] + 9);
      continue;
    }
    std::filesystem::path p(argv[i]);
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(p, ec)) {
      for (auto &e : std::filesystem::directory_iterator(p, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (std::filesystem::is_regular_file(p, ec)) {
      files.push_back(p);
    }
    for (auto &f : files) {
      std::ifstream is(f, std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    }
  }
  for (auto &c : corpus) run(c);
  const size_t given = corpus.size();
  corpus.push_back({});

  std::mt19937_64 rng(0x5eed);
  auto start = std::chrono::steady_clock::now();
  unsigned long iterations = 0;
  std::vector<uint8_t> in;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    in = corpus[rng() % corpus.size()];
    int edits = 1 + rng() % 8;
    for (int e = 0; e < edits; e++) {
      switch (rng() % 5) {
        case 0:
          in.push_back(static_cast<uint8_t>(rng()));
          break;
        case 1:
          if (!in.empty()) in[rng() % in.size()] = static_cast<uint8_t>(rng());
          break;
        case 2:
          if (!in.empty()) in.erase(in.begin() + rng() % in.size());
          break;
        case 3:
          if (!in.empty()) in.resize(rng() % (in.size() + 1));
          break;
        default: {  // splice in a stretch of random bytes
          size_t n = rng() % 64;
          size_t at = in.empty() ? 0 : rng() % in.size();
          for (size_t k = 0; k < n; k++) in.insert(in.begin() + at, static_cast<uint8_t>(rng()));
        }
      }
    }
    if (in.size() > 4096) in.resize(4096);
    run(in);
    if (in.size() < 256 && rng() % 16 == 0) corpus.push_back(in);
    iterations++;
  }
  printf("fuzz: %zu corpus inputs, %lu generated inputs, no failure\n", given, iterations);
  return 0;
}

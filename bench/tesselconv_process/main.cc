// tesselconv beside iconv(1) and uconv(1), whole process, as users run
// them: the same input file on standard input, output to /dev/null, in the
// same run. Prints MB/s of input for each program and mode and the ratios
// tesselconv / iconv and tesselconv / the faster of iconv and uconv; then
// the wall time of 100-byte conversions (one for each table module, both
// directions, and one needing none), and the time and peak memory of one
// large EUC-JP file.
//
//   tesselconv-process [--mib N] [--repeat N] [--small-runs N] [--big-mib N]
//                      [--tesselconv PATH] [ENCODING...]
//
// --small-runs 0 leaves the 100-byte conversions out, --big-mib 0 the large
// file. The tesselconv measured is the build installed into a prefix under
// the benchmark's directory, as users run it (its run path and module
// directory as installed); --tesselconv names another.
//
// Inputs: the corpora of bench/gen_tessel_corpus.py, passed once through
// `iconv -c` to the encoding and back, so every program converts every
// byte (iconv stops at the first character it cannot convert).
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

namespace {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct pair_case {
  const char *corpus;  // script of bench/gen_tessel_corpus.py
  const char *name;    // tesselconv's and iconv's name
  const char *uconv;   // uconv's name, or null
};

const pair_case cases[] = {
    {"german", "ISO-8859-1", "ISO-8859-1"},
    {"german", "CP1252", "windows-1252"},
    {"russian", "KOI8-R", "KOI8-R"},
    {"russian", "CP1251", "windows-1251"},
    {"russian", "ISO-8859-5", "ISO-8859-5"},
    {"greek", "ISO-8859-7", "ISO-8859-7"},
    {"japanese", "EUC-JP", "EUC-JP"},
    {"japanese", "SHIFT_JIS", "Shift_JIS"},
    {"japanese", "ISO-2022-JP", "ISO-2022-JP"},
    {"chinese", "GBK", "GBK"},
    {"chinese", "BIG5", "Big5"},
    {"korean", "EUC-KR", "EUC-KR"},
    {"korean", "UHC", "windows-949"},
};

bool have(const char *prog) {
  std::string cmd = std::string("command -v ") + prog + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

// The environment of the programs measured: this one's without
// LD_LIBRARY_PATH (tesselconv finds its libraries by its run path, as an
// installed one does, and nobody pays for a longer search).
std::vector<char *> child_env() {
  std::vector<char *> env;
  for (char **e = environ; *e; e++) {
    if (strncmp(*e, "LD_LIBRARY_PATH=", 16) != 0) env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// Runs argv with stdin from `in` and stdout to `out`; the exit status, or -1.
// With `peak_kib`, the child's peak resident size; with `cpu`, its user and
// system time in seconds.
int run(const std::vector<std::string> &args, const char *in, const char *out,
        long *peak_kib = nullptr, double *cpu = nullptr) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char *> v;
  for (const std::string &a : args) v.push_back(const_cast<char *>(a.c_str()));
  v.push_back(nullptr);
  pid_t pid;
  static std::vector<char *> env = child_env();
  int rc = posix_spawnp(&pid, v[0], &fa, nullptr, v.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status;
  rusage ru;
  if (wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status)) return -1;
  if (peak_kib) *peak_kib = ru.ru_maxrss;
  if (cpu) {
    *cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec * 1e-6;
  }
  return WEXITSTATUS(status);
}

// Best wall time and best processor time (user + system) of `repeat` runs.
struct timing {
  double wall = 1e30, cpu = 1e30;
};
timing best_time(const std::vector<std::string> &args, const char *in, int repeat) {
  timing best;
  for (int i = 0; i < repeat; i++) {
    double t0 = now(), cpu = 0;
    run(args, in, "/dev/null", nullptr, &cpu);
    best.wall = std::min(best.wall, now() - t0);
    best.cpu = std::min(best.cpu, cpu);
  }
  return best;
}

off_t file_size(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool same_file(const std::string &a, const std::string &b) {
  std::string cmd = "cmp -s '" + a + "' '" + b + "'";
  return system(cmd.c_str()) == 0;
}

// The 100-byte conversions: a line in each script whose encoding needs a
// table module, both directions, and one pair that needs none.
struct small_case {
  const char *encoding;  // tesselconv's, iconv's and uconv's name
  const char *module;    // the table module it loads, or "none"
  const char *text;      // 100 bytes of UTF-8
};
const small_case small_cases[] = {
    {"EUC-JP", "jajp",
     "Grüße -- 日本語のテキスト、ひらがなとカタカナ。 plain ASCII words to the ends.\n"},
    {"KOI8-R", "8bits", "Привет -- русский текст, буквы кириллицы. plain ASCII words at end.\n"},
    {"EUC-KR", "kokr",
     "한국어 -- 한글 텍스트입니다, 읽기 쉬운 문장. plain ASCII words, all up to the end.\n"},
    {"GBK", "zh",
     "中文 -- 简体中文的文本，汉字和标点。 plain ASCII words here, to the very end of it.\n"},
    {"UTF-16LE", "none",
     "Grüße -- 日本語のテキスト、ひらがなとカタカナ。 plain ASCII words to the ends.\n"},
};

}  // namespace

int main(int argc, char **argv) {
  int mib = 16, repeat = 5, small_runs = 200, big_mib = 256;
  std::vector<std::string> only;
  std::string tc;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--mib") && i + 1 < argc) {
      mib = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--repeat") && i + 1 < argc) {
      repeat = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--tesselconv") && i + 1 < argc) {
      tc = argv[++i];  // another build, for before-and-after figures
    } else if (!strcmp(argv[i], "--small-runs") && i + 1 < argc) {
      small_runs = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--big-mib") && i + 1 < argc) {
      big_mib = atoi(argv[++i]);
    } else {
      only.push_back(argv[i]);
    }
  }
  if (!have("iconv")) {
    fprintf(stderr, "tesselconv-process: iconv(1) is not installed; nothing to compare with\n");
    return 1;
  }
  bool uconv = have("uconv");
  const std::string dir = TESSELCONV_BENCH_DIR;
  if (tc.empty()) {
    std::string prefix = dir + "/prefix";
    std::string install = "'" QUILLON_CMAKE "' --install '" QUILLON_BUILD_DIR "' --prefix '" +
                          prefix + "' >/dev/null";
    if (system(install.c_str()) == 0) {
      tc = prefix + "/bin/tesselconv";
    } else {
      fprintf(
          stderr,
          "tesselconv-process: cannot install the build; measuring the build tree's tesselconv\n");
      tc = TESSELCONV_BIN;
    }
  }
  const std::string corpus_dir = dir + "/corpus";

  // Corpora, then each encoding's input and its filtered UTF-8.
  std::string gen =
      "python3 '" TESSEL_CORPUS_SCRIPT "' --out '" + corpus_dir + "' --mib " + std::to_string(mib);
  std::vector<std::string> scripts;
  for (const pair_case &c : cases) {
    if (std::find(scripts.begin(), scripts.end(), c.corpus) == scripts.end())
      scripts.push_back(c.corpus);
  }
  for (const std::string &s : scripts) gen += " " + s;
  gen += " >/dev/null";
  if (system(gen.c_str()) != 0) {
    fprintf(stderr, "tesselconv-process: cannot generate the corpora\n");
    return 1;
  }

  printf("tesselconv: %s\n", tc.c_str());
  printf(
      "whole process, %d MiB inputs, best of %d, MB/s of input (wall time); ratio = tesselconv / "
      "iconv, "
      "best = tesselconv / max(iconv, uconv); cpu ratio and cpu best: the same in user + system "
      "time\n\n",
      mib, repeat);
  printf(
      "| pair | mode | tesselconv | iconv | uconv | ratio | best | cpu ratio | cpu best | same "
      "bytes as iconv |\n");
  printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
  int rows = 0, at_least_iconv = 0, at_least_best = 0, differing = 0, cpu_at_least_best = 0;
  double lowest = 1e30, lowest_best = 1e30, lowest_cpu_best = 1e30;
  for (const pair_case &c : cases) {
    if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
    std::string src = corpus_dir + "/" + c.corpus + ".utf8";
    std::string legacy = dir + "/" + c.name + ".in", utf8 = dir + "/" + c.name + ".utf8";
    if (run({"iconv", "-c", "-f", "UTF-8", "-t", c.name}, src.c_str(), legacy.c_str()) < 0 ||
        run({"iconv", "-f", c.name, "-t", "UTF-8"}, legacy.c_str(), utf8.c_str()) != 0) {
      fprintf(stderr, "tesselconv-process: cannot prepare %s\n", c.name);
      continue;
    }
    for (int dir_i = 0; dir_i < 2; dir_i++) {
      const char *from = dir_i == 0 ? c.name : "UTF-8";
      const char *to = dir_i == 0 ? "UTF-8" : c.name;
      const char *ufrom = dir_i == 0 ? c.uconv : "UTF-8";
      const char *uto = dir_i == 0 ? "UTF-8" : c.uconv;
      const std::string &in = dir_i == 0 ? legacy : utf8;
      double mb = static_cast<double>(file_size(in)) / 1e6;
      for (int mode = 0; mode < 2; mode++) {
        std::vector<std::string> t = {tc, "-f", from, "-t", to},
                                 i = {"iconv", "-f", from, "-t", to};
        std::vector<std::string> u = {"uconv", "-f", ufrom ? ufrom : "", "-t", uto ? uto : ""};
        if (mode == 1) t.push_back("-c"), i.push_back("-c"), u.push_back("-c");
        // Same bytes, and the status of a clean conversion.
        std::string tout = dir + "/out.tessel", iout = dir + "/out.iconv";
        int trc = run(t, in.c_str(), tout.c_str());
        run(i, in.c_str(), iout.c_str());
        bool same = trc == 0 && same_file(tout, iout);
        timing tt = best_time(t, in.c_str(), repeat), ti = best_time(i, in.c_str(), repeat), tu;
        bool have_u = uconv && c.uconv;
        if (have_u) tu = best_time(u, in.c_str(), repeat);
        double mt = mb / tt.wall, mi = mb / ti.wall, mu = have_u ? mb / tu.wall : 0;
        // The same ratios in processor time, which a busy machine disturbs less.
        double cpu_ratio = ti.cpu / std::max(tt.cpu, 1e-6);
        double cpu_best = std::min(ti.cpu, have_u ? tu.cpu : 1e30) / std::max(tt.cpu, 1e-6);
        char ustr[32] = "-";
        if (mu > 0) snprintf(ustr, sizeof(ustr), "%.0f", mu);
        printf("| %s > %s | %s | %.0f | %.0f | %s | %.2f | %.2f | %.2f | %.2f | %s |\n", from, to,
               mode ? "-c" : "default", mt, mi, ustr, mt / mi, mt / std::max(mi, mu), cpu_ratio,
               cpu_best, same ? "yes" : "NO");
        fflush(stdout);
        rows++;
        at_least_iconv += mt >= mi;
        at_least_best += mt >= std::max(mi, mu);
        differing += !same;
        lowest = std::min(lowest, mt / mi);
        lowest_best = std::min(lowest_best, mt / std::max(mi, mu));
        cpu_at_least_best += cpu_best >= 1;
        lowest_cpu_best = std::min(lowest_cpu_best, cpu_best);
      }
    }
  }

  if (rows > 0) {
    printf(
        "\n%d rows: tesselconv at least iconv's speed on %d (lowest ratio %.2f), at least the "
        "faster of iconv "
        "and uconv on %d (lowest %.2f), in processor time on %d (lowest %.2f); output differing "
        "from "
        "iconv's on %d\n",
        rows, at_least_iconv, lowest, at_least_best, lowest_best, cpu_at_least_best,
        lowest_cpu_best, differing);
  }

  // 100-byte conversions: start-up, the table module and the conversion
  // (--small-runs 0 leaves them out).
  if (small_runs > 0) {
    printf(
        "\n100-byte input, median wall time of %d interleaved runs in ms (ratio = tesselconv / "
        "iconv), and the median user + system time (ms, in the clock's steps)\n\n",
        small_runs);
    printf(
        "| pair | module | tesselconv | iconv | uconv | ratio | cpu tesselconv | cpu iconv | same "
        "bytes as iconv |\n"
        "|---|---|---:|---:|---:|---:|---:|---:|---|\n");
    int small_rows = 0, small_at_most = 0;
    double small_highest = 0;
    for (const small_case &c : small_cases) {
      std::string utf8 = dir + "/small." + c.encoding + ".utf8",
                  legacy = dir + "/small." + c.encoding + ".in";
      if (FILE *f = fopen(utf8.c_str(), "wb")) {
        fputs(c.text, f);
        fclose(f);
      }
      bool both = strcmp(c.module, "none") != 0;  // UTF-16LE: one direction is enough
      if (both &&
          run({"iconv", "-f", "UTF-8", "-t", c.encoding}, utf8.c_str(), legacy.c_str()) != 0) {
        fprintf(stderr, "tesselconv-process: cannot prepare the 100-byte %s input\n", c.encoding);
        continue;
      }
      for (int dir_i = 0; dir_i < (both ? 2 : 1); dir_i++) {
        const char *from = dir_i == 0 ? "UTF-8" : c.encoding;
        const char *to = dir_i == 0 ? c.encoding : "UTF-8";
        const std::string &in = dir_i == 0 ? utf8 : legacy;
        std::vector<std::string> t = {tc, "-f", from, "-t", to},
                                 i = {"iconv", "-f", from, "-t", to},
                                 u = {"uconv", "-f", from, "-t", to};
        std::string tout = dir + "/out.tessel", iout = dir + "/out.iconv";
        bool same = run(t, in.c_str(), tout.c_str()) == 0 &&
                    run(i, in.c_str(), iout.c_str()) == 0 && same_file(tout, iout);
        std::vector<double> times[3], cpus[3];
        for (int r = 0; r < small_runs; r++) {  // interleaved, so drifts hit all three alike
          for (int k = 0; k < 3; k++) {
            if (k == 2 && !uconv) continue;
            double t0 = now(), cpu = 0;
            run(k == 0 ? t : k == 1 ? i : u, in.c_str(), "/dev/null", nullptr, &cpu);
            times[k].push_back(now() - t0);
            cpus[k].push_back(cpu);
          }
        }
        // The median: a busy machine adds long outliers to any of the three.
        auto median_ms = [](std::vector<double> &v) {
          if (v.empty()) return 0.0;
          std::sort(v.begin(), v.end());
          return v[v.size() / 2] * 1e3;
        };
        double mt = median_ms(times[0]), mi = median_ms(times[1]), mu = median_ms(times[2]);
        char ustr[32] = "-";
        if (mu > 0) snprintf(ustr, sizeof(ustr), "%.3f", mu);
        double ct = median_ms(cpus[0]), ci = median_ms(cpus[1]);
        printf("| %s > %s | %s | %.3f | %.3f | %s | %.2f | %.3f | %.3f | %s |\n", from, to,
               c.module, mt, mi, ustr, mt / mi, ct, ci, same ? "yes" : "NO");
        fflush(stdout);
        small_rows++;
        small_at_most += mt <= mi;
        small_highest = std::max(small_highest, mt / mi);
      }
    }
    if (small_rows > 0) {
      printf(
          "\n%d 100-byte rows: tesselconv at or below iconv's wall time on %d (highest ratio "
          "%.2f)\n",
          small_rows, small_at_most, small_highest);
    }
  }

  // One large file: time and peak memory of each program, once.
  if (big_mib > 0) {
    std::string piece = dir + "/EUC-JP.in", big = dir + "/big.eucjp";
    if (file_size(piece) <= 0) {
      run({"iconv", "-c", "-f", "UTF-8", "-t", "EUC-JP"}, (corpus_dir + "/japanese.utf8").c_str(),
          piece.c_str());
    }
    std::string cat = "f='" + big + "'; : > \"$f\"; while [ $(stat -c %s \"$f\") -lt " +
                      std::to_string(static_cast<long long>(big_mib) << 20) + " ]; do cat '" +
                      piece + "' >> \"$f\" || exit 1; done";
    if (file_size(piece) <= 0 || system(cat.c_str()) != 0) {
      fprintf(stderr, "tesselconv-process: cannot make the large file\n");
      unlink(big.c_str());
      return 1;
    }
    double mb = static_cast<double>(file_size(big)) / 1e6;
    printf("\nEUC-JP > UTF-8, one %.0f MB file, one run each: seconds and peak resident MB\n\n",
           mb);
    printf("| program | mode | seconds | MB/s | peak MB |\n|---|---|---:|---:|---:|\n");
    for (int mode = 0; mode < 2; mode++) {
      struct prog {
        const char *label;
        std::vector<std::string> args;
      };
      std::vector<prog> progs = {{"tesselconv", {tc, "-f", "EUC-JP", "-t", "UTF-8"}},
                                 {"iconv", {"iconv", "-f", "EUC-JP", "-t", "UTF-8"}}};
      if (uconv) progs.push_back({"uconv", {"uconv", "-f", "EUC-JP", "-t", "UTF-8"}});
      for (prog &pr : progs) {
        if (mode == 1) pr.args.push_back("-c");
        long peak = 0;
        double t0 = now();
        int rc = run(pr.args, big.c_str(), "/dev/null", &peak);
        double t = now() - t0;
        printf("| %s | %s | %.2f | %.0f | %.1f |%s\n", pr.label, mode ? "-c" : "default", t, mb / t,
               peak / 1024.0, rc == 0 ? "" : " (failed)");
        fflush(stdout);
      }
    }
    unlink(big.c_str());
  }
  return 0;
}

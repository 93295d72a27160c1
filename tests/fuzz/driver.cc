#include "fuzz/driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

// Sanitizers call this back before they end the process; absent without them.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace tarvex::fuzz {
namespace {

namespace fs = std::filesystem;

// The input being parsed and where to keep it when the process dies on it.
std::string g_current;
std::string g_crash_path;

void SaveCurrent() {
  int fd = ::open(g_crash_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const char* p = g_current.data();
  size_t left = g_current.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
  const char note[] = "fuzz: the input that failed is saved in ";
  [[maybe_unused]] auto a = ::write(2, note, sizeof note - 1);
  [[maybe_unused]] auto b = ::write(2, g_crash_path.data(), g_crash_path.size());
  [[maybe_unused]] auto c = ::write(2, "\n", 1);
}

void OnFatalSignal(int sig) {
  SaveCurrent();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

const std::vector<std::string>& CommonWords() {
  static const std::vector<std::string> words = {"{",
                                                 "}",
                                                 "[",
                                                 "]",
                                                 ",",
                                                 ":",
                                                 "\"",
                                                 "\\",
                                                 "\\u",
                                                 "\\ud800",
                                                 "\\u0000",
                                                 "null",
                                                 "true",
                                                 "false",
                                                 "-0",
                                                 "1e400",
                                                 "1.5",
                                                 "0x1F",
                                                 "-",
                                                 "99999999999999999999",
                                                 "\n",
                                                 "\r\n",
                                                 "\t",
                                                 "  ",
                                                 "- ",
                                                 ": ",
                                                 "&a ",
                                                 "*a",
                                                 "!!str ",
                                                 "<<: ",
                                                 "? ",
                                                 "|\n",
                                                 ">-\n",
                                                 "---\n",
                                                 "...\n",
                                                 "#",
                                                 "'",
                                                 "\xff",
                                                 std::string(1, '\0'),
                                                 "\xed\xa0\x80",
                                                 "\xc3",
                                                 "\xe2\x80\xa8",
                                                 "\x1b[2J",
                                                 "%YAML 1.1\n",
                                                 "!<tag:x>",
                                                 "~",
                                                 "\"\\ud83d\\ude00\""};
  return words;
}

class Mutator {
 public:
  Mutator(uint64_t seed, std::vector<std::string> words) : rng_(seed), words_(std::move(words)) {
    for (const auto& w : CommonWords()) words_.push_back(w);
  }

  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string Mutate(std::string s, const std::vector<std::string>& corpus, size_t max_len) {
    size_t rounds = 1 + Below(6);
    for (size_t r = 0; r < rounds; ++r) MutateOnce(s, corpus);
    if (s.size() > max_len) s.resize(max_len);
    return s;
  }

 private:
  void MutateOnce(std::string& s, const std::vector<std::string>& corpus) {
    size_t pos = Below(s.size() + 1);
    switch (Below(9)) {
      case 0:  // flip a bit
        if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:  // any byte
        if (!s.empty()) s[Below(s.size())] = static_cast<char>(Below(256));
        break;
      case 2:
      case 3: {  // a word of the formats
        const std::string& w = words_[Below(words_.size())];
        s.insert(pos, w);
        break;
      }
      case 4: {  // delete a range
        if (s.empty()) break;
        size_t start = Below(s.size());
        s.erase(start, 1 + Below(std::min<size_t>(s.size() - start, 32)));
        break;
      }
      case 5: {  // copy a range elsewhere
        if (s.empty()) break;
        size_t start = Below(s.size());
        std::string part = s.substr(start, 1 + Below(std::min<size_t>(s.size() - start, 64)));
        s.insert(Below(s.size() + 1), part);
        break;
      }
      case 6: {  // splice with another seed
        const std::string& other = corpus[Below(corpus.size())];
        size_t from = Below(other.size() + 1);
        s = s.substr(0, pos) + other.substr(from);
        break;
      }
      case 7: {  // a word many times: depth, length, repetition
        const std::string& w = words_[Below(words_.size())];
        std::string run;
        for (size_t n = 1 + Below(300); n > 0; --n) run += w;
        s.insert(pos, run);
        break;
      }
      default:  // swap two bytes
        if (s.size() > 1) std::swap(s[Below(s.size())], s[Below(s.size())]);
        break;
    }
  }

  std::mt19937_64 rng_;
  std::vector<std::string> words_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Options {
  uint64_t iterations = 100000;
  uint64_t seed = 1;
  double max_seconds = 0;  // 0: no bound but the count
  size_t max_len = 8192;
  std::vector<fs::path> inputs;
  std::vector<fs::path> replays;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view name) -> const char* {
      return a.substr(0, name.size()) == name ? argv[i] + name.size() : nullptr;
    };
    if (const char* v = value("--iterations=")) {
      o.iterations = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--seed=")) {
      o.seed = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--max-seconds=")) {
      o.max_seconds = std::strtod(v, nullptr);
    } else if (const char* v = value("--max-len=")) {
      o.max_len = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("--replay=")) {
      o.replays.emplace_back(v);
    } else if (a.substr(0, 2) == "--") {
      std::cerr << "unknown option " << a << "\n";
      return false;
    } else {
      o.inputs.emplace_back(a);
    }
  }
  return true;
}

void Run(const std::string& input) {
  g_current = input;
  FuzzOne(input);
}

}  // namespace

void Fail(std::string_view what) {
  std::cerr << "fuzz: invariant broken: " << what << "\n";
  SaveCurrent();
  std::abort();
}

}  // namespace tarvex::fuzz

int main(int argc, char** argv) {
  using namespace tarvex::fuzz;
  Options o;
  if (!ParseArgs(argc, argv, o) || (o.inputs.empty() && o.replays.empty())) {
    std::cerr << "usage: " << argv[0]
              << " [--iterations=N] [--seed=N] [--max-seconds=S] [--max-len=N] [--replay=FILE] SEEDS...\n"
                 "SEEDS are seed files or directories of them.\n";
    return 2;
  }
  const char* out_dir = std::getenv("TARVEX_FUZZ_OUT");
  g_crash_path = (fs::path(out_dir != nullptr ? out_dir : ".") /
                  ("fuzz-crash-" + fs::path(argv[0]).filename().string() + ".input"))
                     .string();
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(SaveCurrent);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnFatalSignal);

  for (const auto& path : o.replays) Run(ReadFile(path));
  if (o.inputs.empty()) return 0;

  std::vector<std::string> corpus;
  for (const auto& in : o.inputs) {
    if (fs::is_directory(in)) {
      std::vector<fs::path> files;
      for (const auto& e : fs::directory_iterator(in)) files.push_back(e.path());
      std::sort(files.begin(), files.end());  // the same order on every run
      for (const auto& f : files) corpus.push_back(ReadFile(f));
    } else {
      corpus.push_back(ReadFile(in));
    }
  }
  if (corpus.empty()) {
    std::cerr << "no seed inputs\n";
    return 2;
  }
  for (const auto& seed : corpus) Run(seed);

  Mutator mutator(o.seed, Dictionary());
  auto start = std::chrono::steady_clock::now();
  uint64_t done = 0;
  for (; done < o.iterations; ++done) {
    if (o.max_seconds > 0 && (done & 63) == 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > o.max_seconds) {
      break;
    }
    Run(mutator.Mutate(corpus[mutator.Below(corpus.size())], corpus, o.max_len));
  }
  std::cout << fs::path(argv[0]).filename().string() << ": " << corpus.size() << " seeds, " << done
            << " mutated inputs, seed " << o.seed << ", no failure\n";
  return 0;
}

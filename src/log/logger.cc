#include "log/logger.h"

#include <algorithm>
#include <atomic>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <mutex>
#include <utility>

namespace tarvex::log {
namespace {

constexpr const char* kRedacted = "[redacted]";

struct State {
  std::atomic<int> level{static_cast<int>(Level::Error)};
  std::atomic<int> format{static_cast<int>(Format::Text)};
  std::ostream* out = &std::cerr;
  std::atomic<bool> terminal{false};
  std::mutex mu;  // one entry at a time, whole lines only
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

State& S() {
  static State state;
  return state;
}

thread_local Capture* t_capture = nullptr;

std::string Timestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string s(buf);
  // RFC 3339 writes the offset as +hh:mm, and UTC as Z.
  if (s.size() >= 5) {
    std::string offset = s.substr(s.size() - 5);
    s.erase(s.size() - 5);
    s += offset == "+0000" ? "Z" : offset.substr(0, 3) + ":" + offset.substr(3);
  }
  return s;
}

// "tarvex::util::Status tarvex::cmd::{anonymous}::Run(int)" -> "tarvex.cmd.Run"
std::string FunctionName(const char* signature) {
  std::string s(signature);
  size_t paren = s.find('(');
  if (paren != std::string::npos) s.erase(paren);
  int depth = 0;
  for (size_t i = s.size(); i-- > 0;) {
    if (s[i] == '>') ++depth;
    if (s[i] == '<') --depth;
    if (s[i] == ' ' && depth == 0) {
      s = s.substr(i + 1);
      break;
    }
  }
  for (size_t at; (at = s.find("{anonymous}::")) != std::string::npos;) s.erase(at, 13);
  for (size_t at; (at = s.find("::")) != std::string::npos;) s.replace(at, 2, ".");
  return s;
}

// The source path from the project's src/ on, which is what a reader needs.
std::string FileName(const char* path) {
  std::string s(path);
  size_t at = s.rfind("/src/");
  if (at != std::string::npos) s = s.substr(at + 1);
  return s;
}

bool NeedsQuoting(const std::string& text) {
  if (text.empty()) return true;
  return std::any_of(text.begin(), text.end(), [](char c) {
    return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '/' ||
             c == '@' || c == '^' || c == '+');
  });
}

std::string Quoted(const std::string& text) { return boost::json::serialize(boost::json::string(text)); }

std::string TextValue(const std::string& text) { return NeedsQuoting(text) ? Quoted(text) : text; }

// Numbers as Go prints them; NaN and the infinities are not JSON numbers,
// so the JSON layout writes them as texts.
std::string NumberText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  return fmt::format("{}", d);
}

std::string FieldText(const FieldValue& v) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return NumberText(d); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::vector<std::string>& list) const {
      std::string s = "[";
      for (size_t i = 0; i < list.size(); ++i) s += (i > 0 ? " " : "") + list[i];
      return s + "]";
    }
    std::string operator()(const Secret&) const { return kRedacted; }
  };
  return std::visit(Visitor{}, v);
}

std::string FieldJSON(const FieldValue& v) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return Quoted(s); }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      return std::isfinite(d) ? NumberText(d) : Quoted(NumberText(d));
    }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::vector<std::string>& list) const {
      std::string s = "[";
      for (size_t i = 0; i < list.size(); ++i) s += (i > 0 ? "," : "") + Quoted(list[i]);
      return s + "]";
    }
    std::string operator()(const Secret&) const { return Quoted(kRedacted); }
  };
  return std::visit(Visitor{}, v);
}

const char* ColourOf(Level level) {
  switch (level) {
    case Level::Debug:
    case Level::Trace:
      return "\x1b[37m";
    case Level::Info:
      return "\x1b[36m";
    case Level::Warn:
      return "\x1b[33m";
    default:
      return "\x1b[31m";
  }
}

}  // namespace

void SetOutput(std::ostream& out, bool is_terminal) {
  std::lock_guard<std::mutex> lock(S().mu);
  S().out = &out;
  S().terminal = is_terminal;
}

void SetFormat(Format format) { S().format.store(static_cast<int>(format)); }

void SetLevel(Level level) { S().level.store(static_cast<int>(level)); }

Level GetLevel() { return static_cast<Level>(S().level.load()); }

bool Enabled(Level level) { return static_cast<int>(level) <= S().level.load(std::memory_order_relaxed); }

util::Result<Level> ParseLevel(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, Level> kNames[] = {
      {"panic", Level::Panic},  {"fatal", Level::Fatal}, {"error", Level::Error}, {"warn", Level::Warn},
      {"warning", Level::Warn}, {"info", Level::Info},   {"debug", Level::Debug}, {"trace", Level::Trace}};
  for (const auto& [name, level] : kNames)
    if (lower == name) return level;
  return util::Errorf("not a valid logrus Level: \"{}\"", text);
}

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Panic:
      return "panic";
    case Level::Fatal:
      return "fatal";
    case Level::Error:
      return "error";
    case Level::Warn:
      return "warning";
    case Level::Info:
      return "info";
    case Level::Debug:
      return "debug";
    case Level::Trace:
      return "trace";
  }
  return "unknown";
}

void Write(Level level, std::string_view msg, std::vector<Field> fields, const std::source_location& where) {
  // A field named like a fixed key would repeat that key (a JSON object
  // with two "level" members): it is written as "fields.level" instead.
  for (auto& f : fields) {
    if (f.key == "time" || f.key == "level" || f.key == "msg" || f.key == "func" || f.key == "file")
      f.key = "fields." + f.key;
  }
  std::stable_sort(fields.begin(), fields.end(),
                   [](const Field& a, const Field& b) { return a.key < b.key; });
  std::string func = FunctionName(where.function_name());
  std::string file = FileName(where.file_name()) + ":" + std::to_string(where.line());
  std::string line;
  if (static_cast<Format>(S().format.load()) == Format::JSON) {
    line = "{\"time\":" + Quoted(Timestamp()) + ",\"level\":" + Quoted(std::string(LevelName(level))) +
           ",\"msg\":" + Quoted(std::string(msg)) + ",\"func\":" + Quoted(func) + ",\"file\":" + Quoted(file);
    for (const auto& f : fields) line += "," + Quoted(f.key) + ":" + FieldJSON(f.value);
    line += "}\n";
  } else if (S().terminal) {
    std::string tag(LevelName(level).substr(0, 4));
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - S().start);
    line = fmt::format("{}{}\x1b[0m[{:04d}] {:<44} func={} file={}", ColourOf(level), tag, secs.count(),
                       std::string(msg), TextValue(func), TextValue(file));
    for (const auto& f : fields)
      line += fmt::format(" {}{}\x1b[0m={}", ColourOf(level), f.key, TextValue(FieldText(f.value)));
    line += "\n";
  } else {
    line = "time=" + TextValue(Timestamp()) + " level=" + std::string(LevelName(level)) +
           " msg=" + TextValue(std::string(msg)) + " func=" + TextValue(func) + " file=" + TextValue(file);
    for (const auto& f : fields) line += " " + f.key + "=" + TextValue(FieldText(f.value));
    line += "\n";
  }
  if (t_capture != nullptr) {
    t_capture->lines_.push_back(std::move(line));
    return;
  }
  std::lock_guard<std::mutex> lock(S().mu);
  *S().out << line;
  S().out->flush();
}

Capture::Capture() : outer_(t_capture) { t_capture = this; }

Capture::~Capture() { t_capture = outer_; }

std::vector<std::string> Capture::Take() { return std::exchange(lines_, {}); }

void WriteCaptured(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (t_capture != nullptr) {  // held in turn by the capture around the caller
    t_capture->lines_.insert(t_capture->lines_.end(), lines.begin(), lines.end());
    return;
  }
  std::lock_guard<std::mutex> lock(S().mu);
  for (const std::string& line : lines) *S().out << line;
  S().out->flush();
}

}  // namespace tarvex::log

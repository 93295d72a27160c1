#pragma once

// The process-wide logger: text layout (key=value pairs, coloured level tags
// on a terminal) or JSON layout (one object per line). Every entry carries
// time, level, msg, func and file, then its own fields in key order.

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/error.h"

namespace tarvex::log {

enum class Level { Panic = 0, Fatal, Error, Warn, Info, Debug, Trace };

enum class Format { Text, JSON };

// A value that must never be written: connection strings, keys, passwords,
// tokens, generated secrets. It prints as "[redacted]" in every layout.
struct Secret {
  explicit Secret(std::string_view) {}
};

using FieldValue = std::variant<std::string, int64_t, double, bool, std::vector<std::string>, Secret>;

struct Field {
  Field(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
  Field(std::string k, const char* v) : key(std::move(k)), value(std::string(v)) {}
  Field(std::string k, std::string_view v) : key(std::move(k)), value(std::string(v)) {}
  Field(std::string k, int v) : key(std::move(k)), value(static_cast<int64_t>(v)) {}
  Field(std::string k, int64_t v) : key(std::move(k)), value(v) {}
  Field(std::string k, size_t v) : key(std::move(k)), value(static_cast<int64_t>(v)) {}
  Field(std::string k, double v) : key(std::move(k)), value(v) {}
  Field(std::string k, bool v) : key(std::move(k)), value(v) {}
  Field(std::string k, std::vector<std::string> v) : key(std::move(k)), value(std::move(v)) {}
  Field(std::string k, Secret v) : key(std::move(k)), value(v) {}
  Field(std::string k, const util::Error& e) : key(std::move(k)), value(e.Message()) {}

  std::string key;
  FieldValue value;
};

using Fields = std::initializer_list<Field>;

// Set-up, run once before a command: where entries go, their layout, whether
// the writer is a terminal (coloured text layout), and the level.
void SetOutput(std::ostream& out, bool is_terminal);
void SetFormat(Format format);
void SetLevel(Level level);
Level GetLevel();
bool Enabled(Level level);

// "panic", "fatal", "error", "warn"/"warning", "info", "debug", "trace", any case.
util::Result<Level> ParseLevel(std::string_view text);
std::string_view LevelName(Level level);

void Write(Level level, std::string_view msg, std::vector<Field> fields, const std::source_location& where);

// While a Capture lives, the entries its thread writes are formatted as
// usual (time included) but kept in it instead of written. Work run on
// several threads at once hands its entries back this way, and the caller
// writes them with WriteCaptured in the order the work would have run in
// sequence. Captures on one thread nest; entries not taken are dropped.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The entries kept so far, as whole lines; the capture goes on empty.
  std::vector<std::string> Take();

 private:
  friend void Write(Level, std::string_view, std::vector<Field>, const std::source_location&);
  friend void WriteCaptured(const std::vector<std::string>& lines);
  std::vector<std::string> lines_;
  Capture* outer_;
};

// Writes lines taken from a Capture, in their order, as one piece (into the
// caller's own capture, when it has one).
void WriteCaptured(const std::vector<std::string>& lines);

inline void Error(std::string_view msg, Fields fields = {},
                  const std::source_location& where = std::source_location::current()) {
  if (Enabled(Level::Error)) Write(Level::Error, msg, fields, where);
}
inline void Warn(std::string_view msg, Fields fields = {},
                 const std::source_location& where = std::source_location::current()) {
  if (Enabled(Level::Warn)) Write(Level::Warn, msg, fields, where);
}
inline void Info(std::string_view msg, Fields fields = {},
                 const std::source_location& where = std::source_location::current()) {
  if (Enabled(Level::Info)) Write(Level::Info, msg, fields, where);
}
inline void Debug(std::string_view msg, Fields fields = {},
                  const std::source_location& where = std::source_location::current()) {
  if (Enabled(Level::Debug)) Write(Level::Debug, msg, fields, where);
}

}  // namespace tarvex::log

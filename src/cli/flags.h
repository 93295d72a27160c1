#pragma once

// Flags in the kubectl style: --name value, --name=value, --name= (empty),
// -n value, -nvalue, grouped boolean shorthands (-af), --bool=false, list
// flags that are comma-separated and repeatable.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/completion.h"
#include "util/error.h"

namespace tarvex::cli {

// A flag's value. Custom types implement it; Type() is the name help shows
// ("--output output") and Choices() the fixed set that completion offers.
class Value {
 public:
  virtual ~Value() = default;
  virtual std::string String() const = 0;
  virtual util::Status Set(const std::string& text) = 0;
  virtual std::string Type() const = 0;
  virtual std::vector<std::string> Choices() const { return {}; }
  // A boolean flag needs no value after its name.
  virtual bool IsBool() const { return false; }
  // A list flag adds every value given; help shows its default as [a,b].
  virtual bool IsList() const { return false; }
};

struct Flag {
  std::string name;
  std::string shorthand;  // one character or empty
  std::string usage;
  std::string default_text;      // the value's text when the flag was declared
  std::unique_ptr<Value> owned;  // set when the flag set made the value
  Value* value = nullptr;
  bool hidden = false;
  bool required = false;
  bool changed = false;
  // What completion offers for the value; unset: the value's Choices().
  CompletionFunc completion;
};

class FlagSet {
 public:
  FlagSet() = default;
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Each binds a variable that already holds the default; the variable must
  // outlive the command.
  void Bool(bool* target, const std::string& name, const std::string& shorthand, const std::string& usage);
  void String(std::string* target, const std::string& name, const std::string& shorthand,
              const std::string& usage);
  void Int(int* target, const std::string& name, const std::string& shorthand, const std::string& usage);
  void Int64(long long* target, const std::string& name, const std::string& shorthand,
             const std::string& usage);
  void StringSlice(std::vector<std::string>* target, const std::string& name, const std::string& shorthand,
                   const std::string& usage);
  // Go-style durations: "90s", "1h30m", "250ms".
  void Duration(std::chrono::nanoseconds* target, const std::string& name, const std::string& shorthand,
                const std::string& usage);
  // A value of a custom type, owned by the caller.
  void Var(Value* value, const std::string& name, const std::string& shorthand, const std::string& usage);

  void MarkHidden(const std::string& name);
  void MarkRequired(const std::string& name);

  Flag* Lookup(const std::string& name);
  const Flag* Lookup(const std::string& name) const;
  Flag* LookupShorthand(char shorthand);
  bool Changed(const std::string& name) const;

  // Flags in declaration order.
  const std::vector<std::unique_ptr<Flag>>& All() const { return flags_; }
  bool Empty() const;  // true when no visible flag exists

 private:
  Flag& Add(std::unique_ptr<Value> owned, Value* value, const std::string& name, const std::string& shorthand,
            const std::string& usage);
  std::vector<std::unique_ptr<Flag>> flags_;
};

// Go's strconv.ParseBool, whose spellings kubectl users type: 1, t, T, TRUE,
// true, True and 0, f, F, FALSE, false, False.
util::Result<bool> ParseBool(const std::string& text);

// The help lines of the given flags, aligned as kubectl prints them.
std::string FlagUsages(const std::vector<const Flag*>& flags);

}  // namespace tarvex::cli

#include "cli/command.h"

#include <iostream>

#include "util/go_quote.h"

namespace tarvex::cli {

ArgsValidator NoArgs() {
  return [](const Command& cmd, const Args& args) -> util::Status {
    if (!args.empty())
      return util::Errorf("unknown command {} for {}", util::GoQuote(args[0]),
                          util::GoQuote(cmd.CommandPath()));
    return util::Ok();
  };
}

ArgsValidator ExactArgs(size_t n) {
  return [n](const Command&, const Args& args) -> util::Status {
    if (args.size() != n) return util::Errorf("accepts {} arg(s), received {}", n, args.size());
    return util::Ok();
  };
}

ArgsValidator MinimumNArgs(size_t n) {
  return [n](const Command&, const Args& args) -> util::Status {
    if (args.size() < n) return util::Errorf("requires at least {} arg(s), only received {}", n, args.size());
    return util::Ok();
  };
}

ArgsValidator MaximumNArgs(size_t n) {
  return [n](const Command&, const Args& args) -> util::Status {
    if (args.size() > n) return util::Errorf("accepts at most {} arg(s), received {}", n, args.size());
    return util::Ok();
  };
}

ArgsValidator RangeArgs(size_t min, size_t max) {
  return [min, max](const Command&, const Args& args) -> util::Status {
    if (args.size() < min || args.size() > max)
      return util::Errorf("accepts between {} and {} arg(s), received {}", min, max, args.size());
    return util::Ok();
  };
}

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command& Command::Root() {
  Command* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return *c;
}

std::string Command::Name() const {
  size_t space = use.find(' ');
  return use.substr(0, space);
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return Name();
  return parent_->CommandPath() + " " + Name();
}

std::string Command::UseLine() const {
  std::string line = parent_ == nullptr ? use : parent_->CommandPath() + " " + use;
  // Every command has at least its help flag.
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

Flag* Command::FindFlag(const std::string& name) {
  for (Command* c = this; c != nullptr; c = c->parent_) {
    if (c == this) {
      if (Flag* f = c->flags_.Lookup(name)) return f;
    }
    if (Flag* f = c->persistent_flags_.Lookup(name)) return f;
  }
  return nullptr;
}

util::Status Command::RegisterFlagCompletionFunc(const std::string& name, CompletionFunc f) {
  Flag* flag = flags_.Lookup(name);
  if (flag == nullptr) flag = persistent_flags_.Lookup(name);
  if (flag == nullptr) return util::Errorf("flag '{}' does not exist", name);
  flag->completion = std::move(f);
  return util::Ok();
}

bool Command::FlagChanged(const std::string& name) {
  Flag* f = FindFlag(name);
  return f != nullptr && f->changed;
}

std::istream& Command::In() const {
  if (in_ != nullptr) return *in_;
  return parent_ != nullptr ? parent_->In() : std::cin;
}
std::ostream& Command::Out() const {
  if (out_ != nullptr) return *out_;
  return parent_ != nullptr ? parent_->Out() : std::cout;
}
std::ostream& Command::Err() const {
  if (err_ != nullptr) return *err_;
  return parent_ != nullptr ? parent_->Err() : std::cerr;
}

}  // namespace tarvex::cli

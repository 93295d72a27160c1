#pragma once

// Errors are values. An Error is an immutable chain: each layer that adds
// context wraps the inner error, whose text stays part of the outer text and
// which callers can still find with Is (a sentinel) or As (a detail type).

#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarvex::util {

class Error;

// One link of an error chain. Custom error kinds (a load error, an API status)
// derive from it and are found again with Error::As.
class ErrorDetail {
 public:
  virtual ~ErrorDetail() = default;
  // The full text of this link, including the text of its cause.
  virtual std::string Text() const = 0;
  // The wrapped cause, or nullptr.
  virtual const Error* Cause() const { return nullptr; }
};

class Error {
 public:
  // A new error with the given text and no cause.
  static Error New(std::string text);
  // An error with a detail of our own kind.
  static Error FromDetail(std::shared_ptr<const ErrorDetail> detail);
  // "context: cause" with the cause kept in the chain.
  static Error Wrap(std::string context, Error cause);

  std::string Message() const { return detail_->Text(); }
  const ErrorDetail& Detail() const { return *detail_; }
  const Error* Cause() const { return detail_->Cause(); }

  // True when target (a sentinel made once with New) is this error or any
  // error in its chain of causes.
  bool Is(const Error& target) const;

  // The first link of the chain whose detail is a T, or nullptr.
  template <class T>
  const T* As() const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
      if (auto* d = dynamic_cast<const T*>(e->detail_.get())) return d;
    }
    return nullptr;
  }

  bool SameAs(const Error& other) const { return detail_ == other.detail_; }

 private:
  explicit Error(std::shared_ptr<const ErrorDetail> detail) : detail_(std::move(detail)) {}
  std::shared_ptr<const ErrorDetail> detail_;
};

// Errorf("unknown log format: {}", v)
template <class... Args>
Error Errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error::New(fmt::format(format, std::forward<Args>(args)...));
}

// Wrapf(cause, "cannot load config from path {}: {}", path): the cause's text
// fills the last placeholder, as %w does in a Go format, and the cause stays
// attached.
Error WrapText(Error cause, std::string text);
template <class... Args>
Error Wrapf(Error cause, fmt::format_string<Args..., std::string> format, Args&&... args) {
  std::string text = fmt::format(format, std::forward<Args>(args)..., cause.Message());
  return WrapText(std::move(cause), std::move(text));
}

// A value or the error that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success or an error; the result of operations that return nothing.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status Ok() { return {}; }

// The end of an input stream reached before what was being read ("EOF").
const Error& EndOfInput();

}  // namespace tarvex::util

// Returns early with the error of a Result or Status expression.
#define TARVEX_RETURN_IF_ERROR(expr)                         \
  do {                                                       \
    auto tarvex_status_ = (expr);                            \
    if (!tarvex_status_.ok()) return tarvex_status_.error(); \
  } while (0)

// Declares lhs from the value of a Result expression, or returns early with
// its error (the whole cause chain kept):
//   TARVEX_ASSIGN_OR_RETURN(auto config, LoadConfig(path));
//   TARVEX_ASSIGN_OR_RETURN(const Manifest& m, Build(config));
// lhs may also be an existing variable. The Result lives in a hidden local,
// so a reference declared by lhs stays valid for the rest of the scope.
#define TARVEX_ASSIGN_OR_RETURN(lhs, expr) \
  TARVEX_ASSIGN_OR_RETURN_IMPL_(TARVEX_CONCAT_(tarvex_result_, __LINE__), lhs, expr)
#define TARVEX_ASSIGN_OR_RETURN_IMPL_(result, lhs, expr) \
  auto result = (expr);                                  \
  if (!result.ok()) return result.error();               \
  lhs = std::move(result).value()
#define TARVEX_CONCAT_(a, b) TARVEX_CONCAT_INNER_(a, b)
#define TARVEX_CONCAT_INNER_(a, b) a##b

#include "util/error.h"

namespace tarvex::util {
namespace {

class TextDetail : public ErrorDetail {
 public:
  explicit TextDetail(std::string text) : text_(std::move(text)) {}
  std::string Text() const override { return text_; }

 private:
  std::string text_;
};

class WrappedDetail : public ErrorDetail {
 public:
  WrappedDetail(std::string text, Error cause) : text_(std::move(text)), cause_(std::move(cause)) {}
  std::string Text() const override { return text_; }
  const Error* Cause() const override { return &cause_; }

 private:
  std::string text_;
  Error cause_;
};

}  // namespace

Error Error::New(std::string text) { return Error(std::make_shared<TextDetail>(std::move(text))); }

Error Error::FromDetail(std::shared_ptr<const ErrorDetail> detail) { return Error(std::move(detail)); }

Error Error::Wrap(std::string context, Error cause) {
  std::string text = context + ": " + cause.Message();
  return WrapText(std::move(cause), std::move(text));
}

Error WrapText(Error cause, std::string text) {
  return Error::FromDetail(std::make_shared<WrappedDetail>(std::move(text), std::move(cause)));
}

const Error& EndOfInput() {
  static const Error eof = Error::New("EOF");
  return eof;
}

bool Error::Is(const Error& target) const {
  for (const Error* e = this; e != nullptr; e = e->Cause()) {
    if (e->SameAs(target)) return true;
  }
  return false;
}

}  // namespace tarvex::util

#include "cncf/registry/answers.h"

#include <boost/json/value.hpp>

#include "encoding/json_reader.h"
#include "encoding/json_syntax.h"
#include "util/go_quote.h"

namespace tarvex::cncf::registry {
namespace {

// The token specification's lifetime when the answer gives none.
constexpr std::chrono::seconds kDefaultTokenLifetime{60};
// One command never needs a token for longer, and a lifetime the service
// may state (up to 2^63 seconds) must stay a time the clocks can hold.
constexpr std::chrono::seconds kMaxTokenLifetime = std::chrono::hours(24);

// A stamp from a year the clocks can hold; any other says nothing we could
// use (and would not fit in a time point).
bool plausibleYear(std::string_view stamp) {
  if (stamp.size() < 4) return false;
  int year = 0;
  for (char c : stamp.substr(0, 4)) {
    if (c < '0' || c > '9') return false;
    year = year * 10 + (c - '0');
  }
  return year >= 1970 && year <= 2200;
}

}  // namespace

util::Result<std::vector<std::string>> ParseNameList(std::string_view body, const char* key,
                                                     const std::string& url) {
  // Read as a JSON value and not as a document tree: a page of a million
  // short names takes a quarter of the memory this way.
  auto doc = encoding::ParseJSONValue(body);
  if (!doc.ok()) return util::Wrapf(doc.error(), "cannot read the answer of {}: {}", url);
  std::vector<std::string> out;
  if (!doc->is_object()) return util::Errorf("the answer of {} is not a JSON object", url);
  const boost::json::value* list = doc->get_object().if_contains(key);
  if (list == nullptr || list->is_null()) return out;
  if (!list->is_array()) return util::Errorf("{} in the answer of {} is not a list", util::GoQuote(key), url);
  out.reserve(list->get_array().size());
  for (const auto& item : list->get_array()) {
    if (!item.is_string())
      return util::Errorf("{} in the answer of {} holds a value that is not a text", util::GoQuote(key), url);
    out.emplace_back(item.get_string());
  }
  return out;
}

util::Result<TokenAnswer> ParseTokenAnswer(std::string_view body, util::TimePoint asked) {
  auto doc = encoding::ParseJSON(body);
  if (!doc.ok()) return util::Wrapf(doc.error(), "cannot read the token service's answer: {}");
  if (doc->kind() != encoding::Node::Kind::Mapping)
    return util::Error::New("the token service's answer is not a JSON object");
  TokenAnswer answer;
  for (const char* key : {"token", "access_token"}) {
    const auto* v = doc->Find(key);
    if (v != nullptr && v->kind() == encoding::Node::Kind::String && !v->AsString().empty()) {
      answer.Token = v->AsString();
      break;
    }
  }
  if (answer.Token.empty()) return util::Error::New("the token service's answer holds no token");
  std::chrono::seconds lifetime = kDefaultTokenLifetime;
  if (const auto* v = doc->Find("expires_in");
      v != nullptr && v->kind() == encoding::Node::Kind::Int && v->AsInt() > 0) {
    lifetime = v->AsInt() > kMaxTokenLifetime.count() ? kMaxTokenLifetime : std::chrono::seconds(v->AsInt());
  }
  // The lifetime runs from issued_at when the service names it: a token it
  // handed out earlier (one it keeps for reuse) has less left than
  // expires_in. A stamp after our request (the service's clock ahead) does
  // not lengthen it, and one older than the whole lifetime says that our
  // clock and the service's disagree, not that the service sent a dead
  // token: then the exchange is the start, or every request would ask for a
  // token of its own.
  if (const auto* v = doc->Find("issued_at");
      v != nullptr && v->kind() == encoding::Node::Kind::String && plausibleYear(v->AsString())) {
    const util::Time now(asked);
    if (auto issued = util::ParseRFC3339(v->AsString()); issued.ok() && *issued < now) {
      // In whole seconds, rounded up.
      std::chrono::seconds age(now.Seconds - issued->Seconds + (now.Nanos > issued->Nanos ? 1 : 0));
      if (age < lifetime) lifetime -= age;
    }
  }
  answer.Lifetime = lifetime;
  return answer;
}

}  // namespace tarvex::cncf::registry

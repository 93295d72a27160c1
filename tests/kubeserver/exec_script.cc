#include "kubeserver/exec_script.h"

#include <boost/json.hpp>

namespace tarvex::kubeserver {
namespace json = boost::json;

namespace {

util::Result<std::string> text(const json::object& o, const char* key, size_t index) {
  auto it = o.find(key);
  if (it == o.end() || it->value().is_null()) return std::string();
  if (!it->value().is_string()) return util::Errorf("exec rule {}: \"{}\" must be a text", index, key);
  return std::string(it->value().as_string());
}

}  // namespace

util::Result<std::vector<ExecRule>> ParseExecRules(const json::value& doc) {
  if (!doc.is_array()) return util::Error::New("exec rules must be a JSON array of objects");
  std::vector<ExecRule> rules;
  size_t index = 0;
  for (const auto& item : doc.as_array()) {
    if (!item.is_object()) return util::Errorf("exec rule {}: must be an object", index);
    const auto& o = item.as_object();
    static const char* const kKnown[] = {"namespace", "pod", "command", "stdout", "stderr", "exitCode"};
    for (const auto& kv : o) {
      bool known = false;
      for (const char* k : kKnown) known = known || kv.key() == k;
      if (!known) return util::Errorf("exec rule {}: unknown field \"{}\"", index, std::string(kv.key()));
    }
    ExecRule rule;
    auto ns = text(o, "namespace", index);
    auto pod = text(o, "pod", index);
    auto out = text(o, "stdout", index);
    auto err = text(o, "stderr", index);
    for (auto* r : {&ns, &pod, &out, &err})
      if (!r->ok()) return r->error();
    rule.match.ns = *ns;
    rule.match.pod = *pod;
    rule.result.stdout_data = *out;
    rule.result.stderr_data = *err;
    auto cmd = o.find("command");
    if (cmd == o.end() || !cmd->value().is_array() || cmd->value().as_array().empty())
      return util::Errorf("exec rule {}: \"command\" must be a non-empty array of texts", index);
    for (const auto& word : cmd->value().as_array()) {
      if (!word.is_string()) return util::Errorf("exec rule {}: \"command\" must hold texts only", index);
      rule.match.command.emplace_back(word.as_string());
    }
    if (auto code = o.find("exitCode"); code != o.end()) {
      if (!code->value().is_int64() || code->value().as_int64() < 0 || code->value().as_int64() > 255)
        return util::Errorf("exec rule {}: \"exitCode\" must be an integer from 0 to 255", index);
      rule.result.exit_code = static_cast<int>(code->value().as_int64());
    }
    rules.push_back(std::move(rule));
    ++index;
  }
  return rules;
}

}  // namespace tarvex::kubeserver

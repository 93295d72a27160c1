#include "kubeserver/request_util.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cctype>
#include <utility>

#include "kubeserver/merge.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

Query ParseQuery(std::string_view q) {
  Query out;
  size_t start = 0;
  while (start < q.size()) {
    size_t amp = q.find('&', start);
    std::string_view part =
        q.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    start = amp == std::string_view::npos ? q.size() : amp + 1;
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      out.emplace(PercentDecode(part), "");
    } else {
      out.emplace(PercentDecode(part.substr(0, eq)), PercentDecode(part.substr(eq + 1)));
    }
  }
  return out;
}

std::string Param(const Query& q, const std::string& key) {
  auto it = q.find(key);
  return it == q.end() ? "" : it->second;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view p =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!p.empty()) parts.emplace_back(p);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

namespace {

// One media range of an Accept header with its parameters.
struct MediaRange {
  std::string type;
  std::map<std::string, std::string> params;
};

std::vector<MediaRange> ParseAccept(const std::string& accept) {
  std::vector<MediaRange> out;
  size_t start = 0;
  while (start <= accept.size()) {
    size_t comma = accept.find(',', start);
    std::string part = accept.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    MediaRange m;
    size_t semi = part.find(';');
    m.type = Trim(part.substr(0, semi));
    while (semi != std::string::npos) {
      size_t next = part.find(';', semi + 1);
      std::string kv = part.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
      size_t eq = kv.find('=');
      if (eq != std::string::npos) m.params[Trim(kv.substr(0, eq))] = Trim(kv.substr(eq + 1));
      semi = next;
    }
    if (!m.type.empty()) out.push_back(std::move(m));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

bool Accepts(const std::string& accept, const std::string& group, const std::string& version,
             const std::string& as) {
  for (const auto& m : ParseAccept(accept)) {
    if (m.type != "application/json") continue;
    auto g = m.params.find("g");
    auto v = m.params.find("v");
    auto a = m.params.find("as");
    if (g != m.params.end() && g->second == group && v != m.params.end() && v->second == version &&
        a != m.params.end() && a->second == as) {
      return true;
    }
  }
  return false;
}

HttpResponse JsonResponse(int status, const json::value& body) {
  HttpResponse r;
  r.status = status;
  r.body = json::serialize(body);
  return r;
}

HttpResponse StatusResponse(const ApiStatus& status) {
  return JsonResponse(status.code, StatusToJson(status));
}

HttpResponse ErrorResponse(const util::Error& err) { return StatusResponse(StatusOf(err)); }

ApiOutcome Respond(HttpResponse r) {
  ApiOutcome o;
  o.response = std::move(r);
  return o;
}

util::Result<json::object> ParseBody(const std::string& body) {
  boost::system::error_code ec;
  json::value v = json::parse(body, ec);
  if (ec) {
    auto y = YamlToJson(body);
    if (!y.ok())
      return StatusError(BadRequest("the body of the request could not be decoded: " + ec.message()));
    v = std::move(y.value());
  }
  if (!v.is_object()) return StatusError(BadRequest("the body of the request must be an object"));
  return std::move(v.get_object());
}

// Checks that a body's apiVersion, kind and namespace fit the URL.
util::Status CheckBody(const ResourceType& type, const std::string& ns, json::object& body) {
  auto av = body.find("apiVersion");
  if (av != body.end() && av->value().is_string() && av->value().get_string() != type.GroupVersion()) {
    return StatusError(BadRequest("the API version in the data (" + std::string(av->value().get_string()) +
                                  ") does not match the expected API version (" + type.GroupVersion() + ")"));
  }
  auto kind = body.find("kind");
  if (kind != body.end() && kind->value().is_string() && kind->value().get_string() != type.kind) {
    return StatusError(BadRequest("the kind in the data (" + std::string(kind->value().get_string()) +
                                  ") does not match the expected kind (" + type.kind + ")"));
  }
  std::string body_ns = StringAt(body, "metadata", "namespace");
  if (type.namespaced && !body_ns.empty() && body_ns != ns) {
    return StatusError(
        BadRequest("the namespace of the provided object does not match the namespace sent on the request"));
  }
  return util::Ok();
}

json::object ListBody(const ResourceType& type, ListResult&& list) {
  json::object md;
  md["resourceVersion"] = std::to_string(list.resource_version);
  if (!list.continue_token.empty()) md["continue"] = list.continue_token;
  if (list.remaining >= 0) md["remainingItemCount"] = list.remaining;
  json::array items;
  items.reserve(list.items.size());
  for (auto& item : list.items) items.push_back(std::move(item));
  json::object o;
  o["kind"] = type.ListKind();
  o["apiVersion"] = type.GroupVersion();
  o["metadata"] = std::move(md);
  o["items"] = std::move(items);
  return o;
}

namespace {

// The envelope of a list without its items, up to where they begin:
// {"kind":...,"apiVersion":...,"metadata":{...},"items":[
std::string ListHead(const ResourceType& type, json::object metadata) {
  json::object head;
  head["kind"] = type.ListKind();
  head["apiVersion"] = type.GroupVersion();
  head["metadata"] = std::move(metadata);
  std::string text = json::serialize(head);
  text.pop_back();
  return text + ",\"items\":[";
}

}  // namespace

HttpResponse EncodedListResponse(const ResourceType& type, EncodedList&& list) {
  json::object md;
  md["resourceVersion"] = std::to_string(list.resource_version);
  if (!list.continue_token.empty()) md["continue"] = list.continue_token;
  if (list.remaining >= 0) md["remainingItemCount"] = list.remaining;
  std::string head = ListHead(type, std::move(md));
  HttpResponse r;
  r.status = 200;
  r.body.reserve(head.size() + list.items_json.size() + 2);
  r.body += head;
  r.body += list.items_json;
  r.body += "]}";
  return r;
}

HttpResponse StreamedListResponse(const ObjectStore& store, const ResourceType& type, const std::string& ns,
                                  const ListOptions& options) {
  HttpResponse r;
  r.status = 200;
  r.stream = BodyStream::Start([&store, type, ns, options](BodyStream& out) {
    // Pieces of some 64 KiB: large enough that handing them over costs
    // nothing, small enough that the first goes out at once.
    constexpr size_t kPieceBytes = 64 * 1024;
    std::string piece;
    bool first = true;
    auto page = store.ListEach(
        type, ns, options,
        [&](const json::object& o) {
          if (!first) piece += ',';
          first = false;
          AppendJson(piece, o);
          if (piece.size() >= kPieceBytes) out.Write(std::exchange(piece, std::string()));
        },
        [&](uint64_t rv) {
          piece = ListHead(type, json::object{{"resourceVersion", std::to_string(rv)}});
        });
    // Only a continue token can make a list fail, and there is none here.
    if (page.ok()) out.Write(piece + "]}");
  });
  return r;
}

}  // namespace tarvex::kubeserver

#include <openssl/rand.h>

#include <boost/json/object.hpp>

#include "backup/client.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "transport/error_body.h"
#include "transport/gzip.h"
#include "transport/http_client.h"
#include "util/clock.h"
#include "util/read_file.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

constexpr std::chrono::milliseconds kPollPeriod{25};

// A random (version 4) UUID in its 36-character text form.
util::Result<std::string> newUUID() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) return util::Error::New("cannot read random bytes");
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  return fmt::format(
      "{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// Creates the DownloadRequest and waits until Velero has given its URL.
util::Result<std::string> downloadURL(const kube::ResourceClient& requests, const std::string& ns,
                                      const std::string& name, const std::string& kind) {
  auto uuid = newUUID();
  if (!uuid.ok()) return uuid.error();
  std::string request_name = name + "-" + *uuid;
  json::object obj;
  obj["apiVersion"] = "velero.io/v1";
  obj["kind"] = "DownloadRequest";
  obj["metadata"] = json::object{{"name", request_name}, {"namespace", ns}};
  obj["spec"] = json::object{{"target", json::object{{"kind", kind}, {"name", name}}}};
  auto created = requests.Create(obj);
  if (!created.ok()) return created.error();
  for (;;) {
    auto got = requests.Get(request_name);
    if (got.ok()) {
      std::string url = kube::StringField(*got, {"status", "downloadURL"});
      if (!url.empty()) return url;
    }
    util::SystemClock().Sleep(kPollPeriod);
  }
}

// The download address is pre-signed: its query grants access to the log,
// so it never reaches a log line or an error text.
std::string withoutQuery(std::string text, const std::string& url) {
  size_t q = url.find('?');
  if (q == std::string::npos) return text;
  const std::string redacted = url.substr(0, q) + "?REDACTED";
  for (size_t at = text.find(url); at != std::string::npos; at = text.find(url, at + redacted.size()))
    text.replace(at, url.size(), redacted);
  return text;
}

util::Result<std::string> readFile(const std::string& path) {
  auto text = util::ReadFile(path);
  if (!text.ok()) return util::Wrapf(text.error(), "cannot read certificate file {}: {}", path);
  return text;
}

// One GET of the URL; the gzip-compressed body goes to out inflated, piece
// by piece as it arrives.
util::Status fetchLog(const std::string& url, const restoreLogOptions& options) {
  transport::ClientOptions co;
  co.TLS.Insecure = options.insecureSkipTLSVerify;
  if (!options.caCertFile.empty()) {
    auto pem = readFile(options.caCertFile);
    if (!pem.ok()) return pem.error();
    co.TLS.CAPEM = *pem;
  }
  transport::HttpClient http(co);
  transport::Request req;
  req.URL = url;
  // Asked for by name, the compressed body is handed over as it is stored,
  // which is how the log is kept whatever type the storage gives it.
  req.Headers.push_back({"Accept-Encoding", "gzip"});
  transport::GzipReader gunzip;
  util::Status failure;
  std::string inflated;
  auto on_data = [&](std::string_view piece) {
    inflated.clear();
    failure = gunzip.Feed(piece, &inflated);
    if (!failure.ok()) return false;
    options.out->write(inflated.data(), static_cast<std::streamsize>(inflated.size()));
    return static_cast<bool>(*options.out);
  };
  auto on_head = [](const transport::Response& head) { return head.StatusCode == 200; };
  auto resp = http.Stream(req, on_head, on_data, transport::CancelToken());
  if (!resp.ok()) return util::Error::New(withoutQuery(resp.error().Message(), url));
  if (resp->StatusCode == 404) return util::Error::New("file not found");
  // The server's answer, but only its beginning: an error page of any size
  // would otherwise become the error line (and the log entries before it).
  if (resp->StatusCode != 200) return util::Errorf("request failed: {}", transport::ErrorBodyText(*resp));
  if (!failure.ok()) return failure;
  if (!*options.out) return util::Error::New("cannot write the log");
  if (!gunzip.Finished()) return util::Error::New("unexpected EOF");
  options.out->flush();
  return util::Ok();
}

}  // namespace

util::Status wrapperStream(const std::string& ns, const std::string& name, const std::string& kind,
                           const restoreLogOptions& options) {
  if (!options.kubeClient || options.out == nullptr)
    return util::Error::New("no connection or output stream");
  auto connection = kube::Client::NewForConfig(options.kubeClient->RESTConfig());
  if (!connection.ok()) {
    log::Error(fmt::format(
        "restore log for {} failed to create new kubeclient with velero schema at namespace {}: {}", name, ns,
        connection.error().Message()));
    return util::Wrapf(connection.error(), "cannot create new kube client: {}");
  }
  auto requests = (*connection)->DynamicClient().Resource({"velero.io", "v1", "downloadrequests"}, ns);
  auto url = downloadURL(requests, ns, name, kind);
  util::Status fetched = url.ok() ? fetchLog(*url, options) : util::Status(url.error());
  if (!fetched.ok()) {
    log::Error(fmt::format("restore log for {} failed to stream at namespace {}: {}", name, ns,
                           fetched.error().Message()));
  }
  return fetched;
}

}  // namespace tarvex::backup

#include <openssl/rand.h>

#include <boost/json/object.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "backup/client.h"
#include "backup/errors.h"
#include "kube/api_error.h"
#include "kube/objects.h"
#include "log/logger.h"
#include "transport/error_body.h"
#include "transport/gzip.h"
#include "transport/http_client.h"
#include "util/clock.h"
#include "util/duration.h"
#include "util/interrupt_hold.h"
#include "util/read_file.h"

namespace tarvex::backup {
namespace json = boost::json;

namespace {

// Velero answers within a second or two: the first reads come soon, then
// twice a second, which keeps the load on the API server low while nobody
// answers.
constexpr std::chrono::milliseconds kFirstPollPeriod{50};
constexpr std::chrono::milliseconds kPollPeriod{500};
constexpr std::chrono::minutes kDefaultAnswerTimeout{1};
// How soon an interrupt stops a fetch that waits for the download server.
constexpr std::chrono::milliseconds kInterruptCheck{100};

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

// The DownloadRequest of one fetch, taken out of the cluster again when the
// fetch ends, however it ends: nothing else would remove it where Velero
// does not run.
class downloadRequest {
 public:
  downloadRequest(kube::ResourceClient requests, std::string name)
      : requests_(std::move(requests)), name_(std::move(name)) {}
  ~downloadRequest() {
    auto deleted = requests_.Delete(name_);
    if (!deleted.ok() && !kube::IsNotFound(deleted.error())) {
      log::Error(fmt::format("download request {} could not be deleted at namespace {}: {}", name_,
                             requests_.Namespace(), deleted.error().Message()));
    }
  }
  downloadRequest(const downloadRequest&) = delete;
  downloadRequest& operator=(const downloadRequest&) = delete;

  const std::string& Name() const { return name_; }

 private:
  kube::ResourceClient requests_;
  std::string name_;
};

util::Result<std::unique_ptr<downloadRequest>> createRequest(const kube::ResourceClient& requests,
                                                             const std::string& ns, const std::string& name,
                                                             const std::string& kind) {
  TARVEX_ASSIGN_OR_RETURN(std::string uuid, newUUID());
  std::string request_name = name + "-" + uuid;
  json::object obj;
  obj["apiVersion"] = "velero.io/v1";
  obj["kind"] = "DownloadRequest";
  obj["metadata"] = json::object{{"name", request_name}, {"namespace", ns}};
  obj["spec"] = json::object{{"target", json::object{{"kind", kind}, {"name", name}}}};
  TARVEX_RETURN_IF_ERROR(requests.Create(obj));
  return std::make_unique<downloadRequest>(requests, std::move(request_name));
}

// Reads the request back until Velero has given its URL, the time allowed
// has passed, or an interrupt came.
util::Result<std::string> awaitURL(const kube::ResourceClient& requests, const downloadRequest& request,
                                   std::chrono::nanoseconds timeout, util::Clock& clock) {
  const auto deadline = clock.Now() + timeout;
  util::Clock::Duration period = kFirstPollPeriod;
  for (;;) {
    auto got = requests.Get(request.Name());
    if (got.ok()) {
      std::string url = kube::StringField(*got, {"status", "downloadURL"});
      if (!url.empty()) return url;
    } else {
      log::Debug(fmt::format("download request {} not read: {}", request.Name(), got.error().Message()));
    }
    if (int sig = util::InterruptHold::Received(); sig != 0) return util::Interrupted(sig);
    const auto now = clock.Now();
    if (now >= deadline) {
      return util::WrapText(ErrDownloadNotAnswered(),
                            fmt::format("Velero did not answer the download request in {}; check that Velero "
                                        "runs in namespace \"{}\"",
                                        util::FormatDuration(timeout), requests.Namespace()));
    }
    clock.Sleep(std::min<util::Clock::Duration>(period, deadline - now));
    period = std::min<util::Clock::Duration>(period * 2, kPollPeriod);
    if (int sig = util::InterruptHold::Received(); sig != 0) return util::Interrupted(sig);
  }
}

// Cancels a fetch when an interrupt comes: the read may wait long on a
// silent download server.
class interruptWatch {
 public:
  interruptWatch(transport::CancelToken cancel, util::Clock& clock)
      : cancel_(std::move(cancel)), clock_(clock), thread_([this] { run(); }) {}
  ~interruptWatch() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  interruptWatch(const interruptWatch&) = delete;
  interruptWatch& operator=(const interruptWatch&) = delete;

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!done_) {
      if (clock_.WaitFor(lock, cv_, kInterruptCheck, [this] { return done_; })) return;
      if (util::InterruptHold::Received() != 0) {
        cancel_.Cancel();
        return;
      }
    }
  }

  transport::CancelToken cancel_;
  util::Clock& clock_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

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
util::Status fetchLog(const std::string& url, const restoreLogOptions& options, util::Clock& clock) {
  transport::ClientOptions co;
  co.TLS.Insecure = options.insecureSkipTLSVerify;
  if (!options.caCertFile.empty()) {
    TARVEX_ASSIGN_OR_RETURN(auto pem, readFile(options.caCertFile));
    co.TLS.CAPEM = pem;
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
    if (util::InterruptHold::Received() != 0) return false;
    inflated.clear();
    failure = gunzip.Feed(piece, &inflated);
    if (!failure.ok()) return false;
    options.out->write(inflated.data(), static_cast<std::streamsize>(inflated.size()));
    return static_cast<bool>(*options.out);
  };
  auto on_head = [](const transport::Response& head) { return head.StatusCode == 200; };
  transport::CancelToken cancel;
  util::Result<transport::Response> resp = util::Error::New("not fetched");
  {
    interruptWatch watch(cancel, clock);
    resp = http.Stream(req, on_head, on_data, cancel);
  }
  if (int sig = util::InterruptHold::Received(); sig != 0) return util::Interrupted(sig);
  if (!resp.ok()) return util::Error::New(withoutQuery(resp.error().Message(), url));
  if (resp->StatusCode == 404) return util::Error::New("file not found");
  // The server's answer, but only its beginning: an error page of any size
  // would otherwise become the error line (and the log entries before it).
  if (resp->StatusCode != 200) return util::Errorf("request failed: {}", transport::ErrorBodyText(*resp));
  if (!failure.ok()) return failure;
  // The end of a short log may still sit in the stream's buffer: only the
  // flush tells whether it was written.
  options.out->flush();
  if (!*options.out) return util::Error::New("cannot write the log");
  if (!gunzip.Finished()) return util::Error::New("unexpected EOF");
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
  util::Clock& clock = options.clock != nullptr ? *options.clock : util::SystemClock();
  const auto timeout = options.answerTimeout > std::chrono::nanoseconds::zero()
                           ? options.answerTimeout
                           : std::chrono::nanoseconds(kDefaultAnswerTimeout);
  // From the request's creation to its deletion an interrupt waits, so that
  // the request does not stay behind.
  util::InterruptHold hold;
  util::Status fetched = [&]() -> util::Status {
    TARVEX_ASSIGN_OR_RETURN(auto request, createRequest(requests, ns, name, kind));
    TARVEX_ASSIGN_OR_RETURN(std::string url, awaitURL(requests, *request, timeout, clock));
    return fetchLog(url, options, clock);
  }();
  if (!fetched.ok() && util::InterruptSignal(fetched.error()) != 0) return fetched;
  if (!fetched.ok()) {
    log::Error(fmt::format("restore log for {} failed to stream at namespace {}: {}", name, ns,
                           fetched.error().Message()));
  }
  return fetched;
}

}  // namespace tarvex::backup

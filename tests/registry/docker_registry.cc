/*
 * Runs the installed docker-registry as a child process, with its configuration, log and storage
 * in a temporary directory, and talks to its HTTP API for tests. Start issues certificates, writes
 * a configuration for the chosen kind of authentication, spawns the process and then builds the
 * HTTP client, so the push and query methods work after it has succeeded. Those methods get an
 * authorization per repository and turn an unexpected status into an error. Images are built from
 * the bottom up: blobs, then the manifest naming them, then an index naming manifests. Stop ends
 * the child and the token service.
 */
#include "registry/docker_registry.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <thread>

#include "transport/http_client.h"
#include "util/base64.h"

namespace tarvex::testing {
namespace {

// Full paths because execl does not search PATH; the program must be installed there.
constexpr const char* kRegistryBinary = "/usr/bin/docker-registry";
// Needed for the password modes; token authentication does not run it.
constexpr const char* kHtpasswdBinary = "/usr/bin/htpasswd";

// Tells whether something accepts connections on that loopback port; the connection is closed
// again without sending anything.
bool canConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Makes a digest fit for a query string: "sha256:ab" becomes "sha256%3Aab". The colon is the one
// character of such a digest that gets escaped.
std::string escapeDigest(const std::string& digest) {
  std::string out;
  for (char c : digest) out += c == ':' ? std::string("%3A") : std::string(1, c);
  return out;
}

}  // namespace

// The form in which a registry names content: "sha256:" and 64 lower-case hex digits, 71
// characters in all.
std::string Sha256Digest(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out = "sha256:";
  for (unsigned int i = 0; i < len; ++i) {
    // High half of the byte first: 0x3f gives "3" and then "f". Leading zeros are kept.
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

namespace {

// The port of the registry's "listening on 127.0.0.1:PORT" log line, or 0.
int listeningPort(const std::string& log) {
  const std::string mark = "listening on 127.0.0.1:";
  size_t at = log.find(mark);
  // The registry has not written the line yet; Spawn reads 0 as "ask again".
  if (at == std::string::npos) return 0;
  int port = 0;
  for (size_t i = at + mark.size(); i < log.size() && log[i] >= '0' && log[i] <= '9' && port < 65536; ++i)
    port = port * 10 + (log[i] - '0');
  return port < 65536 ? port : 0;
}

}  // namespace

// Binds to port 0 so that the kernel picks one, then reads the choice back. The port is not
// reserved once the socket is closed, so another process may take it before the caller does.
int FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Set up at the end of Start. base is scheme, host and port without a trailing slash, so request
// paths are appended beginning with "/v2/".
struct DockerRegistry::Impl {
  std::unique_ptr<transport::HttpClient> http;
  std::string base;
};

DockerRegistry::DockerRegistry(RegistryOptions options) : options_(std::move(options)) {}

// Does no harm after an explicit Stop, which leaves pid_ at -1.
DockerRegistry::~DockerRegistry() { Stop(); }

// Valid after Start has created the directory. This is the top of it, with the configuration and
// the log; the registry's own files lie below it in data.
const std::string& DockerRegistry::StorageDir() const { return dir_->path(); }

// A failure part of the way returns at once; Stop or the destructor then ends whatever was already
// running.
util::Status DockerRegistry::Start() {
  dir_ = std::make_unique<TempDir>();
  TARVEX_ASSIGN_OR_RETURN(auto ca, GenerateCA("registry-test-ca"));
  ca_ = ca;
  CertRequest req;
  req.common_name = "127.0.0.1";
  req.dns_names = {"localhost"};
  req.ip_addresses = {"127.0.0.1"};
  req.server_auth = true;
  TARVEX_ASSIGN_OR_RETURN(auto server_cert, IssueCert(ca_, req));

  // Info, not error: the line naming the port the registry listens on is
  // an info entry.
  std::string head = "version: 0.1\nlog:\n  level: info\n  accesslog:\n    disabled: true\n";
  head += "storage:\n  filesystem:\n    rootdirectory: " + dir_->path() + "/data\n";
  // Without delete enabled the registry refuses delete requests. Upload purging is its background
  // job that removes stale uploads.
  head += "  delete:\n    enabled: true\n  maintenance:\n    uploadpurging:\n      enabled: false\n";
  head += "http:\n  addr: 127.0.0.1:";
  // What follows the port.
  std::string config = "\n  secret: tarvex-test-secret\n";
  // Of the modes, BasicPlainHTTP is the one without TLS; this also decides the scheme of the base
  // URL below.
  bool tls = options_.auth != RegistryAuth::BasicPlainHTTP;
  if (tls) {
    std::string cert = dir_->Write("registry.crt", server_cert.cert_pem);
    std::string key = dir_->Write("registry.key", server_cert.key_pem);
    config += "  tls:\n    certificate: " + cert + "\n    key: " + key + "\n";
  }
  // The upper limit on how many repositories one catalog request may ask for, which lets a test
  // force paging with a small value.
  config += "catalog:\n  maxentries: " + std::to_string(options_.catalog_max_entries) + "\n";
  if (options_.auth == RegistryAuth::Token) {
    // Tokens are signed under a CA of their own, apart from ca_. The registry learns its
    // certificate through rootcertbundle and checks token signatures against it.
    TARVEX_ASSIGN_OR_RETURN(auto signing, GenerateCA("registry-token-signer"));
    TokenServiceOptions to;
    to.username = options_.username;
    to.password = options_.password;
    // The token service shares the registry's certificate, so a client that trusts ca_ can reach
    // both.
    to.tls = server_cert;
    to.signing = signing;
    tokens_ = std::make_unique<TokenService>(to);
    // Started before the configuration is finished, since the realm written there must be the
    // address at which the service really answers.
    TARVEX_RETURN_IF_ERROR(tokens_->Start());
    std::string bundle = dir_->Write("token-signer.crt", signing.cert_pem);
    config += "auth:\n  token:\n    realm: " + tokens_->Realm() + "\n    service: " + to.service +
              "\n    issuer: " + to.issuer + "\n    rootcertbundle: " + bundle + "\n";
  } else {
    // The lowest bcrypt cost: the registry checks the password on every request.
    RunResult hashed =
        Run(kHtpasswdBinary, {"-nbB", "-C", "4", options_.username, options_.password}, RunOptions{});
    // With -n the tool prints the "user:hash" entry instead of writing a file, so its output is
    // the content of the password file.
    if (hashed.status != 0) return util::Errorf("htpasswd failed: {}", hashed.err);
    std::string file = dir_->Write("htpasswd", hashed.out);
    config += "auth:\n  htpasswd:\n    realm: tarvex-test\n    path: " + file + "\n";
  }
  // The registry picks its own port (":0") and names it in its log: a port
  // chosen free beforehand could be taken by a test running beside this one
  // before the registry binds it, and that test's server would then answer
  // as if it were the registry.
  TARVEX_RETURN_IF_ERROR(Spawn(dir_->Write("config.yml", head + "0" + config)));

  // Comes after Spawn because the base URL contains the port, which is not known until the
  // registry has logged it.
  impl_ = std::make_unique<Impl>();
  transport::ClientOptions co;
  co.TLS.CAPEM = ca_.cert_pem;
  // A proxy named in the environment must not receive requests meant for the loopback address.
  co.UseEnvironmentProxy = false;
  impl_->http = std::make_unique<transport::HttpClient>(co);
  impl_->base = std::string(tls ? "https://" : "http://") + Address();
  return util::Ok();
}

// Forks the registry and waits until it is usable. When it exits early or does not get ready in
// time, the error carries its log.
util::Status DockerRegistry::Spawn(const std::string& config_path) {
  std::string log_path = dir_->path() + "/registry.log";
  pid_ = fork();
  if (pid_ < 0) return util::Error::New("fork failed");
  if (pid_ == 0) {
    // The registry goes with the test process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Truncated, so a port named by an earlier run cannot be taken for this one's. Both output
    // streams go here, where the parent reads them.
    int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log_fd >= 0) {
      dup2(log_fd, 1);
      dup2(log_fd, 2);
    }
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    execl(kRegistryBinary, kRegistryBinary, "serve", config_path.c_str(), static_cast<char*>(nullptr));
    // Reached when execl fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process, and the parent sees the early exit in its next round.
    _exit(127);
  }
  // Ready when its log names the port it listens on and that port accepts
  // connections; bounded at five seconds.
  port_ = 0;
  for (int i = 0; i < 250; ++i) {
    int status = 0;
    // The call has also reaped the child, so its number may be reused by the system; -1 keeps Stop
    // from signalling a stranger.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return util::Errorf("docker-registry exited: {}", ReadFile(log_path));
    }
    // Once found, the port is kept and just the connection is tried again.
    if (port_ == 0) port_ = listeningPort(ReadFile(log_path));
    if (port_ != 0 && canConnect(port_)) return util::Ok();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // pid_ stays set here, so Stop or the destructor still ends the process that was too slow.
  return util::Errorf("docker-registry did not start: {}", ReadFile(log_path));
}

// Asks with SIGTERM first and waits up to 100 * 10 ms, one second, before using SIGKILL. Calling
// it again, or without a Start, does nothing to a process.
void DockerRegistry::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) {
      kill(pid_, SIGKILL);
      // Blocks until the killed child is reaped, so that no zombie is left behind.
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  // Null in the password modes, and when Start failed before creating it.
  if (tokens_) tokens_->Stop();
}

// The Authorization header's value for one repository. In token mode each call mints a new token,
// for team/app with the scope "repository:team/app:push,pull,delete"; otherwise it is the same
// user and password each time.
util::Result<std::string> DockerRegistry::authorization(const std::string& repo) {
  if (options_.auth == RegistryAuth::Token) {
    TARVEX_ASSIGN_OR_RETURN(auto token, tokens_->Mint("repository:" + repo + ":push,pull,delete"));
    return "Bearer " + token;
  }
  return "Basic " + util::Base64Encode(options_.username + ":" + options_.password);
}

// Uploads in two requests: a POST opens an upload and names its address, then one PUT sends the
// whole content with its digest, which the registry checks against the bytes. The digest is filled
// in before the upload begins, so after an error it does not mean that the blob is stored.
util::Status DockerRegistry::pushBlob(const std::string& repo, const std::string& content,
                                      std::string* digest) {
  TARVEX_ASSIGN_OR_RETURN(auto auth, authorization(repo));
  *digest = Sha256Digest(content);
  transport::Request start;
  start.Method = "POST";
  start.URL = impl_->base + "/v2/" + repo + "/blobs/uploads/";
  start.Headers = {{"Authorization", auth}};
  TARVEX_ASSIGN_OR_RETURN(auto started, impl_->http->Do(start));
  if (started.StatusCode != 202)
    return util::Errorf("blob upload start: {} {}", started.StatusCode, started.Body);
  std::string location = started.HeaderValue("Location");
  // The registry may answer with a path alone; the client needs a full URL.
  if (!location.empty() && location.front() == '/') location = impl_->base + location;
  transport::Request put;
  put.Method = "PUT";
  // The upload address can already have a query, which must be kept as it is: "?a=1" is continued
  // with "&digest=...", an address without one with "?digest=...".
  put.URL =
      location + (location.find('?') == std::string::npos ? "?" : "&") + "digest=" + escapeDigest(*digest);
  put.Headers = {{"Authorization", auth}, {"Content-Type", "application/octet-stream"}};
  put.Body = content;
  TARVEX_ASSIGN_OR_RETURN(auto done, impl_->http->Do(put));
  if (done.StatusCode != 201) return util::Errorf("blob upload: {} {}", done.StatusCode, done.Body);
  return util::Ok();
}

// Leaves a blob that no manifest pushed here refers to, for tests about unreferenced content.
util::Result<std::string> DockerRegistry::PushBlobOnly(const std::string& repo, const std::string& content) {
  std::string digest;
  TARVEX_RETURN_IF_ERROR(pushBlob(repo, content, &digest));
  return digest;
}

// reference is a tag or a digest. The digest returned is computed here over the exact bytes sent,
// so body must be the serialized text itself and not be formatted again on the way.
util::Result<PushedImage> DockerRegistry::putManifest(const std::string& repo, const std::string& reference,
                                                      const std::string& media_type,
                                                      const std::string& body) {
  TARVEX_ASSIGN_OR_RETURN(auto auth, authorization(repo));
  transport::Request put;
  put.Method = "PUT";
  put.URL = impl_->base + "/v2/" + repo + "/manifests/" + reference;
  put.Headers = {{"Authorization", auth}, {"Content-Type", media_type}};
  put.Body = body;
  TARVEX_ASSIGN_OR_RETURN(auto res, impl_->http->Do(put));
  if (res.StatusCode != 201) return util::Errorf("manifest upload: {} {}", res.StatusCode, res.Body);
  return PushedImage{Sha256Digest(body), media_type};
}

// The seed goes into both config and layer, so equal seeds give equal digests and different seeds
// different ones. It is pasted into JSON text as it is and so must not contain quotes or
// backslashes.
util::Result<PushedImage> DockerRegistry::PushImage(const std::string& repo, const std::string& tag,
                                                    const std::string& seed, bool oci) {
  std::string config =
      R"({"architecture":"amd64","os":"linux","config":{"Labels":{"seed":")" + seed + R"("}}})";
  // Plain text rather than a real archive, whatever the media type says; the registry stores blobs
  // by digest and does not unpack them.
  std::string layer = "layer of " + seed;
  std::string config_digest, layer_digest;
  // Both blobs go before the manifest, because the registry rejects a manifest that names blobs it
  // does not have.
  TARVEX_RETURN_IF_ERROR(pushBlob(repo, config, &config_digest));
  TARVEX_RETURN_IF_ERROR(pushBlob(repo, layer, &layer_digest));
  std::string media = oci ? "application/vnd.oci.image.manifest.v1+json"
                          : "application/vnd.docker.distribution.manifest.v2+json";
  std::string config_media =
      oci ? "application/vnd.oci.image.config.v1+json" : "application/vnd.docker.container.image.v1+json";
  // The oci flag switches the three media types together, so that manifest, config and layer
  // belong to the same format.
  std::string layer_media = oci ? "application/vnd.oci.image.layer.v1.tar+gzip"
                                : "application/vnd.docker.image.rootfs.diff.tar.gzip";
  boost::json::object manifest{
      {"schemaVersion", 2},
      {"mediaType", media},
      {"config", {{"mediaType", config_media}, {"size", config.size()}, {"digest", config_digest}}},
      {"layers", boost::json::array{boost::json::object{
                     {"mediaType", layer_media}, {"size", layer.size()}, {"digest", layer_digest}}}}};
  return putManifest(repo, tag, media, boost::json::serialize(manifest));
}

// Gives an existing manifest one more tag by fetching it and putting it back under the new name.
util::Status DockerRegistry::TagManifest(const std::string& repo, const std::string& digest,
                                         const std::string& tag) {
  TARVEX_ASSIGN_OR_RETURN(auto auth, authorization(repo));
  transport::Request get;
  get.URL = impl_->base + "/v2/" + repo + "/manifests/" + digest;
  get.Headers = {
      {"Authorization", auth},
      {"Accept",
       "application/vnd.docker.distribution.manifest.v2+json,application/vnd.oci.image.manifest.v1+json,"
       "application/vnd.oci.image.index.v1+json"}};
  TARVEX_ASSIGN_OR_RETURN(auto res, impl_->http->Do(get));
  if (res.StatusCode != 200) return util::Errorf("manifest fetch: {} {}", res.StatusCode, res.Body);
  // Same bytes and same content type, so the new tag refers to the same digest instead of creating
  // a second manifest.
  TARVEX_RETURN_IF_ERROR(putManifest(repo, tag, res.HeaderValue("Content-Type"), res.Body));
  return util::Ok();
}

// Pushes two OCI images and an index over them. With seed "s" and prefix "p-" they are tagged
// p-amd64 and p-arm64 and built from "s-amd64" and "s-arm64", which gives them different digests.
// The two images keep their tags beside the index.
util::Result<PushedImage> DockerRegistry::PushIndex(const std::string& repo, const std::string& tag,
                                                    const std::string& seed,
                                                    const std::string& part_tag_prefix) {
  std::vector<PushedImage> parts;
  for (const char* arch : {"amd64", "arm64"}) {
    TARVEX_ASSIGN_OR_RETURN(auto image, PushImage(repo, part_tag_prefix + arch, seed + "-" + arch, true));
    parts.push_back(image);
  }
  return PushIndexOf(repo, tag, parts);
}

// The manifests must already be in this repository. An empty list makes an index without entries.
util::Result<PushedImage> DockerRegistry::PushIndexOf(const std::string& repo, const std::string& tag,
                                                      const std::vector<PushedImage>& manifests,
                                                      bool docker_list) {
  boost::json::array list;
  for (const auto& m : manifests) {
    TARVEX_ASSIGN_OR_RETURN(auto get_auth, authorization(repo));
    // PushedImage has no size, but an index entry needs the manifest's length in bytes, so each
    // one is fetched by digest and measured.
    transport::Request get;
    get.URL = impl_->base + "/v2/" + repo + "/manifests/" + m.digest;
    get.Headers = {{"Authorization", get_auth}, {"Accept", m.media_type}};
    TARVEX_ASSIGN_OR_RETURN(auto body, impl_->http->Do(get));
    if (body.StatusCode != 200) return util::Errorf("manifest fetch: {} {}", body.StatusCode, body.Body);
    list.push_back(boost::json::object{{"mediaType", m.media_type},
                                       {"size", body.Body.size()},
                                       {"digest", m.digest},
                                       {"platform", {{"architecture", "amd64"}, {"os", "linux"}}}});
  }
  // docker_list changes the type of the index itself; the entries keep the media types they were
  // pushed with.
  std::string media = docker_list ? "application/vnd.docker.distribution.manifest.list.v2+json"
                                  : "application/vnd.oci.image.index.v1+json";
  boost::json::object index{{"schemaVersion", 2}, {"mediaType", media}, {"manifests", list}};
  return putManifest(repo, tag, media, boost::json::serialize(index));
}

// Only a 404 counts as absent. Other statuses, such as a refused login, become errors so that a
// test does not take them for a deleted manifest.
util::Result<bool> DockerRegistry::HasManifest(const std::string& repo, const std::string& reference) {
  TARVEX_ASSIGN_OR_RETURN(auto auth, authorization(repo));
  transport::Request head;
  head.Method = "HEAD";
  head.URL = impl_->base + "/v2/" + repo + "/manifests/" + reference;
  head.Headers = {
      {"Authorization", auth},
      {"Accept",
       "application/vnd.docker.distribution.manifest.v2+json,application/vnd.oci.image.manifest.v1+json,"
       "application/vnd.oci.image.index.v1+json"}};
  TARVEX_ASSIGN_OR_RETURN(auto res, impl_->http->Do(head));
  if (res.StatusCode == 404) return false;
  // A reply to HEAD has no body, so the status is what there is to report.
  if (res.StatusCode != 200) return util::Errorf("manifest HEAD: {}", res.StatusCode);
  return true;
}

// Reads one response and returns its tags in sorted order, so tests can compare them with a fixed
// list. A status such as 404 for an unknown repository is an error, not an empty list.
util::Result<std::vector<std::string>> DockerRegistry::Tags(const std::string& repo) {
  TARVEX_ASSIGN_OR_RETURN(auto auth, authorization(repo));
  transport::Request get;
  get.URL = impl_->base + "/v2/" + repo + "/tags/list";
  get.Headers = {{"Authorization", auth}};
  TARVEX_ASSIGN_OR_RETURN(auto res, impl_->http->Do(get));
  if (res.StatusCode != 200) return util::Errorf("tags list: {} {}", res.StatusCode, res.Body);
  std::vector<std::string> tags;
  auto doc = boost::json::parse(res.Body);
  // The registry may send null here when a repository has no tags left; that gives an empty
  // result.
  if (const auto* list = doc.as_object().if_contains("tags"); list != nullptr && list->is_array()) {
    for (const auto& t : list->as_array()) tags.emplace_back(t.as_string());
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

}  // namespace tarvex::testing

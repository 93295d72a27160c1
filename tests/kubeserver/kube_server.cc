/*
 * Joins an in-memory object store, a catalogue of kinds, an HTTPS listener and hooks set by tests
 * into one running server. Everything sits in a ServerState that the request handler and the
 * controller thread reach by raw pointer, so Stop() ends both before that state is destroyed.
 * Start() makes the credentials, then the namespaces, then the listener, and last the controller
 * watch and its thread. Hooks, tokens and recorded requests are guarded by the state's mutex,
 * while object calls look up apiVersion and kind in the catalogue and go on to the store. Store
 * events feed the controllers.
 */
#include "kubeserver/kube_server.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <cstdio>
#include <cstring>
#include <map>

#include "kubeserver/api_handler.h"
#include "kubeserver/crd.h"
#include "kubeserver/http_server.h"
#include "kubeserver/server_state.h"
#include "util/base64.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

// Each byte becomes two lower-case digits, high half first, so the text is twice as long as bytes:
// 16 gives 32 characters, and 0xa7 is written as a7.
std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  RAND_bytes(b.data(), static_cast<int>(b.size()));
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  return s;
}

// Runs on the controller thread and turns store events into delayed calls of the matching
// controllers. The calls share this one thread, so they never overlap and a slow one holds back
// the rest. Timers still pending when the loop ends are dropped without running.
void ControllerLoop(ServerState* state) {
  using Clock = std::chrono::steady_clock;
  // Ordered by due time, so begin() is the next one to run. Several controllers may fall due at
  // the same instant, hence a multimap.
  std::multimap<Clock::time_point, std::function<void()>> timers;
  while (!state->stopping) {
    // The 200 ms cap makes the loop look at stopping even when nothing happens; a timer due
    // sooner, say in 10 ms, shortens the wait to that.
    auto wake = Clock::now() + std::chrono::milliseconds(200);
    if (!timers.empty()) wake = std::min(wake, timers.begin()->first);
    auto ev = state->controller_watcher->Next(wake);
    if (ev) {
      std::vector<Controller> controllers;
      {
        // The list is copied so that mu is held only briefly. A controller added while the server
        // runs is seen from the next event on.
        std::lock_guard lock(state->mu);
        controllers = state->controllers;
      }
      for (const auto& c : controllers) {
        // With an empty group the key starts with the slash, as in /pods.
        if (c.group + "/" + c.plural != ev->bucket) continue;
        if (std::find(c.events.begin(), c.events.end(), ev->type) == c.events.end()) continue;
        // The timer outlives both the event and the copied controller list, so the lambda gets its
        // own copies.
        auto run = c.run;
        KubeServer* owner = state->owner;
        std::string type = ev->type;
        json::object object = ev->object;
        timers.emplace(Clock::now() + c.delay, [run, owner, type, object] { run(*owner, type, object); });
      }
    } else if (state->controller_watcher->Closed()) {
      // Reached only when Next gave no event. A plain timeout ends up here too, and then the loop
      // must go on.
      break;
    }
    // Runs what is due, earliest first. Checking stopping before each call means Stop() waits for
    // at most the one in progress.
    while (!timers.empty() && timers.begin()->first <= Clock::now() && !state->stopping) {
      auto fn = std::move(timers.begin()->second);
      timers.erase(timers.begin());
      fn();
    }
  }
}

// The caller supplies the leading spaces or dash. The value is written without quotes, so it must
// be plain YAML text.
std::string Indent(const std::string& key, const std::string& value) { return key + ": " + value + "\n"; }

}  // namespace

// The store reads history_limit from the options member because opts has been moved from by then;
// options must therefore stay declared before store.
ServerState::ServerState(ServerOptions opts) : options(std::move(opts)), store(options.history_limit) {}
ServerState::~ServerState() = default;

KubeServer::KubeServer(ServerOptions options) : state_(std::make_unique<ServerState>(std::move(options))) {
  // Controllers are handed this pointer. It stays valid because a KubeServer can be neither copied
  // nor moved.
  state_->owner = this;
}

KubeServer::~KubeServer() { Stop(); }

// Returns the first error. Each step uses what earlier ones left in the state: IssueClientCert
// signs with s.ca, the listener takes the server certificate, and Url() needs the listener for its
// port.
util::Status KubeServer::Start() {
  ServerState& s = *state_;
  TARVEX_ASSIGN_OR_RETURN(auto ca, testing::GenerateCA("kubeserver-ca"));
  s.ca = ca;
  testing::CertRequest server_req;
  server_req.common_name = "kube-apiserver";
  server_req.dns_names = {"localhost", "kubernetes", "kubernetes.default"};
  server_req.ip_addresses = {"127.0.0.1", "::1"};
  server_req.server_auth = true;
  TARVEX_ASSIGN_OR_RETURN(auto server_cert, testing::IssueCert(s.ca, server_req));
  s.server_cert = server_cert;
  // The group travels in the certificate's organization field, where Kubernetes looks for the
  // groups of a certificate user.
  TARVEX_ASSIGN_OR_RETURN(auto admin, IssueClientCert(kAdminUser, {"system:masters"}));
  s.admin_cert = admin;
  TARVEX_ASSIGN_OR_RETURN(auto nobody, IssueClientCert(kForbiddenUser));
  s.forbidden_cert = nobody;
  // This user's token and certificate are both genuine; the refusal comes from the deny list, so
  // the answer is 403 and not 401.
  s.forbidden_token = RandomHex(16);
  AddToken(s.forbidden_token, kForbiddenUser);
  DenyUser(kForbiddenUser);

  if (s.options.system_namespaces) {
    auto ns_type = s.catalog.Find("", "v1", "namespaces");
    for (const char* name : {"default", "kube-node-lease", "kube-public", "kube-system"}) {
      json::object ns{
          {"apiVersion", "v1"},
          {"kind", "Namespace"},
          {"metadata",
           json::object{{"name", name}, {"labels", json::object{{"kubernetes.io/metadata.name", name}}}}}};
      auto made = s.store.Create(*ns_type, "", std::move(ns));
      // A 409 means the namespace exists already, for example because CreateObject made it before
      // Start(); that one is kept.
      if (!made.ok() && StatusOf(made.error()).code != 409) return made.error();
    }
  }

  TlsMaterial tls{s.ca.cert_pem, s.server_cert.cert_pem, s.server_cert.key_pem};
  ServerState* raw = state_.get();
  TARVEX_ASSIGN_OR_RETURN(
      auto http, HttpServer::Start(s.options.host, s.options.port, tls,
                                   [raw](const HttpRequest& req) { return HandleRequest(*raw, req); }));
  s.http = std::move(http);
  s.server_address = Url().substr(std::string("https://").size());
  // Opened before the thread starts, because ControllerLoop uses the watcher without checking that
  // there is one.
  s.controller_watcher = s.store.WatchAll();
  s.controller_thread = std::thread([raw] { ControllerLoop(raw); });
  return util::Ok();
}

// The exchange lets only the first call do the work; a second returns at once. stopping is not
// reset, so an instance serves once. Watches are closed before the join so that the controller
// thread leaves its loop promptly.
void KubeServer::Stop() {
  ServerState& s = *state_;
  if (s.stopping.exchange(true)) return;
  s.store.CloseAllWatches();
  // Neither the thread nor the listener exists if Start() failed early or was not called.
  if (s.controller_thread.joinable()) s.controller_thread.join();
  if (s.http) s.http->Stop();
}

uint16_t KubeServer::Port() const { return state_->http ? state_->http->Port() : 0; }

std::string KubeServer::Url() const {
  return "https://" + state_->options.host + ":" + std::to_string(Port());
}

const testing::CertKeyPair& KubeServer::CA() const { return state_->ca; }
const testing::CertKeyPair& KubeServer::AdminCert() const { return state_->admin_cert; }

// Needs the CA that Start() makes. Nothing about the user is stored here: the certificate itself
// carries the name and the groups.
util::Result<testing::CertKeyPair> KubeServer::IssueClientCert(const std::string& user,
                                                               const std::vector<std::string>& groups) {
  testing::CertRequest req;
  req.common_name = user;
  req.organizations = groups;
  req.client_auth = true;
  return testing::IssueCert(state_->ca, req);
}

// Adding a token again replaces its user and groups.
void KubeServer::AddToken(const std::string& token, const std::string& user,
                          const std::vector<std::string>& groups) {
  std::lock_guard lock(state_->mu);
  state_->tokens[token] = TokenUser{user, groups};
}

std::string KubeServer::ForbiddenToken() const { return state_->forbidden_token; }
const testing::CertKeyPair& KubeServer::ForbiddenCert() const { return state_->forbidden_cert; }

// Only the name is recorded, so a user can be denied before having any credentials.
void KubeServer::DenyUser(const std::string& user) {
  std::lock_guard lock(state_->mu);
  state_->denied_users.insert(user);
}

void KubeServer::SetAuthorizer(Authorizer authorizer) {
  std::lock_guard lock(state_->mu);
  state_->authorizer = std::move(authorizer);
}

// The spaces in each piece are the YAML nesting. user is written twice, in the context and in the
// users list, and both must agree for the current context to find its credentials.
std::string KubeServer::KubeconfigForCert(const testing::CertKeyPair& cert, const std::string& user) const {
  std::string out;
  out += "apiVersion: v1\nkind: Config\nclusters:\n- name: kubeserver\n  cluster:\n";
  out += "    " + Indent("server", Url());
  out += "    " + Indent("certificate-authority-data", util::Base64Encode(state_->ca.cert_pem));
  out += "contexts:\n- name: kubeserver\n  context:\n    cluster: kubeserver\n";
  out += "    " + Indent("user", user);
  out += "    namespace: default\ncurrent-context: kubeserver\nusers:\n";
  // Indent ends its line, so the second piece starts a new one and puts user beside name in the
  // same list entry.
  out += "- " + Indent("name", user) + "  user:\n";
  out += "    " + Indent("client-certificate-data", util::Base64Encode(cert.cert_pem));
  out += "    " + Indent("client-key-data", util::Base64Encode(cert.key_pem));
  return out;
}

// An empty token selects the admin's certificate. Any other is written as given, without checking
// that AddToken knows it.
std::string KubeServer::Kubeconfig(const std::string& token) const {
  if (token.empty()) return KubeconfigForCert(state_->admin_cert, kAdminUser);
  std::string out;
  out += "apiVersion: v1\nkind: Config\nclusters:\n- name: kubeserver\n  cluster:\n";
  out += "    " + Indent("server", Url());
  out += "    " + Indent("certificate-authority-data", util::Base64Encode(state_->ca.cert_pem));
  out += "contexts:\n- name: kubeserver\n  context:\n    cluster: kubeserver\n    user: token-user\n";
  out += "    namespace: default\ncurrent-context: kubeserver\nusers:\n- name: token-user\n  user:\n";
  out += "    " + Indent("token", token);
  return out;
}

// Call it after Start(), since the text holds the CA and the bound port. A failure after the open
// removes the partial file.
util::Status KubeServer::WriteKubeconfig(const std::string& path, const std::string& token) const {
  std::string text = Kubeconfig(token);
  // Whoever started the server in the background waits for this file to
  // appear, so it appears whole: written beside its place, then renamed.
  const std::string partial = path + ".partial";
  // The mode counts only when open creates the file; the fchmod covers a partial file left over
  // with wider permissions.
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return util::Errorf("cannot write kubeconfig {}: {}", path, std::strerror(errno));
  ::fchmod(fd, 0600);
  size_t off = 0;
  // write may take only part of the text, so off tracks how much is out and the loop sends the
  // rest.
  while (off < text.size()) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n <= 0) {
      // Saved first, because close and unlink may overwrite errno.
      int err = errno;
      ::close(fd);
      ::unlink(partial.c_str());
      return util::Errorf("cannot write kubeconfig {}: {}", path, std::strerror(err));
    }
    off += static_cast<size_t>(n);
  }
  ::close(fd);
  // Both names are in one directory, so the rename stays on one file system and replaces an older
  // file in a single step.
  if (::rename(partial.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(partial.c_str());
    return util::Errorf("cannot write kubeconfig {}: {}", path, std::strerror(err));
  }
  return util::Ok();
}

ResourceCatalog& KubeServer::Catalog() { return state_->catalog; }
ObjectStore& KubeServer::Store() { return state_->store; }

void KubeServer::RegisterResource(ResourceType type) { state_->catalog.Add(std::move(type)); }

// A missing or non-string apiVersion or kind is looked up as empty text instead of throwing.
util::Result<json::object> KubeServer::CreateObject(const json::object& object,
                                                    bool keep_creation_timestamp) {
  std::string api_version = object.contains("apiVersion") && object.at("apiVersion").is_string()
                                ? std::string(object.at("apiVersion").get_string())
                                : "";
  std::string kind = object.contains("kind") && object.at("kind").is_string()
                         ? std::string(object.at("kind").get_string())
                         : "";
  auto type = state_->catalog.FindKind(api_version, kind);
  if (!type) return util::Errorf("no kind {} is registered for {}", kind, api_version);
  std::string ns = StringAt(object, "metadata", "namespace");
  // Only namespaced kinds get the default; a cluster-scoped object keeps an empty namespace.
  if (ns.empty() && type->namespaced) ns = "default";
  auto made = state_->store.Create(*type, ns, object, false, keep_creation_timestamp);
  // Goes by the group alone. Later objects of a defined kind depend on this, which is why Seed
  // puts definitions ahead of them.
  if (made.ok() && type->group == "apiextensions.k8s.io") InstallCrd(state_->catalog, state_->store, *made);
  return made;
}

// Collects and checks all objects before creating the first, so a malformed entry leaves the store
// untouched. If a create fails, the objects made before it remain.
util::Status KubeServer::Seed(const json::value& objects) {
  std::vector<json::object> items;
  if (objects.is_array()) {
    for (const auto& v : objects.get_array()) {
      if (!v.is_object()) return util::Error::New("seed objects must be JSON objects");
      items.push_back(v.get_object());
    }
  } else if (objects.is_object() && objects.get_object().contains("items") &&
             objects.get_object().at("items").is_array()) {
    // An items array is enough to be read as a list; the outer kind is not looked at.
    for (const auto& v : objects.get_object().at("items").get_array()) {
      if (!v.is_object()) return util::Error::New("seed objects must be JSON objects");
      items.push_back(v.get_object());
    }
  } else if (objects.is_object()) {
    items.push_back(objects.get_object());
  } else {
    return util::Error::New("seed must be an object, a List or an array");
  }
  // A hand-written seed file may lack either; say which object, as kubectl
  // does, rather than fail on the first lookup.
  for (size_t i = 0; i < items.size(); ++i) {
    // Done before the sort, so i is the position in the input, counted from 0.
    for (const char* field : {"apiVersion", "kind"}) {
      const json::value* v = items[i].if_contains(field);
      if (v == nullptr || !v->is_string() || v->get_string().empty())
        return util::Errorf("seed object {}: \"{}\" must be a non-empty text", i, field);
    }
  }
  // Namespaces and kinds first, so that the objects in them can come in any order.
  auto rank = [](const json::object& o) {
    if (!o.contains("kind")) return 2;
    if (o.at("kind") == "Namespace") return 0;
    if (o.at("kind") == "CustomResourceDefinition") return 1;
    return 2;
  };
  // The stable sort keeps the given order within a rank: Pod, CustomResourceDefinition, Namespace,
  // Service becomes Namespace, CustomResourceDefinition, Pod, Service.
  std::stable_sort(items.begin(), items.end(),
                   [&](const json::object& a, const json::object& b) { return rank(a) < rank(b); });
  for (const auto& item : items) {
    auto made = CreateObject(item, true);
    if (made.ok()) continue;
    // Start() may have made default and the kube- namespaces, so a seed may list them again. The
    // existing one stays as it is, and any other duplicate is an error.
    bool existing_namespace = item.at("kind") == "Namespace" && StatusOf(made.error()).code == 409;
    if (!existing_namespace) {
      return util::Wrapf(made.error(), "cannot seed {} {}: {}", std::string(item.at("kind").as_string()),
                         StringAt(item, "metadata", "name"));
    }
  }
  return util::Ok();
}

// ns goes to the store as given; unlike in CreateObject, an empty one does not become default.
util::Result<json::object> KubeServer::GetObject(const std::string& api_version, const std::string& kind,
                                                 const std::string& ns, const std::string& name) {
  auto type = state_->catalog.FindKind(api_version, kind);
  if (!type) return util::Errorf("no kind {} is registered for {}", kind, api_version);
  return state_->store.Get(*type, ns, name);
}

util::Result<std::vector<json::object>> KubeServer::ListObjects(const std::string& api_version,
                                                                const std::string& kind,
                                                                const std::string& ns) {
  auto type = state_->catalog.FindKind(api_version, kind);
  if (!type) return util::Errorf("no kind {} is registered for {}", kind, api_version);
  TARVEX_ASSIGN_OR_RETURN(auto list, state_->store.List(*type, ns, ListOptions{}));
  // A member of a local is not moved implicitly on return, so the move spares copying the whole
  // list.
  return std::move(list.items);
}

// No default namespace is filled in. A missing apiVersion or kind reads as empty, but one that is
// not a string makes as_string throw.
util::Result<json::object> KubeServer::UpdateObject(const json::object& object) {
  std::string api_version =
      object.contains("apiVersion") ? std::string(object.at("apiVersion").as_string()) : "";
  std::string kind = object.contains("kind") ? std::string(object.at("kind").as_string()) : "";
  auto type = state_->catalog.FindKind(api_version, kind);
  if (!type) return util::Errorf("no kind {} is registered for {}", kind, api_version);
  return state_->store.Update(*type, StringAt(object, "metadata", "namespace"), object);
}

// The caller passes no object or version, only an edit, so a controller can use it even if its
// event's copy is old by now.
util::Result<json::object> KubeServer::ModifyObject(const std::string& api_version, const std::string& kind,
                                                    const std::string& ns, const std::string& name,
                                                    const ObjectStore::Edit& edit, bool status_only) {
  auto type = state_->catalog.FindKind(api_version, kind);
  if (!type) return util::Errorf("no kind {} is registered for {}", kind, api_version);
  return state_->store.Modify(*type, ns, name, edit, false, status_only);
}

util::Result<json::object> KubeServer::DeleteObject(const std::string& api_version, const std::string& kind,
                                                    const std::string& ns, const std::string& name) {
  auto type = state_->catalog.FindKind(api_version, kind);
  if (!type) return util::Errorf("no kind {} is registered for {}", kind, api_version);
  return state_->store.Delete(*type, ns, name);
}

void KubeServer::SetAdmission(AdmissionHook hook) {
  std::lock_guard lock(state_->mu);
  state_->admission = std::move(hook);
}

void KubeServer::AddController(Controller controller) {
  std::lock_guard lock(state_->mu);
  state_->controllers.push_back(std::move(controller));
}

void KubeServer::AddFault(Fault fault) {
  std::lock_guard lock(state_->mu);
  state_->faults.push_back(std::move(fault));
}

void KubeServer::ClearFaults() {
  std::lock_guard lock(state_->mu);
  state_->faults.clear();
}

void KubeServer::AddExecHandler(ExecMatch match, ExecHandler handler) {
  std::lock_guard lock(state_->mu);
  state_->exec_handlers.emplace_back(std::move(match), std::move(handler));
}

// An empty container gives a key ending in a slash, such as default/db/.
void KubeServer::SetPodLogs(const std::string& ns, const std::string& pod, const std::string& container,
                            std::string text) {
  std::lock_guard lock(state_->mu);
  state_->pod_logs[ns + "/" + pod + "/" + container] = std::move(text);
}

// path must begin with a slash, as it is appended straight to Url(). Serving the same path again
// replaces the earlier body.
std::string KubeServer::ServeFile(const std::string& path, std::string body,
                                  const std::string& content_type) {
  std::lock_guard lock(state_->mu);
  state_->files[path] = {content_type, std::move(body)};
  return Url() + path;
}

void KubeServer::HoldNamespace(const std::string& name) { state_->store.HoldNamespace(name); }
void KubeServer::ReleaseNamespace(const std::string& name) { state_->store.ReleaseNamespace(name); }
// The controllers' watcher is spared because ControllerLoop ends for good once it is closed.
void KubeServer::CloseWatches() { state_->store.CloseAllWatchesBut(state_->controller_watcher); }

// Returns a copy, so a test can read it while further requests are being recorded.
std::vector<RecordedRequest> KubeServer::Requests() const {
  std::lock_guard lock(state_->mu);
  return state_->requests;
}

void KubeServer::ClearRequests() {
  std::lock_guard lock(state_->mu);
  state_->requests.clear();
}

}  // namespace tarvex::kubeserver

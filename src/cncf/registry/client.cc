#include "cncf/registry/client.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>

#include "cncf/registry/answers.h"
#include "cncf/registry/fan_out.h"
#include "cncf/registry/loopback.h"
#include "cncf/registry/paging.h"
#include "cncf/registry/reference.h"
#include "cncf/registry/registry_error.h"
#include "cncf/registry/session.h"
#include "log/logger.h"
#include "transport/error_body.h"
#include "util/clock.h"
#include "util/go_quote.h"

namespace tarvex::cncf::registry {
namespace {

constexpr const char* kManifestAccept =
    "application/vnd.docker.distribution.manifest.v2+json,"
    "application/vnd.docker.distribution.manifest.list.v2+json,"
    "application/vnd.oci.image.manifest.v1+json,"
    "application/vnd.oci.image.index.v1+json";

std::string sha256Digest(std::string_view body) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(body.data(), body.size(), md, &len, EVP_sha256(), nullptr);
  std::string out = "sha256:";
  static const char* hex = "0123456789abcdef";
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

// Every page of a listing, following the registry's next links, up to
// kMaxListPages pages and kMaxListEntries names.
util::Result<std::vector<std::string>> listAllPages(session& s, std::string target, const std::string& scope,
                                                    const char* key) {
  const std::string first = s.BaseURL() + target;
  std::vector<std::string> all;
  std::set<std::string> seen;
  for (int pages = 0;; ++pages) {
    if (pages == kMaxListPages)
      return util::Errorf("the registry's listing {} goes on past {} pages", first, kMaxListPages);
    if (!seen.insert(target).second)
      return util::Errorf("the registry sends page {} twice", s.BaseURL() + target);
    TARVEX_ASSIGN_OR_RETURN(auto res, s.Do("GET", target, scope));
    std::string url = s.BaseURL() + target;
    if (res.StatusCode != 200) return NewRegistryError("GET", url, res.StatusCode, res.Body, res.BodyLeft);
    TARVEX_ASSIGN_OR_RETURN(std::vector<std::string> page, ParseNameList(res.Body, key, url));
    if (page.size() > kMaxListEntries - all.size())
      return util::Errorf("the registry's listing {} holds more than {} names", first, kMaxListEntries);
    all.insert(all.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    TARVEX_ASSIGN_OR_RETURN(std::optional<std::string> next, NextPage(res.HeaderValue("Link"), s.BaseURL()));
    if (!next.has_value()) return all;
    target = std::move(*next);
  }
}

// "sha256:" and 64 lower-case hex digits: a digest that is printed (list-tags
// -o wide) and put into paths must be nothing else.
bool validDigestHeader(const std::string& d) {
  if (d.rfind("sha256:", 0) != 0 || d.size() != 71) return false;
  return std::all_of(d.begin() + 7, d.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The digest of the manifest a tag points to: HEAD, then GET when the HEAD
// gives no digest.
util::Result<std::string> manifestDigest(session& s, const TagRef& ref, const std::string& scope) {
  std::string target = "/v2/" + ref.Repository.Name + "/manifests/" + ref.Tag;
  std::vector<transport::Header> accept = {{"Accept", kManifestAccept}};
  auto head = s.Do("HEAD", target, scope, accept);
  if (head.ok() && head->StatusCode == 200) {
    std::string digest = head->HeaderValue("Docker-Content-Digest");
    if (validDigestHeader(digest)) return digest;
  }
  if (head.ok()) {
    log::Debug("manifest HEAD gave no digest, asking with GET", {{"status", head->StatusCode}});
  } else {
    log::Debug("manifest HEAD failed, asking with GET", {{"error", head.error()}});
  }
  TARVEX_ASSIGN_OR_RETURN(auto get, s.Do("GET", target, scope, accept));
  if (get.StatusCode != 200)
    return NewRegistryError("GET", s.BaseURL() + target, get.StatusCode, get.Body, get.BodyLeft);
  std::string digest = get.HeaderValue("Docker-Content-Digest");
  if (validDigestHeader(digest)) return digest;
  return sha256Digest(get.Body);
}

// The manifest at target ("/v2/NAME/manifests/REFERENCE"): HEAD for its
// digest and type, GET when the HEAD gives no digest or the children of an
// index are wanted. A 404 is a manifest the registry does not hold.
util::Result<ManifestInfo> readManifest(session& s, const std::string& name, const std::string& reference,
                                        const std::string& scope, bool withChildren) {
  std::vector<transport::Header> accept = {{"Accept", kManifestAccept}};
  std::string target = "/v2/" + name + "/manifests/" + reference;
  ManifestInfo info;
  info.Reference = reference;
  TARVEX_ASSIGN_OR_RETURN(auto head, s.Do("HEAD", target, scope, accept));
  if (head.StatusCode == 404) return info;
  if (head.StatusCode == 200 && validDigestHeader(head.HeaderValue("Docker-Content-Digest"))) {
    info.Found = true;
    info.Digest = head.HeaderValue("Docker-Content-Digest");
    info.MediaType = head.HeaderValue("Content-Type");
    if (!withChildren || !IsIndexMediaType(info.MediaType)) return info;
    // The body asked for by digest is the one the HEAD described.
    target = "/v2/" + name + "/manifests/" + info.Digest;
  }
  TARVEX_ASSIGN_OR_RETURN(auto get, s.Do("GET", target, scope, accept));
  if (get.StatusCode == 404) return ManifestInfo{reference, false, "", "", {}};
  if (get.StatusCode != 200)
    return NewRegistryError("GET", s.BaseURL() + target, get.StatusCode, get.Body, get.BodyLeft);
  info.Found = true;
  std::string digest = get.HeaderValue("Docker-Content-Digest");
  info.Digest = validDigestHeader(digest) ? digest : sha256Digest(get.Body);
  info.MediaType = get.HeaderValue("Content-Type");
  if (withChildren && IsIndexMediaType(info.MediaType)) {
    auto children = IndexChildren(get.Body);
    if (!children.ok()) return util::Wrapf(children.error(), "cannot read the index {}: {}", info.Digest);
    info.Children = std::move(*children);
  }
  return info;
}

}  // namespace

ClientOptions DefaultClientOptions() {
  ClientOptions o;
  o.IsLoopback = IsLoopbackHost;
  return o;
}

Client::Client(std::string url, std::string user, std::string pass, ClientOptions opts)
    : registryURL(std::move(url)),
      username(std::move(user)),
      password(std::move(pass)),
      options(std::move(opts)) {
  ClientOptions defaults = DefaultClientOptions();
  if (!options.IsLoopback) options.IsLoopback = defaults.IsLoopback;
  if (options.Clock == nullptr) options.Clock = &util::SystemClock();
  http_ = std::make_unique<transport::HttpClient>(options.Transport);
  settled_ = std::make_unique<settledScheme>();
}

Client::~Client() = default;

std::unique_ptr<session> Client::newSession() {
  // The reference was checked by the caller; an unparsable one cannot get here.
  auto reg = ParseRegistry(registryURL);
  return std::make_unique<session>(sessionConfig{reg.ok() ? *reg : RegistryRef{}, username, password, *http_,
                                                 tokens_, options, *settled_});
}

util::Result<std::vector<std::string>> Client::getCatalog() {
  TARVEX_RETURN_IF_ERROR(ParseRegistry(registryURL));
  auto s = newSession();
  return getCatalog(*s);
}

util::Result<std::vector<std::string>> Client::getCatalog(session& s) {
  TARVEX_RETURN_IF_ERROR(ParseRegistry(registryURL));
  auto fail = [&](const util::Error& e) {
    return util::Wrapf(e, "failed to get catalog from registry {}: {}", registryURL);
  };
  if (auto st = s.Ping(); !st.ok()) return fail(st.error());
  auto catalog = listAllPages(s, "/v2/_catalog", "registry:catalog:*", "repositories");
  if (!catalog.ok()) return fail(catalog.error());
  log::Debug("remote catalog", {{"catalog", *catalog}, {"registryUrl", registryURL}});
  return catalog;
}

util::Result<TagListOutput> Client::GetTags() {
  log::Info(fmt::format("getting tags from registry: {}", registryURL));
  auto s = newSession();
  auto catalog = getCatalog(*s);
  if (!catalog.ok()) return util::Wrapf(catalog.error(), "failed to get catalog {}: {}", registryURL);
  const std::vector<std::string>& names = *catalog;
  // The repositories are read in the catalog's order up to the first name
  // that is refused; the answer, or the error, is the one of reading them
  // one after the other.
  std::vector<std::string> paths;
  paths.reserve(names.size());
  std::optional<util::Error> refused;
  for (const auto& name : names) {
    if (name.size() > kMaxRepositoryName) {
      // Refused as any name outside the grammar is, without quoting all of it.
      refused =
          util::Errorf("parsing repo {}: the registry lists a repository name of {} bytes, longer than {}",
                       util::GoQuote(fmt::format("{}/{}", registryURL, transport::CutText(name, 64))),
                       name.size(), kMaxRepositoryName);
      break;
    }
    std::string text = fmt::format("{}/{}", registryURL, name);
    auto repo = ParseRepository(text);
    if (!repo.ok()) {
      refused = util::Wrapf(repo.error(), "parsing repo {}: {}", util::GoQuote(text));
      break;
    }
    paths.push_back(repo->Name);
  }
  // The tag lists, a few at a time. A failure, or more tags in all than a
  // listing may hold, stops the start of further lists.
  std::vector<std::optional<util::Result<std::vector<std::string>>>> lists(paths.size());
  std::atomic<size_t> listed{0};
  FanOut(paths.size(), kMaxInFlight, [&](size_t i) {
    session mine = *s;
    lists[i] =
        listAllPages(mine, "/v2/" + paths[i] + "/tags/list", "repository:" + paths[i] + ":pull", "tags");
    if (!lists[i]->ok()) return false;
    return listed.fetch_add((*lists[i])->size()) + (*lists[i])->size() <= kMaxListEntries;
  });
  TagListOutput out;
  out.Registry = registryURL;
  size_t total_tags = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string text = fmt::format("{}/{}", registryURL, names[i]);
    // Not started only after an earlier list failed or went past the bound,
    // which ends the answer before this one.
    if (!lists[i].has_value()) return util::Errorf("failed to list {}: not read", text);
    auto& tags = *lists[i];
    if (!tags.ok()) return util::Wrapf(tags.error(), "failed to list {}: {}", text);
    // A tag is printed, compared and sent back in a path: one outside the
    // grammar (a line feed, a terminal escape, a "/") is refused here.
    for (const auto& tag : *tags) {
      if (!ValidTagName(tag)) {
        return util::Errorf("failed to list {}: the registry lists tag {}, which is not a valid tag name",
                            text, util::GoQuote(transport::CutText(tag, 256)));
      }
    }
    // The bound of one listing holds for the whole answer too: a catalog of
    // many repositories, each with its million tags, is no smaller.
    total_tags += tags->size();
    if (total_tags > kMaxListEntries) {
      return util::Errorf("failed to list {}: the registry holds more than {} tags in all", text,
                          kMaxListEntries);
    }
    log::Debug("adding tag list", {{"tags", *tags}, {"repo", text}});
    out.Repositories.push_back(Repository{names[i], std::move(*tags)});
  }
  if (refused.has_value()) return *refused;
  log::Info(fmt::format("finished getting tags from registry: {}", registryURL));
  return out;
}

util::Status Client::DeleteTag(const std::string& tag) {
  TARVEX_RETURN_IF_ERROR(deleteTag(tag, std::nullopt));
  return util::Ok();
}

util::Result<TagDeletion> Client::DeleteTagIfAt(const std::string& tag, const std::string& digest) {
  return deleteTag(tag, digest);
}

util::Result<TagDeletion> Client::deleteTag(const std::string& tag_in,
                                            const std::optional<std::string>& expected) {
  std::string tag = tag_in.find(':') == std::string::npos ? fmt::format("{}:latest", tag_in) : tag_in;
  auto ref = ParseTag(fmt::format("{}/{}", registryURL, tag));
  if (!ref.ok()) return util::Wrapf(ref.error(), "parsing reference {}: {}", tag);
  log::Debug(fmt::format("deleting tag {}", tag), {{"reference", ref->String()}});
  // One token serves both the look-up and the deletion.
  std::string scope = "repository:" + ref->Repository.Name + ":pull,delete";
  auto s = newSession();
  auto digest = [&]() -> util::Result<std::string> {
    if (auto st = s->Ping(); !st.ok()) return st.error();
    return manifestDigest(*s, *ref, scope);
  }();
  if (!digest.ok()) return util::Wrapf(digest.error(), "digest for tag {}: {}", tag);
  // The manifest deleted is the one asked for: a tag pushed again since
  // then may now hold an image that must stay.
  if (expected.has_value() && *expected != *digest) {
    log::Info(fmt::format("not deleting tag {}: it points to another manifest now", tag),
              {{"expected", *expected}, {"digest", *digest}});
    return TagDeletion{false, *digest};
  }
  std::string digest_text = fmt::format("{}/{}@{}", registryURL, tag, *digest);
  auto by_digest = ParseDigest(digest_text);
  if (!by_digest.ok()) return util::Wrapf(by_digest.error(), "parsing digest {}: {}", digest_text);
  log::Debug(fmt::format("deleting digest {}", *digest), {{"reference", by_digest->String()}});
  std::string target = "/v2/" + by_digest->Repository.Name + "/manifests/" + by_digest->Digest;
  auto res = s->Do("DELETE", target, scope);
  if (!res.ok()) return util::Wrapf(res.error(), "failed to delete digest {}: {}", *digest);
  if (res->StatusCode != 202 && res->StatusCode != 200) {
    return util::Wrapf(
        NewRegistryError("DELETE", s->BaseURL() + target, res->StatusCode, res->Body, res->BodyLeft),
        "failed to delete digest {}: {}", *digest);
  }
  log::Info(fmt::format("deleted tag {}", tag), {{"reference", ref->String()}});
  return TagDeletion{true, ""};
}

util::Result<std::vector<ManifestInfo>> Client::GetManifests(const std::string& repository,
                                                             const std::vector<std::string>& references,
                                                             ReadChildren children) {
  std::string scope = "repository:" + repository + ":pull";
  auto s = newSession();
  std::vector<std::string> shown(references.size()), names(references.size());
  std::vector<size_t> asked;  // the references a registry can hold
  for (size_t i = 0; i < references.size(); ++i) {
    const std::string& reference = references[i];
    // A tag holds no ":", a digest always does.
    bool byDigest = reference.find(':') != std::string::npos;
    shown[i] =
        byDigest ? fmt::format("{}@{}", repository, reference) : fmt::format("{}:{}", repository, reference);
    std::string text = fmt::format("{}/{}", registryURL, shown[i]);
    if (byDigest) {
      auto ref = ParseDigest(text);
      if (ref.ok()) names[i] = ref->Repository.Name;
    } else {
      auto ref = ParseTag(text);
      if (ref.ok()) names[i] = ref->Repository.Name;
    }
    if (names[i].empty()) {
      // No registry can hold it, so there is nothing to ask.
      log::Debug(fmt::format("not a reference a registry can hold: {}", shown[i]));
      continue;
    }
    asked.push_back(i);
  }
  std::vector<std::optional<util::Result<ManifestInfo>>> read(references.size());
  if (!asked.empty()) {
    if (auto st = s->Ping(); !st.ok())
      return util::Wrapf(st.error(), "cannot read the manifest of {}: {}", shown[asked[0]]);
    FanOut(asked.size(), kMaxInFlight, [&](size_t k) {
      size_t i = asked[k];
      session mine = *s;
      read[i] = readManifest(mine, names[i], references[i], scope, children == ReadChildren::Yes);
      return read[i]->ok();
    });
  }
  std::vector<ManifestInfo> out;
  out.reserve(references.size());
  for (size_t i = 0; i < references.size(); ++i) {
    if (names[i].empty()) {
      out.push_back(ManifestInfo{references[i], false, "", "", {}});
      continue;
    }
    // Not started only after an earlier reference failed.
    if (!read[i].has_value()) return util::Errorf("cannot read the manifest of {}: not read", shown[i]);
    auto& info = *read[i];
    if (!info.ok()) return util::Wrapf(info.error(), "cannot read the manifest of {}: {}", shown[i]);
    log::Debug(fmt::format("manifest of {}", shown[i]), {{"found", info->Found}, {"digest", info->Digest}});
    out.push_back(std::move(*info));
  }
  return out;
}

std::unique_ptr<Client> NewClientForCredentials(const std::string& registryURL, const std::string& username,
                                                const std::string& password, ClientOptions options) {
  auto client = std::make_unique<Client>(registryURL, username, password, std::move(options));
  log::Info(fmt::format("created registry client for hostname: {}", registryURL));
  return client;
}

}  // namespace tarvex::cncf::registry

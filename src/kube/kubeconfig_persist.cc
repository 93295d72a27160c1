#include "kube/kubeconfig_persist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "encoding/node.h"
#include "encoding/yaml_reader.h"
#include "encoding/yaml_writer.h"

namespace tarvex::kube {
namespace {

namespace fs = std::filesystem;
using encoding::Node;

std::string Errno(int err) {
  std::string why = std::strerror(err);
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  return why;
}

// Writes text to a new owner-only file beside path and renames it over path.
util::Status ReplaceFile(const fs::path& path, const std::string& text) {
  std::string tmpl = (path.parent_path() / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return util::Errorf("open {}: {}", tmpl, Errno(errno));
  auto fail = [&](const char* op) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return util::Errorf("{} {}: {}", op, tmpl, Errno(err));
  };
  if (::fchmod(fd, 0600) != 0) return fail("chmod");
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write");
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("sync");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return util::Errorf("close {}: {}", tmpl, Errno(err));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return util::Errorf("rename {} {}: {}", tmpl, path.string(), Errno(err));
  }
  return util::Ok();
}

}  // namespace

util::Status PersistAuthProviderConfig(const std::string& file, const std::string& user,
                                       const std::map<std::string, std::string>& config) {
  std::error_code ec;
  // The file a link names is the one replaced; the link stays.
  fs::path target = fs::canonical(file, ec);
  if (ec) return util::Errorf("open {}: {}", file, Errno(ec.value()));
  std::ifstream in(target, std::ios::binary);
  if (!in) return util::Errorf("open {}: {}", file, Errno(errno));
  std::ostringstream ss;
  ss << in.rdbuf();
  auto root = encoding::ParseYAML(ss.str());
  if (!root.ok()) return util::Wrapf(root.error(), "error loading config file \"{}\": {}", file);

  Node* entry = nullptr;
  if (Node* users = root->Find("users"); users != nullptr && users->kind() == Node::Kind::Sequence) {
    for (Node& item : users->MutableItems()) {
      const Node* name = item.Find("name");
      if (item.kind() == Node::Kind::Mapping && name != nullptr && name->kind() == Node::Kind::String &&
          name->AsString() == user) {
        entry = &item;
      }
    }
  }
  if (entry == nullptr) return util::Errorf("user {:?} is not in {}", user, file);
  Node* body = entry->Find("user");
  if (body == nullptr || body->kind() != Node::Kind::Mapping) {
    entry->Set("user", Node::Mapping());
    body = entry->Find("user");
  }
  Node* provider = body->Find("auth-provider");
  if (provider == nullptr || provider->kind() != Node::Kind::Mapping) {
    body->Set("auth-provider", Node::Mapping());
    provider = body->Find("auth-provider");
  }
  Node values = Node::Mapping();
  for (const auto& [k, v] : config) values.Set(k, Node::String(v));
  provider->Set("config", std::move(values));
  return ReplaceFile(target, encoding::ToYAML(*root));
}

}  // namespace tarvex::kube

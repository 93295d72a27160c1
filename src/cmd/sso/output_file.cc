#include "cmd/sso/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "cmd/sso/os_error.h"
#include "encoding/yaml_writer.h"

namespace tarvex::cmd::sso {

util::Result<std::string> marshal(const encoding::Node& record) {
  try {
    return encoding::ToYAML(record, {.sort_keys = true});
  } catch (const std::exception& e) {
    return util::Wrapf(util::Error::New(e.what()), "failed to marshal yaml struct: {}");
  }
}

util::Result<std::string> dexConfig::bytes() const { return marshal(dex::ToNode(config)); }
util::Result<std::string> kustomization::bytes() const { return marshal(ToNode(record)); }
util::Result<std::string> argocdOIDC::bytes() const { return marshal(ToNode(config)); }

util::Status ensurePath(const std::string& directory) {
  // mkdir -p: make each missing element in turn, so that the mode applies to
  // every directory created and an existing one is accepted.
  std::string prefix;
  size_t pos = 0;
  while (pos <= directory.size()) {
    size_t slash = directory.find('/', pos);
    if (slash == std::string::npos) slash = directory.size();
    prefix = directory.substr(0, slash);
    pos = slash + 1;
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (err == EEXIST) err = ENOTDIR;
    return util::Wrapf(OSError("mkdir", prefix, err), "failed to create path {}: {}", directory);
  }
  return util::Ok();
}

util::Status outputFile::marshalWrite() const {
  auto contents = content->bytes();
  if (!contents.ok()) return util::Wrapf(contents.error(), "failed to get bytes for {}: {}", name);
  auto status = ensurePath(path);
  if (!status.ok()) return util::Wrapf(status.error(), "failed to ensure path {} for {}: {}", path, name);
  std::string full = CleanJoin({path, name});
  // Created owner-only from the start, so the secret is never readable by others.
  int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return util::Wrapf(OSError("open", full, errno), "failed to write file {}: {}", full);
  // A file that existed keeps its mode through O_TRUNC; one that others may
  // read is narrowed before anything is written into it.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & 07077) != 0) {
    if (::fchmod(fd, 0600) != 0) {
      int err = errno;
      ::close(fd);
      return util::Wrapf(OSError("chmod", full, err), "failed to write file {}: {}", full);
    }
  }
  const std::string& data = *contents;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return util::Wrapf(OSError("write", full, err), "failed to write file {}: {}", full);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0)
    return util::Wrapf(OSError("close", full, errno), "failed to write file {}: {}", full);
  return util::Ok();
}

}  // namespace tarvex::cmd::sso

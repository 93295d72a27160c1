#include "cmd/sso/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// Writes all of data, or gives the errno of the failure.
int writeAll(const writeFunc& write, int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write ? write(fd, data.data() + done, data.size() - done)
                      : ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Makes the renames in a directory last through a crash; best effort, as
// the files themselves are already complete.
void syncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

pendingFiles::pendingFiles(writeFunc write) : write_(std::move(write)) {}

pendingFiles::~pendingFiles() {
  for (const auto& f : files_) ::unlink(f.temp.c_str());
}

namespace {

// What stood at a destination before commit replaced it, kept under a
// second name (a hard link: the file itself, whatever it is, never a copy)
// so that a later failure can put it back.
struct replaced {
  std::string full;
  std::string kept;  // empty: nothing to put back
  bool existed = false;
};

// A name beside the temporary file for the old destination, e.g.
// ".config.yaml.tmp-Ab12Cd" -> ".config.yaml.old-Ab12Cd".
std::string keptName(const std::string& temp) {
  size_t tag = temp.rfind(".tmp-");
  return temp.substr(0, tag) + ".old-" + temp.substr(tag + 5);
}

}  // namespace

util::Status pendingFiles::commit(std::string* failed) {
  std::vector<std::string> directories;
  std::vector<replaced> done;
  while (!files_.empty()) {
    staged f = files_.front();
    replaced r{f.full, "", false};
    struct stat st {};
    r.existed = ::lstat(f.full.c_str(), &st) == 0;
    // linkat without AT_SYMLINK_FOLLOW links a symlink itself, not its target.
    if (r.existed && ::linkat(AT_FDCWD, f.full.c_str(), AT_FDCWD, keptName(f.temp).c_str(), 0) == 0)
      r.kept = keptName(f.temp);
    if (::rename(f.temp.c_str(), f.full.c_str()) != 0) {
      int err = errno;
      if (!r.kept.empty()) ::unlink(r.kept.c_str());
      // The files renamed so far go back to what they were, so that a
      // failure here, too, leaves the overlays one consistent set.
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (!it->kept.empty()) {
          ::rename(it->kept.c_str(), it->full.c_str());
        } else if (!it->existed) {
          ::unlink(it->full.c_str());
        }
      }
      if (failed != nullptr) *failed = f.full;
      return util::Wrapf(OSError("rename", f.full, err), "failed to write file {}: {}", f.full);
    }
    done.push_back(std::move(r));
    files_.erase(files_.begin());
    size_t slash = f.full.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : f.full.substr(0, slash);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(directory);
  }
  for (const auto& r : done) {
    if (!r.kept.empty()) ::unlink(r.kept.c_str());
  }
  for (const auto& d : directories) syncDirectory(d);
  return util::Ok();
}

util::Status outputFile::stage(pendingFiles& pending) const {
  auto contents = content->bytes();
  if (!contents.ok()) return util::Wrapf(contents.error(), "failed to get bytes for {}: {}", name);
  auto status = ensurePath(path);
  if (!status.ok()) return util::Wrapf(status.error(), "failed to ensure path {} for {}: {}", path, name);
  std::string full = CleanJoin({path, name});
  // Found now, before any destination is replaced; open(2) would say the same.
  struct stat st {};
  if (::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return util::Wrapf(OSError("open", full, EISDIR), "failed to write file {}: {}", full);
  // mkstemp creates the file owner-only, so the secret is never readable by
  // others, and it is new: nothing planted at the destination is opened.
  std::string temp = CleanJoin({path, "." + name + ".tmp-XXXXXX"});
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return util::Wrapf(OSError("open", full, errno), "failed to write file {}: {}", full);
  pending.files_.push_back({temp, full});
  int err = writeAll(pending.write_, fd, *contents);
  const char* op = "write";
  if (err == 0 && ::fsync(fd) != 0) {
    err = errno;
    op = "sync";
  }
  if (::close(fd) != 0 && err == 0) {
    err = errno;
    op = "close";
  }
  if (err != 0) return util::Wrapf(OSError(op, full, err), "failed to write file {}: {}", full);
  return util::Ok();
}

util::Status outputFile::marshalWrite() const {
  pendingFiles pending;
  TARVEX_RETURN_IF_ERROR(stage(pending));
  return pending.commit(nullptr);
}

}  // namespace tarvex::cmd::sso

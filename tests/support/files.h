#pragma once

// Files for tests: a fresh temporary directory per test, and the files
// shipped in the source tree (examples/, testdata/).

#include <string>

namespace tarvex::testing {

// A fresh directory under the system's temporary directory, removed with
// everything below it (even what a test made unreadable) when the object
// goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name below the directory; nothing is created.
  std::string Path(const std::string& name) const;
  // Writes a file below the directory, making its parents, and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The path of a file of the source tree, relative to its root
// ("examples/cluster_config.json"): below TARVEX_TEST_SOURCE_DIR, which ctest
// sets, or else the tree this build came from.
std::string SourcePath(const std::string& relative);
// Its content; a file that cannot be read fails the test.
std::string ReadSourceFile(const std::string& relative);

}  // namespace tarvex::testing

// A kubeconfig file, through the loader that --kubeconfig and KUBECONFIG use.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/driver.h"
#include "kube/kubeconfig.h"

namespace tarvex::fuzz {

std::vector<std::string> Dictionary() {
  return {"clusters:\n",       "- name: c\n",
          "  cluster:\n",      "    server: https://127.0.0.1:6443\n",
          "users:\n",          "  user:\n",
          "    token: ",       "contexts:\n",
          "current-context: ", "certificate-authority: ",
          "exec:\n",           "insecure-skip-tls-verify: ",
          "as-groups: ["};
}

void FuzzOne(std::string_view input) {
  // The loader reads files only; one file per process, rewritten each time.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("tarvex-fuzz-kubeconfig-" + std::to_string(::getpid())))
          .string();
  static const struct Remover {
    ~Remover() { std::filesystem::remove(path); }
  } remover;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  (void)kube::LoadKubeConfigFile(path);
}

}  // namespace tarvex::fuzz

// tarvex-kubeserver: the test API server on its own, for trying the tool by
// hand. Seeds objects from a JSON file, writes a kubeconfig, prints the URL
// and serves until it is killed.

#include <signal.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "kubeserver/kube_server.h"

namespace {

void Usage() {
  std::cerr << "usage: tarvex-kubeserver --kubeconfig PATH [--seed FILE] [--port N] [--controllers]\n"
               "  --kubeconfig PATH  where to write a kubeconfig for the admin user\n"
               "  --seed FILE        JSON: a List of objects or an array of objects\n"
               "  --port N           port to listen on (default: a free one)\n"
               "  --controllers      pods become Running and Deployments make pods\n";
}

}  // namespace

int main(int argc, char** argv) {
  using tarvex::kubeserver::KubeServer;
  std::string kubeconfig;
  std::string seed;
  int port = 0;
  bool controllers = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--kubeconfig") {
      kubeconfig = next();
    } else if (a == "--seed") {
      seed = next();
    } else if (a == "--port") {
      port = std::atoi(next().c_str());
    } else if (a == "--controllers") {
      controllers = true;
    } else {
      Usage();
      return 2;
    }
  }
  if (kubeconfig.empty()) {
    Usage();
    return 2;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  tarvex::kubeserver::ServerOptions options;
  options.port = static_cast<uint16_t>(port);
  KubeServer server(options);
  if (auto st = server.Start(); !st.ok()) {
    std::cerr << "tarvex-kubeserver: " << st.error().Message() << "\n";
    return 1;
  }
  if (controllers) {
    server.AddController(tarvex::kubeserver::PodsBecomeRunning(std::chrono::milliseconds(500)));
    server.AddController(tarvex::kubeserver::DeploymentsCreatePods(std::chrono::milliseconds(200)));
  }
  if (!seed.empty()) {
    std::ifstream in(seed);
    if (!in) {
      std::cerr << "tarvex-kubeserver: cannot read seed file " << seed << "\n";
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    boost::system::error_code ec;
    auto value = boost::json::parse(ss.str(), ec);
    if (ec) {
      std::cerr << "tarvex-kubeserver: cannot parse seed file " << seed << ": " << ec.message() << "\n";
      return 1;
    }
    if (auto st = server.Seed(value); !st.ok()) {
      std::cerr << "tarvex-kubeserver: " << st.error().Message() << "\n";
      return 1;
    }
  }
  if (auto st = server.WriteKubeconfig(kubeconfig); !st.ok()) {
    std::cerr << "tarvex-kubeserver: " << st.error().Message() << "\n";
    return 1;
  }
  std::cout << server.Url() << std::endl;
  int sig = 0;
  sigwait(&set, &sig);
  server.Stop();
  return 0;
}

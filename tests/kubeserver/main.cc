// tarvex-kubeserver: the test API server on its own, for trying the tool by
// hand. Seeds objects from a JSON file, answers exec calls from a script,
// writes a kubeconfig, prints the URL and serves until it is killed.

#include <signal.h>

#include <boost/json/parse.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "kubeserver/argocd.h"
#include "kubeserver/exec_script.h"
#include "kubeserver/gatekeeper.h"
#include "kubeserver/kube_server.h"
#include "kubeserver/velero.h"

namespace {

// Goes to stdout for --help and to stderr after a usage error.
constexpr const char* kUsage =
    "Usage: tarvex-kubeserver --kubeconfig PATH [--seed FILE] [--exec FILE] [--port N] [--controllers]\n"
    "                         [--request-log FILE]\n"
    "\n"
    "Serves a stand-in Kubernetes API server on 127.0.0.1 until SIGINT or SIGTERM, and prints its URL.\n"
    "\n"
    "  --kubeconfig PATH  where to write a kubeconfig for the admin user (required); it appears,\n"
    "                     whole, once the server answers\n"
    "  --seed FILE        JSON: a List of objects or an array of objects to start with\n"
    "  --exec FILE        JSON: an array of scripted exec replies, each\n"
    "                     {\"namespace\", \"pod\", \"command\": [prefix...], \"stdout\", \"stderr\", "
    "\"exitCode\"};\n"
    "                     an exec that no rule matches exits 126\n"
    "  --port N           port to listen on (default: a free one)\n"
    "  --controllers      pods become Running and Deployments make pods; Velero's part is played:\n"
    "                     backups and restores finish, schedules are enabled, delete requests\n"
    "                     delete backups, restore logs are served; and Gatekeeper's: constraint\n"
    "                     templates are served and their constraints enforced as required labels\n"
    "  --request-log FILE on exit, write every request served, one \"METHOD target status\" a line\n"
    "  -h, --help         print this help\n"
    "\n"
    "Example (a healthy cluster, from the repository's root):\n"
    "  rm -f /tmp/tarvex-kc\n"
    "  tarvex-kubeserver --kubeconfig /tmp/tarvex-kc --seed examples/cluster-healthy.json \\\n"
    "      --exec examples/exec-healthy.json &\n"
    "  until [ -e /tmp/tarvex-kc ]; do kill -0 $! || break; sleep 0.1; done\n"
    "  tarvexctl health check --kubeconfig /tmp/tarvex-kc\n";

// For failures after the command line was accepted, such as a bad input file or a server that does
// not start; exit status 1 keeps them apart from UsageError's 2.
int Fail(const std::string& message) {
  std::cerr << "tarvex-kubeserver: " << message << "\n";
  return 1;
}

int UsageError(const std::string& message) {
  std::cerr << "tarvex-kubeserver: " << message << "\n" << kUsage;
  return 2;
}

// Reads the whole file into memory and parses it without throwing. The what argument is the word,
// "seed" or "exec", that tells the user which input failed.
tarvex::util::Result<boost::json::value> ReadJSON(const std::string& what, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return tarvex::util::Errorf("cannot read {} file {}: {}", what, path, std::strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  // Passing an error code selects the parse overload that reports bad JSON through ec, so it can
  // become a one-line message.
  boost::system::error_code ec;
  auto value = boost::json::parse(ss.str(), ec);
  if (ec) return tarvex::util::Errorf("cannot parse {} file {}: {}", what, path, ec.message());
  return value;
}

}  // namespace

// Runs in a fixed order: flags, input files, signal mask, server, resource kinds and controllers,
// seed objects, exec handlers, and last the kubeconfig and URL. Then it waits for a signal, stops
// the server and writes the request log if one was asked for.
int main(int argc, char** argv) {
  using tarvex::kubeserver::KubeServer;
  std::string kubeconfig;
  std::string seed;
  std::string exec;
  std::string request_log;
  int port = 0;
  bool controllers = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the flag's value and moves i onto it, so the loop's own step
    // passes it: with "--port 8080" at 1 and 2, i becomes 2 here and 3 next. Returns false when
    // the flag is the last argument.
    auto value = [&](std::string* target) {
      if (i + 1 >= argc) return false;
      *target = argv[++i];
      return true;
    };
    std::string port_text;
    if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--kubeconfig") {
      if (!value(&kubeconfig)) return UsageError("flag needs an argument: --kubeconfig");
    } else if (a == "--seed") {
      if (!value(&seed)) return UsageError("flag needs an argument: --seed");
    } else if (a == "--exec") {
      if (!value(&exec)) return UsageError("flag needs an argument: --exec");
    } else if (a == "--port") {
      if (!value(&port_text)) return UsageError("flag needs an argument: --port");
      // from_chars stops at the first character that is not part of the number, so the end has to
      // be compared as well: "80x" yields 80 with end at the "x" and is refused. Empty text and
      // numbers too large for an int set ec.
      auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
      if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535)
        return UsageError("invalid port \"" + port_text + "\": want a number from 0 to 65535");
    } else if (a == "--request-log") {
      if (!value(&request_log)) return UsageError("flag needs an argument: --request-log");
    } else if (a == "--controllers") {
      controllers = true;
    } else {
      return UsageError("unknown flag: " + a);
    }
  }
  if (kubeconfig.empty()) return UsageError("required flag \"kubeconfig\" not set");

  // Read every input before the server starts, so a bad file is one line and nothing more.
  boost::json::value seed_doc;
  if (!seed.empty()) {
    auto doc = ReadJSON("seed", seed);
    if (!doc.ok()) return Fail(doc.error().Message());
    seed_doc = std::move(*doc);
  }
  std::vector<tarvex::kubeserver::ExecRule> rules;
  if (!exec.empty()) {
    auto doc = ReadJSON("exec", exec);
    if (!doc.ok()) return Fail(doc.error().Message());
    auto parsed = tarvex::kubeserver::ParseExecRules(*doc);
    // ParseExecRules gets the parsed document and not the path, so the file is named here.
    if (!parsed.ok()) return Fail("exec file " + exec + ": " + parsed.error().Message());
    rules = std::move(*parsed);
  }

  // Both signals are blocked before the server starts because new threads inherit the mask of the
  // thread that creates them. A signal that arrives during start-up stays pending until sigwait
  // takes it, instead of ending the process by its default action.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  tarvex::kubeserver::ServerOptions options;
  // The flag check has limited port to 0 to 65535, so the cast loses nothing; 0, the default, asks
  // for a free port.
  options.port = static_cast<uint16_t>(port);
  KubeServer server(options);
  if (auto st = server.Start(); !st.ok()) return Fail(st.error().Message());
  // The suite's applications are Argo CD Applications and its backups
  // Velero's resources; seed files may hold both.
  server.RegisterResource(tarvex::kubeserver::ArgoCDApplication());
  tarvex::kubeserver::RegisterVeleroKinds(server);
  // Declared outside the if so that it lives until main returns, and after server so that it is
  // destroyed before the server it was built with.
  std::unique_ptr<tarvex::kubeserver::Velero> velero;
  if (controllers) {
    server.AddController(tarvex::kubeserver::PodsBecomeRunning(std::chrono::milliseconds(500)));
    server.AddController(tarvex::kubeserver::DeploymentsCreatePods(std::chrono::milliseconds(200)));
    tarvex::kubeserver::Velero::Options vo;
    vo.step = std::chrono::milliseconds(300);
    vo.write_restore_logs = true;
    velero = std::make_unique<tarvex::kubeserver::Velero>(server, vo);
    tarvex::kubeserver::PlayGatekeeper(server);
    if (auto st = velero->Start(); !st.ok())
      return Fail("cannot start Velero's log server: " + st.error().Message());
  }
  // Seeding comes after the kinds are registered, as the objects may be of those kinds. Without
  // --seed the document is null and is not passed on.
  if (!seed.empty()) {
    if (auto st = server.Seed(seed_doc); !st.ok())
      return Fail("seed file " + seed + ": " + st.error().Message());
  }
  for (auto& rule : rules) {
    // The handler captures its own copy of the reply, so it does not depend on the rules vector or
    // on the loop variable.
    auto result = rule.result;
    server.AddExecHandler(rule.match, [result](const tarvex::kubeserver::ExecRequest&) { return result; });
  }
  // Written once the seed objects and exec handlers are in place, because scripts wait for this
  // file to appear, as the example in the usage text does.
  if (auto st = server.WriteKubeconfig(kubeconfig); !st.ok()) return Fail(st.error().Message());
  // endl flushes, so a reader on a pipe gets the URL before the process blocks in sigwait.
  std::cout << server.Url() << std::endl;
  int sig = 0;
  sigwait(&set, &sig);
  // The server is stopped before its requests are read, so the log is written after serving has
  // ended.
  server.Stop();
  if (!request_log.empty()) {
    std::ofstream log(request_log, std::ios::trunc);
    for (const auto& r : server.Requests()) log << r.method << " " << r.target << " " << r.status << "\n";
    // A stream that could not be opened ignores the writes and stays failed, so this one check
    // also reports a bad path.
    if (!log) return Fail("cannot write request log " + request_log);
  }
  return 0;
}

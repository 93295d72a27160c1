#include "cmd/sso/generate_rbac.h"

#include "cmd/sso/write_example.h"

namespace tarvex::cmd::sso {

const std::string_view kExampleRBACPolicy =
    "p, role:org-admin, applications, *, */*, allow\n"
    "p, role:org-admin, clusters, get, *, allow\n"
    "p, role:org-admin, repositories, get, *, allow\n"
    "p, role:org-admin, repositories, create, *, allow\n"
    "p, role:org-admin, repositories, update, *, allow\n"
    "p, role:org-admin, repositories, delete, *, allow\n"
    "p, role:org-admin, logs, get, *, allow\n"
    "p, role:org-admin, exec, create, */*, allow\n"
    "\n"
    "p, role:readonly, applications, get, */*, allow\n"
    "p, role:readonly, certificates, get, *, allow\n"
    "p, role:readonly, clusters, get, *, allow\n"
    "p, role:readonly, repositories, get, *, allow\n"
    "p, role:readonly, projects, get, *, allow\n"
    "p, role:readonly, accounts, get, *, allow\n"
    "p, role:readonly, gpgkeys, get, *, allow\n"
    "p, role:readonly, logs, get, */*, allow\n"
    "\n"
    "p, role:developer, certificates, get, *, allow\n"
    "p, role:developer, clusters, get, *, allow\n"
    "p, role:developer, repositories, get, *, allow\n"
    "p, role:developer, projects, get, *, allow\n"
    "p, role:developer, accounts, get, *, allow\n"
    "p, role:developer, gpgkeys, get, *, allow\n"
    "p, role:developer, logs, get, */*, allow\n"
    "p, role:developer, applications, create, */*, allow\n"
    "p, role:developer, applications, update, */*, allow\n"
    "p, role:developer, applications, delete, */*, allow\n"
    "p, role:developer, applications, sync, */*, allow\n"
    "p, role:developer, applications, override, */*, allow\n"
    "p, role:developer, applications, action/*, */*, allow\n"
    "\n"
    "g, admins, role:org-admin\n"
    "g, developers, role:developer\n"
    "g, readonly, role:readonly\n";

namespace {

constexpr char kGenerateRBACShort[] = "generate a sample rbac configuration file for ArgoCD.";
constexpr char kGenerateRBACLong[] = R"(
Use this command to generate a sample rbac configuration file for ArgoCD.
See https://argo-cd.readthedocs.io/en/stable/operator-manual/rbac/
)";

constexpr char kGenerateRBACExample[] = R"(
Generate a sample rbac configuration file for ArgoCD:

  tarvexctl sso generate-rbac
)";

}  // namespace

util::Status genRBACOptions::Run() const { return writeExample(streams.Out, kExampleRBACPolicy); }

std::unique_ptr<cli::Command> NewGenRBACCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                GlobalOptions&) {
  auto o = std::make_shared<genRBACOptions>(genRBACOptions{.streams = streams, .factory = f});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "generate-rbac";
  cmd->short_desc = kGenerateRBACShort;
  cmd->long_desc = kGenerateRBACLong;
  cmd->example = kGenerateRBACExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  cmd->run = [o](cli::Command&, const cli::Args&) { return o->Run(); };
  return cmd;
}

}  // namespace tarvex::cmd::sso

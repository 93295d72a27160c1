#include "cmd/sso/generate_overlays.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "cmd/sso/connector_file.h"
#include "cmd/sso/os_error.h"
#include "cmd/sso/url_flag.h"
#include "log/logger.h"
#include "util/clean_path.h"
#include "util/read_file.h"

namespace tarvex::cmd::sso {
namespace {

constexpr char kGenerateOverlaysShort[] = "Generate Kustomize overlays for the Plinthor's SSO deployment";
constexpr char kGenerateOverlaysExample[] = R"(
Generate the overlays for a HA deployment of both ArgoCD and Dex, loading RBAC from a file

  tarvexctl sso generate-overlays --argocd-base ha --dex-base ha --argocd-url https://argocd.example.com:443 --dex-url https://dex.example.com:5556 --rbac-file test-policies.csv --connector-file connector.yaml --kustomize-root ./overlays
)";

}  // namespace

dexConfig overlaysOptions::dexConfig(const std::string& secret, const dex::Connector& connector) const {
  dex::Config c;
  c.Issuer = dexURL;
  c.Storage.Type = "kubernetes";
  c.Storage.Config = dex::KubernetesConfig{true, ""};
  if (dexUseHTTPS) {
    c.Web.HTTPS = "0.0.0.0:5556";
    c.Web.TLSCert = "/etc/dex/tls/tls.crt";
    c.Web.TLSKey = "/etc/dex/tls/tls.key";
  } else {
    c.Web.HTTP = "0.0.0.0:8080";
  }
  c.OAuth2.SkipApprovalScreen = true;
  c.StaticConnectors.push_back(connector);
  dex::StaticClient client;
  client.ID = "argocd";
  client.Secret = secret;
  client.RedirectURIs = {fmt::format("{}/auth/callback", argocdURL)};
  client.Name = "ArgoCD";
  c.StaticClients.push_back(std::move(client));
  return sso::dexConfig(std::move(c));
}

util::Status overlaysOptions::Validate() const {
  TARVEX_RETURN_IF_ERROR(CheckURLFlag("dex-url", dexURL));
  return CheckURLFlag("argocd-url", argocdURL);
}

util::Status overlaysOptions::Run() const {
  log::Debug(fmt::format("processing connector file {}", connectorFile));
  auto connector = connectorFromFile(connectorFile);
  if (!connector.ok()) return util::Wrapf(connector.error(), "failed to create connector: {}");
  log::Debug(fmt::format("successfully loaded connector {} of type {}", connector->Name, connector->Type));

  std::string policy;
  if (!argocdRBAC.empty()) {
    log::Debug(fmt::format("processing rbac file {}", argocdRBAC));
    struct stat st {};
    if (::stat(argocdRBAC.c_str(), &st) != 0) return OSError("stat", argocdRBAC, errno);
    auto contents = util::ReadFile(argocdRBAC);
    if (!contents.ok())
      return util::Wrapf(contents.error(), "failed to read the RBAC file {}: {}", argocdRBAC);
    policy = std::move(*contents);
    log::Debug(fmt::format("successfully loaded RBAC file {}", argocdRBAC));
  }

  log::Debug("generating client secret for ArgoCD");
  auto secret = newRandSecret(*random);
  if (!secret.ok())
    return util::Wrapf(secret.error(), "failed to generate a random client secret for ArgoCD: {}");
  log::Debug("successfully generated client secret for ArgoCD");

  const std::string dexOverlay = util::CleanJoin({kustomizeRoot, "dex", dexBase + "-sso"});
  const std::string argocdOverlay = util::CleanJoin({kustomizeRoot, "argocd", argocdBase + "-sso"});

  Kustomization dexKustomization;
  dexKustomization.Namespace = "dex";
  dexKustomization.Resources = {"../" + dexBase};
  dexKustomization.ConfigMapGenerator = {{"dex", "create", {"config/config.yaml"}}};

  OIDCConfig oidc;
  oidc.Name = "Dex";
  oidc.Issuer = dexURL;
  oidc.ClientID = "argocd";
  oidc.ClientSecret = *secret;
  oidc.RequestedIDTokenClaims["groups"] = OIDCClaim{true, "", {}};

  Kustomization argocdKustomization;
  argocdKustomization.Namespace = "argocd";
  argocdKustomization.Resources = {"../" + argocdBase};
  argocdKustomization.ConfigMapGenerator = {{"argocd-cm", "merge", {"config/oidc.config"}}};
  if (!argocdRBAC.empty()) {
    argocdKustomization.ConfigMapGenerator.push_back({"argocd-rbac-cm", "merge", {"config/policy.csv"}});
  }

  const std::vector<outputFile> files = {
      {std::make_shared<sso::dexConfig>(dexConfig(*secret, *connector)), "config.yaml",
       util::CleanJoin({dexOverlay, "config"})},
      {std::make_shared<kustomization>(std::move(dexKustomization)), "kustomization.yaml", dexOverlay},
      {std::make_shared<argocdOIDC>(std::move(oidc)), "oidc.config",
       util::CleanJoin({argocdOverlay, "config"})},
      {std::make_shared<sso::argocdRBAC>(std::move(policy)), "policy.csv",
       util::CleanJoin({argocdOverlay, "config"})},
      {std::make_shared<kustomization>(std::move(argocdKustomization)), "kustomization.yaml", argocdOverlay},
  };
  // Every file is complete before any is replaced: on a failure, the
  // overlays keep their earlier contents as one consistent set.
  pendingFiles pending;
  for (const auto& file : files) {
    log::Debug(fmt::format("creating file {} at {}", file.name, file.path));
    auto status = file.stage(pending);
    if (!status.ok()) {
      return util::Wrapf(status.error(), "failed to create file {}: {}",
                         util::CleanJoin({file.path, file.name}));
    }
  }
  std::string failed;
  auto status = pending.commit(&failed);
  if (!status.ok()) return util::Wrapf(status.error(), "failed to create file {}: {}", failed);
  log::Debug("successfully written all output files");
  return util::Ok();
}

std::unique_ptr<cli::Command> NewGenOverlaysCommand(const cmd::IOStreams& streams, factory::Factory& f,
                                                    GlobalOptions&, std::shared_ptr<RandomSource> random) {
  auto o = std::make_shared<overlaysOptions>(overlaysOptions{
      .streams = streams, .factory = f, .random = random ? std::move(random) : NewOSRandomSource()});
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "generate-overlays";
  cmd->short_desc = kGenerateOverlaysShort;
  cmd->example = kGenerateOverlaysExample;
  cmd->args = cli::NoArgs();
  cmd->silence_usage = true;
  auto& flags = cmd->Flags();
  flags.String(&o->argocdBase, "argocd-base", "", "ArgoCD kustomize base directory to use");
  flags.String(&o->connectorFile, "connector-file", "", "Path to the Dex Connector's configuration file");
  flags.String(&o->dexBase, "dex-base", "", "Dex base kustomization to use");
  flags.String(&o->kustomizeRoot, "kustomize-root", "", "Kustomize root directory");
  flags.String(&o->dexURL, "dex-url", "", "The externally accessible URL for Dex");
  flags.String(&o->argocdURL, "argocd-url", "",
               "The externally accessible URL for ArgoCD (must include port if not standard for protocol)");
  flags.String(
      &o->argocdRBAC, "rbac-file", "",
      "Optional file to load the RBAC config for ArgoCD from (Overwrites policy.csv in the argocd-rbac-cm "
      "ConfigMap)");
  flags.Bool(&o->dexUseHTTPS, "dex-use-https", "", "Optionally use https for Dex");
  for (const char* name :
       {"argocd-base", "connector-file", "dex-base", "kustomize-root", "dex-url", "argocd-url"}) {
    flags.MarkRequired(name);
  }
  cmd->run = [o](cli::Command&, const cli::Args&) -> util::Status {
    TARVEX_RETURN_IF_ERROR(o->Validate());
    return o->Run();
  };
  return cmd;
}

}  // namespace tarvex::cmd::sso

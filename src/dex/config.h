#pragma once

// The part of Dex's server configuration that single sign-on set-up writes:
// issuer, storage, web listener, OAuth2 options, connectors and static
// OAuth2 clients, under Dex's own keys.

#include <optional>
#include <string>
#include <vector>

#include "dex/connector.h"
#include "encoding/node.h"
#include "util/error_list.h"

namespace tarvex::dex {

struct KubernetesConfig {
  bool InCluster = false;
  std::string KubeConfigFile;
};

struct Storage {
  std::string Type;  // Dex storage type, such as "kubernetes"
  std::optional<KubernetesConfig> Config;
};

// Listen addresses and TLS files; each key is written only when set.
struct Web {
  std::string HTTP;
  std::string HTTPS;
  std::string TLSCert;
  std::string TLSKey;
};

struct OAuth2 {
  bool SkipApprovalScreen = false;
};

// Dex's static OAuth2 client record. Empty lists are written as null.
struct StaticClient {
  std::string ID;
  std::string IDEnv;
  std::string Secret;
  std::string SecretEnv;
  std::vector<std::string> RedirectURIs;
  std::vector<std::string> TrustedPeers;
  bool Public = false;
  std::string Name;
  std::string LogoURL;
};

struct Config {
  std::string Issuer;
  dex::Storage Storage;
  dex::Web Web;
  dex::OAuth2 OAuth2;
  // Written as null when empty.
  std::vector<Connector> StaticConnectors;
  std::vector<StaticClient> StaticClients;

  // The mistakes that would stop Dex from starting, in a fixed order: no
  // issuer, no storage configuration, HTTPS without certificate, HTTPS
  // without private key. Empty when the configuration is usable.
  util::ErrorList Validate() const;
};

encoding::Node ToNode(const KubernetesConfig& c);
encoding::Node ToNode(const Storage& s);
encoding::Node ToNode(const Web& w);
encoding::Node ToNode(const OAuth2& o);
encoding::Node ToNode(const StaticClient& c);
// "issuer", "storage", "web", "oauth2", "connectors", "staticClients".
encoding::Node ToNode(const Config& c);

}  // namespace tarvex::dex

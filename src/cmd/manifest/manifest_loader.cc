#include "cmd/manifest/manifest_loader.h"

#include <ostream>

#include "apis/manifest_encoding.h"
#include "cmd/util/write_output.h"
#include "config/product_names.h"
#include "encoding/yaml_writer.h"
#include "log/logger.h"

namespace tarvex::cmd::manifest {

manifestLoaderOptions newManifestLoaderOptions() {
  manifestLoaderOptions o;
  o.loader = std::make_shared<config::FileConfig>();
  o.validatorsGetter = [] { return extensions::GetValidators(); };
  o.rawValidatorsGetter = [] { return extensions::GetRawValidators(); };
  o.creatorGetter = [](const std::string& name) { return extensions::GetCreator(name); };
  return o;
}

std::vector<std::string> allowedDependencyNames() {
  std::vector<std::string> names = config::ProductNames();
  for (const auto& n : deps::InfrastructureApplications()) names.push_back(n);
  for (const auto& n : deps::ProviderRoles()) names.push_back(n);
  return names;
}

loadedManifest manifestLoaderOptions::loadManifest(const std::string& path) {
  loadedManifest result;
  std::vector<config::GetterOption> options = {config::WithConfigFile(path)};
  if (warnings != nullptr) options.push_back(config::WithWarnings(*warnings));
  auto raw = loader->GetConfig(options);
  if (!raw.ok()) {
    result.errors.push_back(util::Wrapf(raw.error(), "cannot load config from path {}: {}", path));
    return result;
  }
  // Each validator gets its own copy, so that none can change what the next
  // one sees.
  for (const auto& validator : rawValidatorsGetter()) {
    config::RawConfig copy = raw->DeepCopy();
    for (auto& e : validator->ValidateRawConfig(copy)) result.errors.push_back(std::move(e));
  }
  if (!result.errors.empty()) return result;
  result.manifest = apis::FromRawConfig(*raw);
  result.raw = std::move(*raw);
  return result;
}

validatedManifest manifestLoaderOptions::loadAndValidateManifest(const std::string& path) {
  validatedManifest result;
  loadedManifest loaded = loadManifest(path);
  if (!loaded.errors.empty()) {
    result.errors = std::move(loaded.errors);
    return result;
  }
  apis::Manifest& m = *loaded.manifest;
  for (const auto& name : m.GetProductList()) {
    auto creator = creatorGetter(name);
    if (!creator) continue;
    auto product = m.GetProduct(name);
    if (!product.ok()) {
      result.errors.push_back(
          util::Wrapf(product.error(), "cannot merge raw config for product {}: {}", name));
      continue;
    }
    if (*product == nullptr) continue;
    config::RawConfig copy = loaded.raw->DeepCopy();
    auto status = creator->MergeRawConfig(copy, **product);
    if (!status.ok()) {
      result.errors.push_back(
          util::Wrapf(status.error(), "cannot merge raw config for product {}: {}", name));
    }
  }
  if (!result.errors.empty()) return result;

  auto [graph, errors] = validateManifest(m);
  if (!errors.empty()) {
    result.errors = std::move(errors);
    return result;
  }
  result.manifest = std::move(m);
  result.graph = std::move(graph);
  return result;
}

std::pair<std::optional<deps::DependencyGraph>, util::ErrorList> manifestLoaderOptions::validateManifest(
    const apis::Manifest& manifest) {
  if (!depsLoader) {
    log::Debug("applying dynamic dependencies validator");
    depsLoader = std::make_shared<deps::DynamicDependencyGraph>(manifest);
  } else {
    log::Debug("applying file dependencies validator");
  }
  auto graph = depsLoader->GetDependencyGraph(
      {deps::WithUniqueApplicationNames(), deps::WithValidatedDependencies(allowedDependencyNames())});
  if (!graph.ok()) return {std::nullopt, {util::Wrapf(graph.error(), "cannot load dependency graph: {}")}};

  util::ErrorList errors = graph->Validate(manifest);
  if (validatorsGetter) {
    for (const auto& validator : validatorsGetter()) {
      for (auto& e : validator->Validate(manifest)) errors.push_back(std::move(e));
    }
  }
  if (!errors.empty()) return {std::nullopt, std::move(errors)};
  return {std::move(*graph), {}};
}

util::ErrorList manifestLoaderOptions::validateUpdate(const apis::Manifest& desired,
                                                      const apis::Manifest& live) {
  util::ErrorList errors;
  if (!updaterGetter) return errors;
  for (const auto& name : config::ProductNames()) {
    auto d = desired.GetProduct(name);
    auto l = live.GetProduct(name);
    if (!d.ok() || !l.ok() || *d == nullptr || *l == nullptr) continue;
    auto updater = updaterGetter(name);
    if (!updater) continue;
    for (auto& e : updater->ValidateUpdate(**d, **l)) errors.push_back(std::move(e));
  }
  return errors;
}

util::Status encodeYAMLManifest(const apis::Manifest* manifest, std::ostream& out) {
  if (manifest == nullptr) return util::Ok();
  // Every level two blanks deeper, the items of a list under their key too.
  util::Status written =
      WriteOutput(out, encoding::ToYAML(apis::ManifestToYAMLNode(*manifest), {.indent_sequences = true}));
  if (!written.ok()) return util::Wrapf(written.error(), "unable to write YAML output: {}");
  return util::Ok();
}

}  // namespace tarvex::cmd::manifest

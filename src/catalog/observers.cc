#include "catalog/observers.h"

#include <fmt/format.h>

#include "apis/products.h"
#include "catalog/creation.h"
#include "catalog/observation.h"
#include "config/product_names.h"
#include "log/logger.h"
#include "secrets/product_secrets.h"
#include "util/base64.h"

namespace tarvex::catalog {
namespace {

namespace schemas = argo::schemas;
using argo::ApplicationResource;
using kube::TypedClient;

// An observer over one record type: Observe checks the application and the
// record and hands both to fill.
template <class Record>
class ProductObserver : public extensions::Observer {
 public:
  util::Status Observe(const ApplicationResource* app, const TypedClient& kube,
                       apis::Product& product) const final {
    if (app == nullptr) return util::Ok();
    TARVEX_ASSIGN_OR_RETURN(auto record, ObservedRecord<Record>(product, name()));
    return fill(*app, kube, *record);
  }

 protected:
  virtual std::string_view name() const = 0;
  virtual util::Status fill(const ApplicationResource& app, const TypedClient& kube, Record& r) const = 0;
};

std::string quotedValues(std::string_view product) {
  return fmt::format("observed {} values", Quoted(product));
}
std::string quotedProduct(std::string_view product) {
  return fmt::format("observed {} product", Quoted(product));
}

bool isS3OrAzure(const std::string& type) { return type == "s3" || type == "azure"; }

class CogCenterObserver : public ProductObserver<apis::CogCenter> {
  std::string_view name() const override { return config::kCogCenter; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::CogCenter& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values, ObservedValues<schemas::CogCenterValues>(app, config::kCogCenter));
    LogObservedValues<schemas::CogCenterValues>("observed cogcenter values", "cogcenterValues", app);
    const auto& g = values.Global;
    if (!g.TandrelURL.empty() || !g.IdentityServerURL.empty()) {
      apis::ExternalConfiguration ext;
      ext.TandrelURL = g.TandrelURL;
      ext.IdentityServerURL = g.IdentityServerURL;
      if (auto key = util::Base64Decode(g.MeteringAPIKey); key.ok()) {
        ext.MeteringAPIKey = std::move(*key);
      } else {
        log::Info("cannot decode metering api key");
      }
      ext.PellCenterURLs = g.PellCenter.AllowedOrigins;
      r.ExternalConfiguration = std::move(ext);
    }
    TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kCogCenter, r.ExternalObjectStorage));
    TARVEX_RETURN_IF_ERROR(ObserveSQL(kube, config::kCogCenter, r.SQLConnectionString));
    LogObservedProduct(fmt::format("observed {} product", config::kCogCenter), r);
    return util::Ok();
  }
};

class FsDrovlingsObserver : public ProductObserver<apis::FsDrovlings> {
  std::string_view name() const override { return config::kFsDrovlings; }
  util::Status fill(const ApplicationResource& app, const TypedClient&, apis::FsDrovlings& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values,
                            ObservedValues<schemas::FsDrovlingsValues>(app, Quoted(config::kFsDrovlings)));
    LogObservedValues<schemas::FsDrovlingsValues>(quotedValues(config::kFsDrovlings), "fsdrovlings", app);
    r.SQLConnectionString = values.Secrets.ConnectionString;
    LogObservedProduct(quotedProduct(config::kFsDrovlings), r);
    return util::Ok();
  }
};

class FerroHubObserver : public ProductObserver<apis::FerroHub> {
  std::string_view name() const override { return config::kFerroHub; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::FerroHub& r) const override {
    TARVEX_RETURN_IF_ERROR(ObservedValues<schemas::FerroHubValues>(app, config::kFerroHub));
    LogObservedValues<schemas::FerroHubValues>(quotedValues(config::kFerroHub), "ferro_hub", app);
    TARVEX_RETURN_IF_ERROR(ObserveSQL(kube, config::kFerroHub, r.SQLConnectionString));
    LogObservedProduct(quotedProduct(config::kFerroHub), r);
    return util::Ok();
  }
};

class FerroOpsObserver : public ProductObserver<apis::FerroOps> {
  std::string_view name() const override { return config::kFerroOps; }
  util::Status fill(const ApplicationResource& app, const TypedClient&, apis::FerroOps& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values,
                            ObservedValues<schemas::FerroOpsValues>(app, Quoted(config::kFerroOps)));
    LogObservedValues<schemas::FerroOpsValues>(quotedValues(config::kFerroOps), "ferro_ops", app);
    TARVEX_ASSIGN_OR_RETURN(auto sql,
                            DecodeB64ConnectionString(values.DatabaseConnectionString, config::kFerroOps));
    r.SQLConnectionString = std::move(sql);
    LogObservedProduct(quotedProduct(config::kFerroOps), r);
    return util::Ok();
  }
};

class QuinsObserver : public ProductObserver<apis::Quins> {
  std::string_view name() const override { return config::kQuins; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube, apis::Quins& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values, ObservedValues<schemas::BusinessQuinsValues>(app, config::kQuins));
    // Ceph is the in-cluster store, which needs no secret.
    if (values.ExternalStorageType != "ceph") {
      TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kQuins, r.ExternalObjectStorage));
    }
    if (log::Enabled(log::Level::Debug)) {
      log::Debug(fmt::format("observing {} application", config::kQuins), {{"quins", app.LogView()}});
    }
    return util::Ok();
  }
};

class TallyServiceObserver : public ProductObserver<apis::TallyService> {
  std::string_view name() const override { return config::kTallyService; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::TallyService& r) const override {
    TARVEX_RETURN_IF_ERROR(ObservedValues<schemas::TallyServiceValues>(app, Quoted(config::kTallyService)));
    LogObservedValues<schemas::TallyServiceValues>(quotedValues(config::kTallyService), "tallyServiceValues",
                                                   app);
    TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kTallyService, r.ExternalObjectStorage));
    TARVEX_RETURN_IF_ERROR(ObserveSQL(kube, config::kTallyService, r.SQLConnectionString));
    LogObservedProduct(quotedProduct(config::kTallyService), r);
    return util::Ok();
  }
};

class ScrivelLoreObserver : public ProductObserver<apis::ScrivelLore> {
  std::string_view name() const override { return config::kScrivelLore; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::ScrivelLore& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values,
                            ObservedValues<schemas::ScrivelLoreValues>(app, Quoted(config::kScrivelLore)));
    LogObservedValues<schemas::ScrivelLoreValues>(quotedValues(config::kScrivelLore), "slValues", app);
    if (values.CjkOcrChart.CjkOcr.Enabled) r.EnableCjkOcr = true;
    const auto& g = values.Global;
    r.DotNetSQLConnectionString = g.SQLConnectionString;
    r.OdbcSQLConnectionString =
        g.DatabaseConnectionString.empty() ? g.DatamanagerConnectionString : g.DatabaseConnectionString;
    if (g.ExternalStorageType != "ceph") {
      TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kScrivelLore, r.ExternalObjectStorage));
    }
    LogObservedProduct(quotedProduct(config::kScrivelLore), r);
    return util::Ok();
  }
};

class GlimmoraObserver : public ProductObserver<apis::Glimmora> {
  std::string_view name() const override { return config::kGlimmora; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::Glimmora& r) const override {
    TARVEX_RETURN_IF_ERROR(ObservedValues<schemas::GlimmoraValues>(app, Quoted(config::kGlimmora)));
    LogObservedValues<schemas::GlimmoraValues>(quotedValues(config::kGlimmora), "glimmoraValues", app);
    TARVEX_RETURN_IF_ERROR(ObserveSQL(kube, config::kGlimmora, r.SQLConnectionString));
    LogObservedProduct(quotedProduct(config::kGlimmora), r);
    return util::Ok();
  }
};

class TandrelObserver : public ProductObserver<apis::Tandrel> {
  std::string_view name() const override { return config::kTandrel; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::Tandrel& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values,
                            ObservedValues<schemas::TandrelValues>(app, Quoted(config::kTandrel)));
    LogObservedValues<schemas::TandrelValues>(quotedValues(config::kTandrel), "tandrelValues", app);
    r.EnableTestFerro = values.TestFerro.Enabled;
    r.EnableUpdateServer = values.UpdateServer.Enabled;
    if (values.Storage.IsExternal) {
      TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kTandrel, r.ExternalObjectStorage));
    }
    TARVEX_RETURN_IF_ERROR(ObserveSQL(kube, config::kTandrel, r.SQLConnectionString));
    LogObservedProduct(quotedProduct(config::kTandrel), r);
    return util::Ok();
  }
};

class PlatformObserver : public ProductObserver<apis::Platform> {
  std::string_view name() const override { return config::kPlatform; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::Platform& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values, ObservedValues<schemas::PlatformValues>(app, config::kPlatform));
    LogObservedValues<schemas::PlatformValues>("observed platform values", "platformValues", app);
    if (isS3OrAzure(values.OrganizationManagementService.ObjectStorageConfig.ExternalStorageType)) {
      TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kPlatform, r.ExternalObjectStorage));
    }
    auto strings = secrets::GetPlatformConnectionStrings(kube);
    if (!strings.ok()) {
      return util::Wrapf(strings.error(), "cannot get sql connection strings for {}: {}", config::kPlatform);
    }
    for (const std::string& sub_chart : apis::GetAllPlatformSubcharts()) {
      r.PlatformConnectionStrings.SetConnectionForSubChart(sub_chart, strings->ForSubChart(sub_chart));
    }
    LogObservedProduct(quotedProduct(config::kPlatform), r);
    return util::Ok();
  }
};

class TaskDelvingObserver : public ProductObserver<apis::TaskDelving> {
  std::string_view name() const override { return config::kTaskDelving; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::TaskDelving& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values,
                            ObservedValues<schemas::TaskDelvingValues>(app, Quoted(config::kTaskDelving)));
    LogObservedValues<schemas::TaskDelvingValues>(quotedValues(config::kTaskDelving), "taskDelvingValues",
                                                  app);
    if (values.Global.ExternalStorageEnabled) {
      TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kTaskDelving, r.ExternalObjectStorage));
    }
    TARVEX_ASSIGN_OR_RETURN(
        auto sql, DecodeB64ConnectionString(values.Global.DatabaseConnectionString, config::kTaskDelving));
    r.SQLConnectionString = std::move(sql);
    LogObservedProduct(quotedProduct(config::kTaskDelving), r);
    return util::Ok();
  }
};

class TestWardenObserver : public ProductObserver<apis::TestWarden> {
  std::string_view name() const override { return config::kTestWarden; }
  util::Status fill(const ApplicationResource& app, const TypedClient& kube,
                    apis::TestWarden& r) const override {
    TARVEX_ASSIGN_OR_RETURN(auto values,
                            ObservedValues<schemas::TestWardenValues>(app, Quoted(config::kTestWarden)));
    LogObservedValues<schemas::TestWardenValues>(quotedValues(config::kTestWarden), "test_warden", app);
    if (isS3OrAzure(values.ExternalStorageType)) {
      TARVEX_RETURN_IF_ERROR(ObserveStorage(kube, config::kTestWarden, r.ExternalObjectStorage));
    }
    TARVEX_ASSIGN_OR_RETURN(auto sql,
                            DecodeB64ConnectionString(values.SQLConnectionString, config::kTestWarden));
    r.SQLConnectionString = std::move(sql);
    LogObservedProduct(quotedProduct(config::kTestWarden), r);
    return util::Ok();
  }
};

}  // namespace

std::shared_ptr<const extensions::Observer> ObserverFor(std::string_view product) {
  if (product == config::kCogCenter) return std::make_shared<const CogCenterObserver>();
  if (product == config::kFsDrovlings) return std::make_shared<const FsDrovlingsObserver>();
  if (product == config::kFerroHub) return std::make_shared<const FerroHubObserver>();
  if (product == config::kFerroOps) return std::make_shared<const FerroOpsObserver>();
  if (product == config::kQuins) return std::make_shared<const QuinsObserver>();
  if (product == config::kTallyService) return std::make_shared<const TallyServiceObserver>();
  if (product == config::kScrivelLore) return std::make_shared<const ScrivelLoreObserver>();
  if (product == config::kGlimmora) return std::make_shared<const GlimmoraObserver>();
  if (product == config::kTandrel) return std::make_shared<const TandrelObserver>();
  if (product == config::kPlatform) return std::make_shared<const PlatformObserver>();
  if (product == config::kTaskDelving) return std::make_shared<const TaskDelvingObserver>();
  if (product == config::kTestWarden) return std::make_shared<const TestWardenObserver>();
  return nullptr;
}

}  // namespace tarvex::catalog

#include <atomic>
#include <boost/json/array.hpp>

#include "kubeserver/api_status.h"
#include "kubeserver/kube_server.h"

namespace tarvex::kubeserver {

namespace json = boost::json;

namespace {

int64_t IntOr(const json::object& o, const char* a, const char* b, int64_t fallback) {
  auto it = o.find(a);
  if (it == o.end() || !it->value().is_object()) return fallback;
  auto jt = it->value().get_object().find(b);
  if (jt == it->value().get_object().end() || !jt->value().is_int64()) return fallback;
  return jt->value().get_int64();
}

// The name of the Deployment that controls pod, or empty.
std::string OwningDeployment(const json::object& pod) {
  auto md = pod.find("metadata");
  if (md == pod.end() || !md->value().is_object()) return "";
  auto refs = md->value().get_object().find("ownerReferences");
  if (refs == md->value().get_object().end() || !refs->value().is_array()) return "";
  for (const auto& r : refs->value().get_array()) {
    if (r.is_object() && r.get_object().contains("kind") && r.get_object().at("kind") == "Deployment" &&
        r.get_object().contains("name") && r.get_object().at("name").is_string()) {
      return std::string(r.get_object().at("name").get_string());
    }
  }
  return "";
}

bool PodReady(const json::object& pod) {
  auto st = pod.find("status");
  return st != pod.end() && st->value().is_object() && st->value().get_object().contains("phase") &&
         st->value().get_object().at("phase") == "Running";
}

// Brings a Deployment's status in line with the pods it owns.
void SyncDeploymentStatus(KubeServer& server, const std::string& ns, const std::string& name) {
  auto pods = server.ListObjects("v1", "Pod", ns);
  if (!pods.ok()) return;
  int64_t total = 0;
  int64_t ready = 0;
  for (const auto& p : *pods) {
    if (OwningDeployment(p) != name) continue;
    ++total;
    if (PodReady(p)) ++ready;
  }
  (void)server.ModifyObject(
      "apps/v1", "Deployment", ns, name,
      [&](json::object& d, bool) {
        json::object status;
        status["observedGeneration"] = IntOr(d, "metadata", "generation", 1);
        status["replicas"] = total;
        status["updatedReplicas"] = total;
        status["readyReplicas"] = ready;
        status["availableReplicas"] = ready;
        if (total > ready) status["unavailableReplicas"] = total - ready;
        std::string now = NowTimestamp();
        int64_t want = IntOr(d, "spec", "replicas", 1);
        bool done = ready >= want && total == want;
        status["conditions"] = json::array{
            json::object{{"type", "Available"},
                         {"status", done ? "True" : "False"},
                         {"reason", done ? "MinimumReplicasAvailable" : "MinimumReplicasUnavailable"},
                         {"message", done ? "Deployment has minimum availability."
                                          : "Deployment does not have minimum availability."},
                         {"lastUpdateTime", now},
                         {"lastTransitionTime", now}},
            json::object{{"type", "Progressing"},
                         {"status", "True"},
                         {"reason", done ? "NewReplicaSetAvailable" : "ReplicaSetUpdated"},
                         {"message", "ReplicaSet \"" + name + "-5d8c9b7f6d\" " +
                                         (done ? "has successfully progressed." : "is progressing.")},
                         {"lastUpdateTime", now},
                         {"lastTransitionTime", now}}};
        d["status"] = std::move(status);
        d["metadata"].as_object().erase("resourceVersion");
        return util::Ok();
      },
      true);
}

}  // namespace

Controller PodsBecomeRunning(std::chrono::milliseconds delay) {
  Controller c;
  c.group = "";
  c.plural = "pods";
  c.events = {"ADDED"};
  c.delay = delay;
  c.run = [](KubeServer& server, const std::string&, const json::object& pod) {
    static std::atomic<int> next_ip{10};
    std::string ns = StringAt(pod, "metadata", "namespace");
    std::string name = StringAt(pod, "metadata", "name");
    auto updated = server.ModifyObject(
        "v1", "Pod", ns, name,
        [&](json::object& p, bool) {
          std::string phase = StringAt(p, "status", "phase");
          if (phase == "Running" || phase == "Succeeded" || phase == "Failed") return util::Ok();
          std::string now = NowTimestamp();
          json::array statuses;
          if (auto* spec = p.if_contains("spec"); spec != nullptr && spec->is_object()) {
            if (auto* cs = spec->get_object().if_contains("containers"); cs != nullptr && cs->is_array()) {
              for (const auto& ct : cs->get_array()) {
                if (!ct.is_object()) continue;
                json::object s;
                s["name"] =
                    ct.get_object().contains("name") ? ct.get_object().at("name") : json::value("main");
                s["image"] =
                    ct.get_object().contains("image") ? ct.get_object().at("image") : json::value("");
                s["ready"] = true;
                s["started"] = true;
                s["restartCount"] = 0;
                s["state"] = json::object{{"running", json::object{{"startedAt", now}}}};
                statuses.push_back(std::move(s));
              }
            }
          }
          json::array conditions;
          for (const char* t : {"Initialized", "Ready", "ContainersReady", "PodScheduled"}) {
            conditions.push_back(json::object{{"type", t}, {"status", "True"}, {"lastTransitionTime", now}});
          }
          int ip = next_ip++;
          p["status"] = json::object{{"phase", "Running"},
                                     {"conditions", std::move(conditions)},
                                     {"containerStatuses", std::move(statuses)},
                                     {"hostIP", "192.0.2.1"},
                                     {"podIP", "10.244.0." + std::to_string(ip % 250 + 2)},
                                     {"startTime", now}};
          p["metadata"].as_object().erase("resourceVersion");
          return util::Ok();
        },
        true);
    if (!updated.ok()) return;
    std::string owner = OwningDeployment(*updated);
    if (!owner.empty()) SyncDeploymentStatus(server, ns, owner);
  };
  return c;
}

Controller DeploymentsCreatePods(std::chrono::milliseconds delay) {
  Controller c;
  c.group = "apps";
  c.plural = "deployments";
  c.events = {"ADDED", "MODIFIED"};
  c.delay = delay;
  c.run = [](KubeServer& server, const std::string& event, const json::object& deployment) {
    std::string ns = StringAt(deployment, "metadata", "namespace");
    std::string name = StringAt(deployment, "metadata", "name");
    auto current = server.GetObject("apps/v1", "Deployment", ns, name);
    if (!current.ok()) return;
    // Status writes come back as MODIFIED too; only spec changes need work.
    if (event == "MODIFIED" &&
        IntOr(*current, "status", "observedGeneration", 0) >= IntOr(*current, "metadata", "generation", 1)) {
      return;
    }
    int64_t want = IntOr(*current, "spec", "replicas", 1);
    auto pods = server.ListObjects("v1", "Pod", ns);
    if (!pods.ok()) return;
    std::vector<std::string> owned;
    for (const auto& p : *pods) {
      if (OwningDeployment(p) == name) owned.push_back(StringAt(p, "metadata", "name"));
    }
    json::object tmpl;
    if (auto* spec = current->if_contains("spec"); spec != nullptr && spec->is_object()) {
      if (auto* t = spec->get_object().if_contains("template"); t != nullptr && t->is_object())
        tmpl = t->get_object();
    }
    for (int64_t i = static_cast<int64_t>(owned.size()); i < want; ++i) {
      json::object pod;
      pod["apiVersion"] = "v1";
      pod["kind"] = "Pod";
      json::object md;
      if (auto* m = tmpl.if_contains("metadata"); m != nullptr && m->is_object()) md = m->get_object();
      md["generateName"] = name + "-5d8c9b7f6d-";
      md["namespace"] = ns;
      auto& labels = md["labels"];
      if (!labels.is_object()) labels = json::object();
      labels.get_object()["pod-template-hash"] = "5d8c9b7f6d";
      md["ownerReferences"] = json::array{json::object{{"apiVersion", "apps/v1"},
                                                       {"kind", "Deployment"},
                                                       {"name", name},
                                                       {"uid", StringAt(*current, "metadata", "uid")},
                                                       {"controller", true},
                                                       {"blockOwnerDeletion", true}}};
      pod["metadata"] = std::move(md);
      pod["spec"] = tmpl.contains("spec") ? tmpl.at("spec") : json::value(json::object());
      (void)server.CreateObject(pod);
    }
    for (size_t i = static_cast<size_t>(std::max<int64_t>(want, 0)); i < owned.size(); ++i) {
      (void)server.DeleteObject("v1", "Pod", ns, owned[i]);
    }
    SyncDeploymentStatus(server, ns, name);
  };
  return c;
}

}  // namespace tarvex::kubeserver

#include "kubeserver/argocd.h"

namespace tarvex::kubeserver {

ResourceType ArgoCDApplication() {
  ResourceType t;
  t.group = "argoproj.io";
  t.version = "v1alpha1";
  t.kind = "Application";
  t.plural = "applications";
  t.namespaced = true;
  t.singular = "application";
  t.short_names = {"app", "apps"};
  t.subresources = {"status"};
  return t;
}

}  // namespace tarvex::kubeserver

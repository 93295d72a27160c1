#include "cmd/backup/help_texts.h"

namespace tarvex::cmd::backup {

std::string includeClusterResourcesHelp(const std::string& scope) {
  return "Include cluster resources " + scope +
         " [=true/false]\n"
         "\ttrue: all cluster-scoped resources are included (--include-cluster-resources=true).\n"
         "\tfalse: no cluster-scoped resources are included (--include-cluster-resources=false).\n"
         "\tnil (\u201cauto\u201d or not supplied):\n"
         "\t\tCluster-scoped resources are included when backing up or restoring all namespaces. Default: "
         "true.\n"
         "\t\tCluster-scoped resources are not included when namespace filtering is used. Default: false.\n"
         "\t\tSome related cluster-scoped resources may still be backed/restored up if triggered by\n"
         "\t\ta custom action (for example, PVC->PV) unless --include-cluster-resources=false.\n"
         "\t";
}

const char* const kPreserveNodePortsHelp =
    "Preserve service node ports [=true/false]\n"
    "\ttrue: preserves the backup node ports however this might leads to a port conflicts\n"
    "\tfalse: do not preserve the node port\n"
    "\tauto: the velero documentations is not updated properly regarding the use case of auto,\n"
    "\twe need to explore and update it. This is hidden flag and currently we are using as true in our "
    "restoration script.\n"
    "\t";

}  // namespace tarvex::cmd::backup

#pragma once

// The user's home directory, where the default kubeconfig lives. Read from
// $HOME, else from the user's line of /etc/passwd, without the C library's
// name services: the binary is linked statically, and a static C library
// would load the modules /etc/nsswitch.conf names (and with them its shared
// twin) to answer getpwuid.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace tarvex::kube {

// $HOME when set and not empty; else the home field of the passwd entry of
// this process's user; else "" (the kubeconfig path is then relative, as
// kubectl's is without $HOME).
std::string HomeDirectory();

// The home field of uid's entry in the text of a passwd file, or "" when no
// well-formed entry names uid. The first entry for uid counts, as for
// getpwuid.
std::string HomeFromPasswd(std::string_view passwd, uid_t uid);

}  // namespace tarvex::kube

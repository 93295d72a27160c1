#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cmd/root/root_command.h"

int main(int argc, char** argv) {
  const int code = tarvex::cmd::Main(argc, argv, std::cin, std::cout, std::cerr);
#if defined(__SANITIZE_ADDRESS__)
  return code;  // the leak check runs as the process exits
#else
  // Leave without destroying static objects: a host lookup that outlived its
  // dial may still be running on its own thread and using them, and tearing
  // them down touches pages of code and data that a short command has not
  // needed until then. The output is written out first, as exit would.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
#endif
}

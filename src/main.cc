#include <iostream>

#include "cmd/root/root_command.h"

int main(int argc, char** argv) { return tarvex::cmd::Main(argc, argv, std::cin, std::cout, std::cerr); }

// qvdiag: the diagnostics command of Quorvantis. An administrator inspects
// values, records and files with it; tests and outside checks drive it.
#include <exception>
#include <iostream>

#include "tools/qvdiag/command_registry.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "usage: qvdiag COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const auto& [name, command] : qvdiag::Commands()) {
    out << "  " << name << " " << command.usage << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    PrintUsage(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  const auto it = qvdiag::Commands().find(name);
  if (it == qvdiag::Commands().end()) {
    std::cerr << "qvdiag: unknown command '" << name << "'\n";
    PrintUsage(std::cerr);
    return 2;
  }
  qvdiag::Args args(argv + 2, argv + argc);
  try {
    return it->second.run(args);
  } catch (const qvdiag::UsageError& e) {
    std::cerr << "qvdiag " << name << ": " << e.message << "\nusage: qvdiag " << name << " "
              << it->second.usage << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "qvdiag " << name << ": " << e.what() << "\n";
    return 1;
  }
}

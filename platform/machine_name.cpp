#include "platform/machine_name.h"

#include <unistd.h>

#include "platform/ascii_chars.h"

namespace qv {

std::string SystemHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string LocalMachineName() {
  std::string name = SystemHostName();
  if (name.empty()) return "localhost";
  for (char& c : name) c = AsciiLower(c);
  return name;
}

}  // namespace qv

#include "common/settings/hosts_file.h"

#include <cstdlib>

namespace qv {

std::string HostsFilePath() {
  const char* forced = std::getenv("QUORVANTIS_HOSTS_FILE");
  return forced != nullptr && forced[0] != '\0' ? forced : "/etc/hosts";
}

}  // namespace qv

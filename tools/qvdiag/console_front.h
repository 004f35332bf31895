// What the information-window commands (device-window, user-window, ...)
// share: the console's settings object with a database mounted on its own
// mount thread (no service polling), a tree printed row by row, colours as
// RRGGBB and dates from the command line.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/row_tree.h"

namespace qvdiag {

class ArgReader;

class ConsoleFront {
 public:
  ConsoleFront();
  ~ConsoleFront();
  ConsoleFront(const ConsoleFront&) = delete;
  ConsoleFront& operator=(const ConsoleFront&) = delete;

  // Mounts and waits for the mount thread (at most 30 s); false, with the
  // reason on standard error, when the database did not mount.
  bool Mount(const std::string& command, const std::string& path);

  qv::ClientSetupData& Settings() { return settings_; }
  qv::EngineData& Model() { return *settings_.Model(); }

  // The device or user record named `name`; prints "no device NAME" when
  // none.
  qv::DynamicData* Node(const std::string& command, const std::string& name, bool users);

 private:
  qv::ClientSetupData settings_;
};

// What the information-window commands take: [--order 1..4] [--restricted]
// DB NAME (the order's command defaults to 1).
struct InformationWindowArgs {
  long long command = 1;
  bool restricted = false;
  std::string path;
  std::string name;
};
// Takes them from `reader` and ends it; a usage error for another order.
InformationWindowArgs TakeInformationWindowArgs(ArgReader& reader);

// A date of an option ("--from"); a usage error when it does not parse.
qv::TimeTag ParseDate(const std::string& text, const char* option);
// The rows of a tree, top down: "row depth= flags=0xHHHH <key>= value=".
void PrintRows(const qv::RowTree& tree, const char* key);
// 0xRRGGBB as "RRGGBB".
std::string RgbText(uint32_t rgb);

}  // namespace qvdiag

#include "tools/qvdiag/copy_page.h"

#include <iostream>

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"
#include "tools/qvdiag/command_registry.h"

namespace qvdiag {

int TakeCopyTable(ArgReader& reader) {
  std::string tableText;
  if (!reader.TakeOption("--table", tableText)) throw UsageError{"--table is needed"};
  const long long table = ParseInteger(tableText, "--table");
  if (table < qv::kCopyTrack || table > qv::kCopyNotifications) {
    throw UsageError{"--table takes 0 (timeline) to 4 (notifications)"};
  }
  return static_cast<int>(table);
}

bool WriteCopyPage(const char* command, const std::string& file, const std::string& title,
                   const qv::DeviceCopyRequest& request) {
  qv::HTMLEngine engine;
  bool written = engine.Open(file, qv::TextTools::EscapeHtml(title), true, "") > 0;
  if (written) {
    engine.WriteLine(qv::DeviceCopyBody(engine, request), false);
    engine.WriteLine(engine.FooterText(), false);
    written = engine.Close(false) == qv::HTMLEngine::kDone;
  }
  if (!written) std::cerr << "qvdiag " << command << ": " << file << " could not be written\n";
  return written;
}

}  // namespace qvdiag

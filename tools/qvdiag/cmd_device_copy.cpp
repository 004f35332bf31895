// qvdiag device-copy: "Copy table" of the device information window
// without a window: the Details list (table 3) or the Notifications list
// (table 4) of a device, as the HTML page written to FILE or as the text
// the clipboard would take, printed.
#include <filesystem>
#include <iostream>
#include <string>

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"
#include "console/framework/row_tree.h"
#include "console/information/device_copy.h"
#include "console/information/device_details.h"
#include "console/information/device_monitor_choice.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

int DeviceCopy(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string tableText, file;
  if (!reader.TakeOption("--table", tableText)) throw qvdiag::UsageError{"--table is needed"};
  const long long table = qvdiag::ParseInteger(tableText, "--table");
  if (table != qv::kCopyDetails && table != qv::kCopyNotifications) {
    throw qvdiag::UsageError{"--table takes 3 (details) or 4 (notifications)"};
  }
  const bool html = reader.TakeOption("--html", file);
  const bool text = reader.TakeFlag("--text");
  if (html == text) throw qvdiag::UsageError{"give one of --html FILE and --text"};
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();

  qvdiag::ConsoleFront front;
  if (!front.Mount("device-copy", path)) return 1;
  const qv::DynamicData* device = front.Node("device-copy", name, false);
  if (device == nullptr) return 1;
  qv::RowTree tree;
  qv::DeviceCopyRequest request;
  request.table = static_cast<int>(table);
  request.displayName = device->Name();
  request.tree = &tree;
  if (table == qv::kCopyDetails) {
    qv::FillDeviceDetails(tree, *device, front.Model(),
                          qv::DeviceFolderFactsOf(front.Settings().NodeFolder(device)), qv::DateTime::Now());
    request.headers = {"Key", "Value"};
  } else {
    qv::FillDeviceNotifications(tree, front.Model(), *device);
    request.headers = {"Source", "Message"};
  }
  qv::HTMLEngine engine;
  engine.ClipboardMode = text;
  if (text) {
    const std::string body = qv::DeviceCopyBody(engine, request);
    std::cout << body << "\n";
    qvdiag::FieldLine().Add("bytes", body.size()).Print();
    return 0;
  }
  if (engine.Open(file, qv::TextTools::EscapeHtml(qv::DeviceCopyTitle(device->Name())), true, "") <= 0) {
    std::cerr << "qvdiag device-copy: " << file << " could not be written\n";
    return 1;
  }
  engine.WriteLine(qv::DeviceCopyBody(engine, request), false);
  engine.WriteLine(engine.FooterText(), false);
  if (engine.Close(false) != qv::HTMLEngine::kDone) {
    std::cerr << "qvdiag device-copy: " << file << " could not be written\n";
    return 1;
  }
  std::error_code error;
  qvdiag::FieldLine().Add("bytes", static_cast<unsigned long long>(std::filesystem::file_size(file, error))).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("device-copy", "DB NAME --table 3|4 (--html FILE | --text)", DeviceCopy);

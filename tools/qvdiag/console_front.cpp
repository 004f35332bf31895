#include "tools/qvdiag/console_front.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace qvdiag {

namespace {

qv::ClientSetupOptions Options() {
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  return options;
}

}  // namespace

ConsoleFront::ConsoleFront() : settings_(nullptr, Options()) {}

ConsoleFront::~ConsoleFront() { settings_.Shutdown(true); }

bool ConsoleFront::Mount(const std::string& command, const std::string& path) {
  settings_.MountDatabase(path);
  for (int i = 0; i < 3000; ++i) {
    settings_.Poll(false);
    if (!settings_.Mount().IsMountPending()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (settings_.IsMounted()) return true;
  std::cerr << "qvdiag " << command << ": " << path << " could not be mounted\n";
  return false;
}

qv::DynamicData* ConsoleFront::Node(const std::string& command, const std::string& name, bool users) {
  qv::DynamicData* node = Model().FindNodeByName(nullptr, name, qv::kAnyDomainId, users);
  if (node == nullptr) std::cerr << "qvdiag " << command << ": no device " << name << "\n";
  return node;
}

InformationWindowArgs TakeInformationWindowArgs(ArgReader& reader) {
  InformationWindowArgs args;
  std::string orderText;
  if (reader.TakeOption("--order", orderText)) args.command = ParseInteger(orderText, "--order");
  if (args.command < 1 || args.command > 4) throw UsageError{"--order must be 1, 2, 3 or 4"};
  args.restricted = reader.TakeFlag("--restricted");
  args.path = reader.Positional("DB");
  args.name = reader.Positional("NAME");
  reader.Done();
  return args;
}

qv::TimeTag ParseDate(const std::string& text, const char* option) {
  auto parsed = qv::TimeTag::Parse(text);
  if (!parsed) throw UsageError{std::string("bad ") + option + " date: " + text};
  return parsed.Value();
}

void PrintRows(const qv::RowTree& tree, const char* key) {
  const auto print = [&](const auto& self, qv::TreeRowTree::RowId parent, int depth) -> void {
    for (const qv::TreeRowTree::RowId child : tree.Children(parent)) {
      const qv::TreeRowRecord& row = *tree.Row(child);
      FieldLine("row")
          .Add("depth", depth)
          .Add("flags", HexText(row.flags, 4))
          .Add(key, row.caption)
          .Add("value", row.secondText)
          .Print();
      self(self, child, depth + 1);
    }
  };
  print(print, qv::TreeRowTree::kNoRow, 0);
}

std::string RgbText(uint32_t rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(6, '0');
  for (int i = 5; i >= 0; --i, rgb >>= 4) text[static_cast<std::size_t>(i)] = kHex[rgb & 0xF];
  return text;
}

}  // namespace qvdiag

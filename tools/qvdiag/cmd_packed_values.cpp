// qvdiag timetag, ping-text, objectid, devtype: the packed values of the
// stored records, decoded and encoded the way records keep them.
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "common/base/object_id.h"
#include "common/base/time_tag.h"
#include "common/records/device_type.h"
#include "common/records/ping_result.h"
#include "platform/date_time.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int TimeTagCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string setText;
  std::string rawText;
  const bool set = reader.TakeOption("--set", setText);
  const bool raw = reader.TakeOption("--raw", rawText);
  reader.Done();
  if (set == raw) throw qvdiag::UsageError{"give exactly one of --set and --raw"};
  qv::TimeTag tag;
  if (set) {
    const auto parsed = qv::TimeTag::Parse(setText);
    if (!parsed) {
      std::cerr << "qvdiag timetag: " << parsed.GetStatus().Text() << "\n";
      return 1;
    }
    tag = *parsed;
  } else {
    const long long word = qvdiag::ParseInteger(rawText, "--raw");
    if (word < 0 || word > 0xFFFFFFFFLL) {
      std::cerr << "qvdiag timetag: a stored word has 32 bits: " << rawText << "\n";
      return 1;
    }
    tag.SetRaw(static_cast<uint32_t>(word));
  }
  qvdiag::FieldLine()
      .Add("raw", qvdiag::HexText(tag.Raw(), 8))
      .Add("text", tag.DateTimeText(""))
      .Add("date", tag.DateText(""))
      .Print();
  return 0;
}

int PingTextCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool attempts = reader.TakeFlag("--attempts");
  const long long word = qvdiag::ParseInteger(reader.Positional("WORD"), "WORD");
  reader.Done();
  if (word < 0 || word > 0xFFFF) {
    std::cerr << "qvdiag ping-text: a ping word has 16 bits: " << word << "\n";
    return 1;
  }
  qvdiag::FieldLine().Add("text", qv::PingResultText(static_cast<uint16_t>(word), attempts)).Print();
  return 0;
}

int ObjectIdCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string valueText;
  if (!reader.TakeOption("--set", valueText)) throw qvdiag::UsageError{"--set VALUE is required"};
  reader.Done();
  const long long value = qvdiag::ParseInteger(valueText, "VALUE");
  qv::ObjectId id{};
  id.Set(static_cast<uint64_t>(value));
  qvdiag::FieldLine()
      .Add("low", qvdiag::HexText(id.low, 8))
      .Add("high", qvdiag::HexText(id.high, 8))
      .Add("mac", id.MacAddressText())
      .Add("number", id.Number())
      .Print();
  return 0;
}

int DevTypeCommand(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool offline = reader.TakeFlag("--offline");
  const bool events = reader.TakeFlag("--events");
  const bool alert = reader.TakeFlag("--alert");
  const long long code = qvdiag::ParseInteger(reader.Positional("CODE"), "CODE");
  reader.Done();
  if (code < 0 || code > 255) {
    std::cerr << "qvdiag devtype: a device type is a byte (0-255): " << code << "\n";
    return 1;
  }
  const int c = static_cast<int>(code);
  qvdiag::FieldLine()
      .Add("name", qv::DeviceTypeName(c))
      .Add("image", qv::DeviceTypeImageIndex(c, offline, events, false, alert))
      .Add("server", (qv::IsServerKind(c) ? 1 : 0))
      .Print();
  return 0;
}

QVDIAG_COMMAND("timetag", "--set \"YYYY-MM-DD hh:mm:ss\" | --raw WORD", TimeTagCommand);
QVDIAG_COMMAND("ping-text", "WORD [--attempts]", PingTextCommand);
QVDIAG_COMMAND("objectid", "--set VALUE", ObjectIdCommand);
QVDIAG_COMMAND("devtype", "CODE [--offline] [--events] [--alert]", DevTypeCommand);

}  // namespace

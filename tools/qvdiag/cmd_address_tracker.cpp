// qvdiag track-address: the address tracker's search without a window
// (console/tracker): every device of a mounted database walked through its
// identity chain (and, unless --no-audit, its audits) back to a date, the
// history read through the console's mount thread.
#include <iostream>
#include <string>

#include "common/base/time_tag.h"
#include "console/tracker/address_tracker.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/console_front.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qvdiag::ConsoleFront;

int TrackAddress(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool ip = reader.TakeFlag("--ip");
  const bool mac = reader.TakeFlag("--mac");
  if (ip == mac) throw qvdiag::UsageError{"one of --ip and --mac"};
  std::string fromText;
  if (!reader.TakeOption("--from", fromText)) throw qvdiag::UsageError{"--from DATE is required"};
  const auto from = qv::TimeTag::Parse(fromText);
  if (!from) throw qvdiag::UsageError{"bad --from date: " + fromText};
  const bool noAudit = reader.TakeFlag("--no-audit");
  const bool online = reader.TakeFlag("--online");
  const std::string path = reader.Positional("DB");
  const std::string text = reader.Positional("TEXT");
  reader.Done();

  std::string error;
  auto search = qv::ParseAddressSearch(text, mac, &error);
  if (!search) {
    qvdiag::FieldLine().Add("error", error).Print();
    return 1;
  }
  search->from = from.Value();
  search->audits = !noAudit;
  search->onlyOnline = online;
  ConsoleFront front;
  if (!front.Mount("track-address", path)) return 1;
  qv::AddressTracker tracker(front.Settings());
  tracker.Start(*search);
  while (tracker.Step(64)) {
  }
  for (const qv::TrackedAddress& row : tracker.Results()) {
    qvdiag::FieldLine()
        .Add("address", row.address)
        .Add("devices", static_cast<long long>(row.devices.size()))
        .Print();
    for (const qv::TrackedDevice& device : row.devices) {
      qvdiag::FieldLine("device")
          .Add("id", static_cast<long long>(device.id))
          .Add("name", device.name)
          .Add("flags", qvdiag::HexText(device.flags, 4))
          .Add("image", static_cast<long long>(device.image))
          .Print();
    }
  }
  qvdiag::FieldLine().Add("status", tracker.Summary()).Add("total", static_cast<long long>(tracker.Total())).Print();
  return 0;
}

}  // namespace

QVDIAG_COMMAND("track-address", "DB TEXT (--ip|--mac) --from DATE [--no-audit] [--online]", TrackAddress);

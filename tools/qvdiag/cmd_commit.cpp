// qvdiag commit: appends one commit record the way a console does, through
// the model's write-access check and the commit writer, and prints the
// writer's answer. qvdiag commit-list: lists the records of a commit file and
// reports a damaged tail; with --decode each record's payload follows its
// line, one "  name=value" line a field (commit_payload_decoder.h).
//
// The write-access list is given with --allow (each a name of the list);
// whether the list names the consoles that may commit or those that may not
// is the policy: "deny" (the default of new settings) lets only the listed
// names commit, "allow" lets everyone but them.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base/error_reporter.h"
#include "common/model/commit_file_reader.h"
#include "common/model/commit_payload_decoder.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/settings/file_connection_control.h"
#include "platform/file_system.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

class StderrReporter : public qv::ErrorReporter {
 public:
  void ReportError(std::string_view text) override { std::cerr << "qvdiag commit: " << text << "\n"; }
};

std::vector<std::uint8_t> ParseHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw qvdiag::UsageError{"--hex takes hexadecimal digits"};
    digits += c;
  }
  if (digits.size() % 2 != 0) throw qvdiag::UsageError{"--hex takes whole bytes (an even number of digits)"};
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The option's number, 0 when absent; a usage error outside [low, high],
// never cut to the field's width.
std::uint32_t Word(qvdiag::ArgReader& reader, const std::string& option, long long low = INT32_MIN,
                   long long high = UINT32_MAX) {
  std::string text;
  if (!reader.TakeOption(option, text)) return 0;
  const long long value = qvdiag::ParseInteger(text, option);
  if (value < low || value > high) {
    throw qvdiag::UsageError{option + " must be between " + std::to_string(low) + " and " + std::to_string(high) +
                             ": " + text};
  }
  return static_cast<std::uint32_t>(value);
}

int Commit(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string db;
  std::string sender;
  std::string kind;
  if (!reader.TakeOption("--db", db)) throw qvdiag::UsageError{"--db PATH is required"};
  if (!reader.TakeOption("--sender", sender)) throw qvdiag::UsageError{"--sender NAME is required"};
  if (!reader.TakeOption("--kind", kind)) throw qvdiag::UsageError{"--kind KIND is required"};
  std::string policy = "deny";
  reader.TakeOption("--policy", policy);
  if (policy != "allow" && policy != "deny") throw qvdiag::UsageError{"--policy takes allow or deny"};
  const std::vector<std::string> listed = reader.TakeAll("--allow");

  const qv::CommitKindInfo* info = qv::FindCommitKind(kind);
  if (info == nullptr) throw qvdiag::UsageError{"unknown commit kind: " + kind};
  kind = std::string(info->kind);

  // The payload: given whole, or built from record options, else zero-filled.
  std::vector<std::uint8_t> payload;
  std::string hex;
  std::string file;
  const bool hasHex = reader.TakeOption("--hex", hex);
  const bool hasFile = reader.TakeOption("--payload-file", file);
  if (hasHex && hasFile) throw qvdiag::UsageError{"give --hex or --payload-file, not both"};
  if (hasHex) {
    payload = ParseHex(hex);
  } else if (hasFile) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "qvdiag commit: cannot read " << file << "\n";
      return 1;
    }
    payload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (kind.starts_with("PortMap_")) {
    qv::PortMappingEntry entry;
    entry.key = Word(reader, "--key", 0, qv::kPortEntryKeyMask);  // 16 bits of the entry word
    reader.TakeOption("--name", entry.name);
    entry.locked = reader.TakeFlag("--locked");
    entry.definedOnline = reader.TakeFlag("--online");
    const auto bytes = qv::PortMappingPayload(entry);
    payload.assign(bytes.begin(), bytes.end());
  } else if (kind == qv::kCommitMerge) {
    const std::uint32_t mergeKind = Word(reader, "--merge-kind");
    const std::uint32_t kept = Word(reader, "--kept");
    const std::uint32_t merged = Word(reader, "--merged");
    const auto bytes = qv::MergePayload(mergeKind, kept, merged);
    payload.assign(bytes.begin(), bytes.end());
  } else {
    payload.assign(info->payloadSize, 0);
  }
  reader.Done();
  if (payload.size() != info->payloadSize) {
    std::cerr << "qvdiag commit: warning: a " << kind << " record carries " << info->payloadSize
              << " bytes; this one has " << payload.size() << "\n";
  }

  qv::FileConnectionControl location;
  location.SetLocation(db, sender);
  qv::EngineData model;
  StderrReporter reporter;
  model.SetErrorReporter(&reporter);
  model.senderName = sender;
  model.location.databasePath = db;
  model.location.commitFile = location.CommitFileName();
  model.location.secondCommitFile = location.SecondCommitFileName();
  if (policy == "deny") {
    model.store.engineOptions |= qv::kEngineOptionWriteAccessDeny;
  } else {
    model.store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  }
  std::uint32_t key = 1;
  for (const std::string& name : listed) {
    qv::PortMappingEntry entry;
    entry.key = key++;
    entry.name = name;
    if (model.EnsurePortTable(qv::kPortMapWriteAccess).Add(entry, false) < 0) {
      throw qvdiag::UsageError{"--allow takes names of at most 32 bytes"};
    }
  }
  const int result = model.AppendCommitRecord(kind, payload);
  qvdiag::FieldLine().Add("result", result).Print();  // a failure's reason went to the reporter
  return result > 0 ? 0 : 1;
}

int CommitList(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const bool decode = reader.TakeFlag("--decode");
  const std::string path = reader.Positional("PATH");
  reader.Done();
  auto file = qv::CommitFileReader::Open(*qv::PosixFileSystem(), path);
  if (!file) {
    std::cerr << "qvdiag commit-list: " << file.GetStatus().Text() << "\n";
    return 1;
  }
  std::size_t records = 0;
  qv::CommitRecordView record;
  for (;;) {
    auto next = file->Next(record);
    if (!next) {
      std::cerr << "qvdiag commit-list: " << next.GetStatus().Text() << "\n";
      return 1;
    }
    if (!*next) break;
    qvdiag::FieldLine()
        .Add("kind", record.head.Kind())
        .Add("sender", record.head.Sender())
        .Add("n", record.head.payloadLength)
        .Print();
    if (decode) {
      for (const qv::CommitPayloadField& field : qv::DecodeCommitPayload(record.head.Kind(), record.payload)) {
        qvdiag::FieldLine("  ").Add(field.name, field.value).Print();
      }
    }
    ++records;
  }
  qvdiag::FieldLine().Add("records", records).Add("size", file->Size()).Print();
  if (!file->Complete()) {
    qvdiag::FieldLine().Add("damaged_at", file->Offset()).Add("damaged_bytes", file->Size() - file->Offset()).Print();
    std::cerr << "qvdiag commit-list: the file is damaged from offset " << file->Offset() << " on ("
              << file->DamageReason() << "): " << file->Size() - file->Offset() << " bytes are no records\n";
    return 1;
  }
  return 0;
}

QVDIAG_COMMAND("commit",
               "--db PATH --sender NAME --kind KIND [--policy allow|deny] [--allow NAME]... "
               "[--hex BYTES | --payload-file FILE | --key N --name TEXT [--locked] [--online] | "
               "--merge-kind K --kept ID --merged ID]",
               Commit);
QVDIAG_COMMAND("commit-list", "PATH [--decode]", CommitList);

}  // namespace

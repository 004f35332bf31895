#include "common/records/audit_information.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/base/ipv4_pattern.h"
#include "common/base/ipv6_address.h"

namespace qv {

namespace {

uint32_t WordAt(std::span<const uint8_t> bytes, size_t index) {
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + index * 4, 4);
  return word;
}

}  // namespace

uint16_t NormalizeServerAuditWord(uint16_t code) {
  if ((code & kAuditCodeBase) == 0) code &= static_cast<uint16_t>(~(kAuditCodeHotFixes | kAuditCodeMultimedia));
  if (code > 1) code |= kAuditCodeAny;
  return code;
}

uint32_t ShiftedServerAuditWord(uint16_t code) { return static_cast<uint32_t>(NormalizeServerAuditWord(code)) << 4; }

std::string CommandLineArguments(std::string_view line) {
  std::string_view rest;
  if (!line.empty() && line.front() == '"') {
    const std::string_view inner = line.substr(1);
    const size_t close = inner.find('"');
    rest = close == std::string_view::npos ? std::string_view{} : inner.substr(close + 1);
  } else {
    const size_t blank = line.find(' ');
    rest = blank == std::string_view::npos ? line : line.substr(blank + 1);
  }
  rest = rest.substr(0, 255);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  return std::string(rest);
}

Audit_Information::Audit_Information() = default;
Audit_Information::~Audit_Information() = default;

void Audit_Information::AdoptCommon(std::unique_ptr<PK_WMI_Common> common) {
  ownedCommon_ = std::move(common);
  common_ = ownedCommon_.get();
}

void Audit_Information::BorrowCommon(PK_WMI_Common* common) {
  ownedCommon_.reset();
  common_ = common;
}

bool Audit_Information::IsMulticore() const {
  const int logical = head.logicalProcessors;
  if (head.cores != 0 && logical > head.cores) return true;
  return logical > head.sockets;
}

int Audit_Information::AppendItem(uint32_t kind, const void* data, size_t byteCount) {
  if (data == nullptr) return -1;
  if (!block_) block_.emplace(0);
  return block_->AppendItem(kind, data, byteCount);
}

int Audit_Information::BuildAuditBlock(uint16_t auditCode) {
  block_.emplace(ShiftedServerAuditWord(auditCode));
  AuditItemListWriter& w = *block_;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i]) w.AppendText(static_cast<uint32_t>(kAuditTagHeadFirst + i), texts[i]->c_str());
    head.textLengths[i] = texts[i] ? static_cast<uint32_t>(texts[i]->size()) : 0;
  }
  if (common_ == nullptr) return 1;
  PK_WMI_Common& c = *common_;
  w.AppendCommonScalars(c);
  for (const auto& [tag, text] : {std::pair{kAuditTagBiosDescription, c.biosDescription},
                                  {kAuditTagBiosVersion, c.biosVersion},
                                  {kAuditTagSmbiosVersion, c.smbiosBiosVersion},
                                  {kAuditTagBootDirectory, c.bootDirectory},
                                  {kAuditTagBootDescription, c.bootDescription},
                                  {kAuditTagAntivirusProduct, c.antivirusProduct},
                                  {kAuditTagAntispywareProduct, c.antispywareProduct},
                                  {kAuditTagFirewallProduct, c.firewallProduct}}) {
    w.AppendText(tag, text);
  }
  const bool base = (auditCode & kAuditCodeBase) != 0;
  if (base) {
    w.AppendText(kAuditTagSystemDevice, c.systemDevice);
    w.AppendText(kAuditTagSystemDirectory, c.systemDirectory);
    w.AppendText(kAuditTagPrimaryOwner, c.primaryOwnerName);
    w.AppendList(c.cacheList);
    w.AppendList(c.hardware);
    w.AppendList(c.systemSlots);
    if (auditCode & kAuditCodeAdapters) w.AppendList(c.networkAdapters);
    if (auditCode & kAuditCodePrintersShares) {
      w.AppendList(c.printers);
      w.AppendList(c.shares);
    }
    w.AppendList(c.diskDrives);
    w.AppendList(c.memoryBlocks);
    w.AppendList(c.processors);
    for (const PK_WMI_LogicalDisks* disk = c.logicalDisks; disk != nullptr; disk = disk->next) {
      if (disk->caption == nullptr || disk->caption[0] == '\0') continue;
      const int h = std::tolower(static_cast<unsigned char>(disk->caption[0])) - 96;
      if (h > head.highestDrive) head.highestDrive = static_cast<uint8_t>(std::clamp(h, 3, 26));
    }
    w.AppendList(c.logicalDisks);
  }
  if (auditCode & kAuditCodeProcesses) {
    for (PK_WMI_Process* process = c.processes; process != nullptr; process = process->next) {
      if (process->commandLine == nullptr) continue;
      const std::string arguments = CommandLineArguments(process->commandLine);
      ReplaceAuditText(process->commandLine, NewAuditText(arguments));
    }
    w.AppendList(c.processes);
  }
  if (auditCode & kAuditCodeServices) w.AppendList(c.services);
  if (auditCode & kAuditCodeHotFixes) w.AppendList(c.hotFixes);
  if (auditCode & kAuditCodePrograms) w.AppendList(c.software);
  if (auditCode & kAuditCodeMultimedia) {
    w.AppendList(c.video);
    w.AppendList(c.sound);
    w.AppendList(c.monitors);
    w.AppendList(c.keyboards);
    w.AppendList(c.pointingDevices);
    w.AppendList(c.portConnectors);
  }
  if (base) w.AppendList(c.environment);
  return 1;
}

int Audit_Information::LoadAuditBlock(std::span<const uint8_t> block) {
  if (block.empty()) return -1;
  AuditItemListInputs inputs;
  if (head.objectId.IsMacAddress()) inputs.macAddress = head.objectId.Value();
  if (head.time < kAuditMemoryValidSince) head.totalMemoryMB = 0;
  inputs.physicalMemoryMB = head.totalMemoryMB;
  std::array<std::optional<std::string>, 6> read;
  inputs.headText = [&read](uint32_t tag, std::string_view text) { read[tag - kAuditTagHeadFirst] = std::string(text); };
  AuditItemListRead parsed = ReadAuditItemList(block, inputs);
  texts = std::move(read);
  blockDamaged_ = parsed.damaged;
  AdoptCommon(std::move(parsed.common));
  if (head.dep == 15) head.dep = 0;
  return 1;
}

int Audit_Information::LoadAuditBlock() {
  if (!block_) return -1;
  const std::vector<uint8_t> bytes = block_->Bytes();
  return LoadAuditBlock(bytes);
}

std::vector<uint32_t> Audit_Information::BlockWords() const {
  return block_ ? block_->Words() : std::vector<uint32_t>{};
}

std::vector<uint8_t> Audit_Information::StoredRecord() const {
  const std::vector<uint8_t> block = block_ ? block_->Bytes() : std::vector<uint8_t>{};
  AuditHead stored = head;
  for (size_t i = 0; i < texts.size(); ++i) stored.textLengths[i] = texts[i] ? static_cast<uint32_t>(texts[i]->size()) : 0;
  stored.blockBytes = static_cast<uint32_t>(block.size());
  stored.reserved116 = 0;
  std::vector<uint8_t> record(kAuditHeadSize + block.size());
  std::memcpy(record.data(), &stored, kAuditHeadSize);
  if (!block.empty()) std::memcpy(record.data() + kAuditHeadSize, block.data(), block.size());
  return record;
}

std::string Audit_Information::IPv4Text() const { return FormatIPv4OrNA(head.ipv4); }

std::string Audit_Information::IPv6Text() const {
  if (common_ == nullptr) return {};
  IPv6 address;
  address.address = {common_->ipv6[1], common_->ipv6[0], common_->ipv6[3], common_->ipv6[2]};
  address.Format();
  return address.text;
}

Result<std::unique_ptr<Audit_Information>> ReadAuditRecord(const StoredRecordReader& reader, uint64_t locator,
                                                           uint64_t knownSize) {
  const std::string subject = "audit record " + std::to_string(locator);
  if (locator == 0) return Status(StatusCode::kNotFound, subject, "no audit");
  const auto damaged = [&subject](const std::string& why) {
    return Status(StatusCode::kDamaged, subject, "cannot read").WithReason(why);
  };
  const auto failed = [&subject](int32_t code) {
    return Status(StatusCode::kIo, subject, "cannot read").WithReason("read code " + std::to_string(code));
  };

  uint64_t tableSize = 0;
  if (reader.recordSize) {
    const int32_t rc = reader.recordSize(locator, tableSize);
    if (rc <= 0) return failed(rc);
  }
  const auto sizeFits = [&](uint64_t size) -> std::optional<std::string> {
    if (size < kAuditRecordMinimum || size > kAuditRecordLimit || size % 4 != 0) {
      return "record size " + std::to_string(size) + " is not 132 + 4 N";
    }
    if (knownSize != 0 && size != knownSize) {
      return "record size " + std::to_string(size) + " differs from the device's " + std::to_string(knownSize);
    }
    // The table knows a compressed record's size exactly and a plain one's
    // upper bound (the rest of its segment).
    if (reader.recordSize && size > tableSize) {
      return "record size " + std::to_string(size) + " exceeds the table's " + std::to_string(tableSize);
    }
    return std::nullopt;
  };

  uint64_t total = knownSize;
  if (total == 0) {
    AuditHead head{};
    const int32_t rc = reader.read(&head, kAuditHeadSize, locator);
    if (rc <= 0) return failed(rc);
    total = kAuditHeadSize + uint64_t{head.blockBytes};
  }
  if (auto why = sizeFits(total)) return damaged(*why);

  std::vector<uint8_t> record(total, 0);
  const int32_t rc = reader.read(record.data(), total, locator);
  if (rc <= 0) return failed(rc);

  auto audit = std::make_unique<Audit_Information>();
  std::memcpy(&audit->head, record.data(), kAuditHeadSize);
  audit->head.locator = locator;
  const std::span<const uint8_t> block = std::span<const uint8_t>(record).subspan(kAuditHeadSize);
  const uint64_t words = WordAt(block, 0);
  if (uint64_t{audit->head.blockBytes} + kAuditHeadSize != total) {
    return damaged("head block size " + std::to_string(audit->head.blockBytes) + " differs from the record's " +
                   std::to_string(total - kAuditHeadSize));
  }
  if (4 + 4 * words != block.size()) {
    return damaged("block of " + std::to_string(words) + " words in " + std::to_string(block.size()) + " bytes");
  }
  audit->LoadAuditBlock(block);
  audit->head.objectId.Normalize();
  if (audit->BlockDamaged()) return damaged("an item of the block is damaged");
  return audit;
}

}  // namespace qv

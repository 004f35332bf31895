// The storage collectors: disk drives (a plain-copy table), logical disks
// with the machine's space totals, and shares with the choice to leave out
// administrative shares.
#include <cstddef>

#include "interface_library/audit/audit_collector.h"

namespace qv {

namespace {

#define QV_NODE(node, property, takes, rule, field) \
  AuditPropertyRule { property, AuditTakes::takes, AuditRule::rule, offsetof(node, field) }

constexpr AuditPropertyRule kDiskDriveRules[] = {
    QV_NODE(PK_WMI_HDData, "BytesPerSector", kInteger, kLow16, bytesPerSector),
    QV_NODE(PK_WMI_HDData, "InterfaceType", kText, kBusCode, interfaceBus),
    QV_NODE(PK_WMI_HDData, "MediaLoaded", kYesNo, kYesNo16, mediaLoaded),
    QV_NODE(PK_WMI_HDData, "MediaType", kText, kMediaKind, mediaKind),
    QV_NODE(PK_WMI_HDData, "Model", kText, kText, model),
    QV_NODE(PK_WMI_HDData, "Name", kText, kText, name),
    QV_NODE(PK_WMI_HDData, "Partitions", kInteger, kLow16, partitions),
    QV_NODE(PK_WMI_HDData, "SectorsPerTrack", kInteger, kLow16, sectorsPerTrack),
    QV_NODE(PK_WMI_HDData, "Size", kText, kDecimal64, size),
    QV_NODE(PK_WMI_HDData, "TotalCylinders", kText, kDecimal16, totalCylinders),
    QV_NODE(PK_WMI_HDData, "TotalHeads", kInteger, kLow16, totalHeads),
    QV_NODE(PK_WMI_HDData, "TotalSectors", kText, kDecimal64, totalSectors),
    QV_NODE(PK_WMI_HDData, "TotalTracks", kText, kDecimal64, totalTracks),
    QV_NODE(PK_WMI_HDData, "TracksPerCylinder", kInteger, kLow16, tracksPerCylinder),
};

#undef QV_NODE

// Bytes to MB, keeping the sign (an arithmetic shift).
int64_t MegaBytes(int64_t bytes) { return bytes >> 20; }

}  // namespace

int AuditCollector::CollectDiskDrives() {
  return ReadNodeClass(AuditClassTable{"Win32_DiskDrive", kDiskDriveRules}, result_.diskDrives);
}

int AuditCollector::CollectLogicalDisks() {
  static constexpr const char* kNames[] = {"Caption",  "Compressed",     "DriveType",          "FileSystem",
                                           "FreeSpace", "MediaType",     "QuotasDisabled",     "Size",
                                           "SupportsDiskQuotas", "VolumeDirty", "VolumeName"};
  return ReadRows(connections_[kCimV2], "SELECT * FROM Win32_LogicalDisk WHERE DriveType > 0 AND DriveType <> 4",
                  false, kNames, [&](const PropertyReader& read) {
                    auto* disk = new PK_WMI_LogicalDisks();
                    PushAuditNode(result_.logicalDisks, disk);
                    if (auto v = read(0); AuditIsText(v)) SetAuditTextCopy(disk->caption, v->text);
                    if (auto v = read(1); AuditIsYesNo(v)) disk->compressed = v->boolean ? 1 : 0;
                    if (auto v = read(2); AuditIsInteger(v)) disk->driveType = static_cast<uint16_t>(v->integer);
                    if (auto v = read(3); AuditIsText(v)) SetAuditTextCopy(disk->fileSystem, v->text);
                    if (auto v = read(4); AuditIsText(v)) {
                      disk->freeSpace = MegaBytes(AuditDecimal64(v->text));
                      result_.totalFreeSpaceMB += disk->freeSpace;
                    }
                    if (auto v = read(5); AuditIsInteger(v)) disk->mediaType = static_cast<uint32_t>(v->integer);
                    if (auto v = read(6); AuditIsYesNo(v)) disk->quotasDisabled = v->boolean ? 1 : 0;
                    if (auto v = read(7); AuditIsText(v)) {
                      disk->size = MegaBytes(AuditDecimal64(v->text));
                      result_.totalSizeMB += disk->size;
                    }
                    if (auto v = read(8); AuditIsYesNo(v)) disk->supportsDiskQuotas = v->boolean ? 1 : 0;
                    if (auto v = read(9); AuditIsYesNo(v)) disk->volumeDirty = v->boolean ? 1 : 0;
                    if (auto v = read(10); AuditIsText(v)) SetAuditTextCopy(disk->volumeName, v->text);
                  });
}

int AuditCollector::CollectShares(bool leaveOutAdministrative) {
  static constexpr const char* kNames[] = {"Type", "Name", "Path"};
  int kept = 0;
  ReadRows(connections_[kCimV2], "Win32_Share", true, kNames, [&](const PropertyReader& read) {
    auto* share = new PK_WMI_Shares();
    try {
      if (auto v = read(0); AuditIsInteger(v)) share->type = static_cast<uint32_t>(v->integer);
      if (auto v = read(1); AuditIsText(v)) SetAuditTextCopy(share->name, v->text);
      if (auto v = read(2); AuditIsText(v)) SetAuditTextCopy(share->path, v->text);
    } catch (...) {
      delete share;
      throw;
    }
    // Administrative shares have the types 0x80000000 and above.
    if (leaveOutAdministrative && share->type > 5) {
      delete share;
      return;
    }
    PushAuditNode(result_.shares, share);
    ++kept;
  });
  return kept;
}

}  // namespace qv

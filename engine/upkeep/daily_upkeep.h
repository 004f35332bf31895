// The engine's daily upkeep: the day shift at the first cycle of a new
// calendar day (the day minimum and maximum of the three utilisation series
// reset, then the backup), the backup itself, and the obsolete marking of a
// domain's members after a directory synchronisation.
//
// The backup (docs/engine.md, "Backup folder") copies the database as the
// last save left it, the registry export, the device lists, the service and
// event logs (moved instead when the logs are truncated), the statistics
// files and the "Devices" and "Users" trees into BackupDir (a dated
// subfolder with Backup_ToDate). BackupDir is reached once as a configured
// folder and the dated folder made below it; every step then works in the
// dated folder by its descriptor, taking its sources from the folders the
// cycle holds (the log folder, DatabaseScript) or reached once (the
// database's folder), never by a path again. Folders it creates get the
// data folder's group-only modes; compression is asked of the file system
// on the dated folder's descriptor (FS_IOC_SETFLAGS with FS_COMPR_FL) and a
// refusal is ignored. No step's failure stops the backup: each is logged
// and the next step runs.
//
// Service thread only.
#pragma once

#include <cstdint>

namespace qv {

class DomainWorkGroup;
class ScanningEngine;

// 1 when the backup ran, 0 when backups are off.
int32_t RunDayShift(ScanningEngine& engine);
// 1 ran (also when single steps failed), 0 backups off, -1 no BackupDir,
// -2 the target folder could not be created.
int32_t BackupDatabase(ScanningEngine& engine);
// Marks the members of a domain synchronised in this cycle that left the
// directory and stopped answering as obsolete.
void MarkObsoleteMembers(ScanningEngine& engine, DomainWorkGroup& domain);

}  // namespace qv

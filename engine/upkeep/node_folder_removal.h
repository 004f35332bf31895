// RemoveNodeFolder: at the save, the folder of a device or user record that
// is marked deleted goes (its statistics files, notes and event log), and
// the first two characters of the record's name become "__".
//
// The folder is the record's folder template below DatabaseScript, as the
// engine log forms it. Only what lies strictly below DatabaseScript, as the
// cycle reached and holds it, is removed, from its descriptor
// (platform/tree_removal.h: no link is followed, a link inside goes as a
// link); a template that resolves to nothing, to the script folder itself
// or out of it removes nothing. A folder that cannot be removed stays
// (logged; a link on the way is said as a refusal once a cycle); the name
// is marked all the same.
//
// Used on the service thread.
#pragma once

namespace qv {

class DynamicData;
class ScanningEngine;

void RemoveNodeFolder(ScanningEngine& engine, DynamicData& record);

// The name with its first two characters (not bytes) as "_".
void MarkRemovedName(DynamicData& record);

}  // namespace qv

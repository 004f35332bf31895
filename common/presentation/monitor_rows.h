// The rows of monitors, responses and events in the console's tree lists: a
// monitor on a device or user with its events, its summary and its possible
// responses; a response with the monitors whose events trigger it; an event
// with its details and the responses that ran; the monitor and response rows
// of a domain or of a device or user.
//
// Reads the model and never changes it. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "common/presentation/tree_rows.h"
#include "common/records/monitor_response_item.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;
class EventObject;
class MonitorObject;

// FillTargetMonitorNodes flags.
inline constexpr unsigned kTargetRowsMonitors = 1u << 0;
inline constexpr unsigned kTargetRowsResponses = 1u << 1;
inline constexpr unsigned kTargetRowsRanResponses = 1u << 4;  // responses that ran, triggering monitors
inline constexpr unsigned kTargetRowsPausedMonitors = 1u << 5;

// The (event, response) pairs in which one of the node's responses (own;
// the domain's with `domainResponses`) answers one of the node's events of
// the monitor (any monitor without one), judged at the model's last scan.
// Each triggering response is listed once in `out` when given.
int CountTriggeredResponses(EngineData& model, const DynamicData& node, const MonitorObject* monitor,
                            bool ownResponses, bool domainResponses, std::vector<MonitorResponseItem>* out);

// An event row of the main window's monitor list. Answers the number of
// responses that ran (0 for a notification); 0 without an event or monitor.
int AddEventListNode(TreeRowTree& tree, TreeRowTree::RowId parent, EngineData& model, const MonitorObject* monitor,
                     bool hideResponses, const DynamicData* node, const EventObject* event);

// An event row under a monitor row, with its details. Answers as
// AddEventListNode; -1 without an event or monitor.
int AddMonitorEventNode(TreeRowTree& tree, TreeRowTree::RowId parent, EngineData& model,
                        const MonitorObject* monitor, bool hideResponses, const DynamicData* node,
                        const EventObject* event);

// A monitor's row on the node with its events, summary and possible
// responses; kNoRow for a missing monitor, an IP range monitor under a node
// or a paused monitor when paused monitors are not shown.
TreeRowTree::RowId AddMonitorNode(TreeRowTree& tree, TreeRowTree::RowId parent, EngineData& model,
                                  const DynamicData* node, const DomainWorkGroup* domain, MonitorResponseItem item,
                                  bool listResponses, bool showPaused);

// A response's row with the monitors whose events on the node trigger it.
// Answers how many of the node's events trigger it; -1 when the response
// does not exist.
int AddResponseNode(TreeRowTree& tree, TreeRowTree::RowId parent, EngineData& model, const DynamicData* node,
                    bool listMonitors, MonitorResponseItem item);

// The domain's own monitor and response rows. Answers 0.
int FillDomainMonitorNodes(TreeRowTree& tree, TreeRowTree::RowId monitorParent, TreeRowTree::RowId responseParent,
                           EngineData& model, bool showPaused, bool listResponses, bool listMonitors,
                           const DomainWorkGroup& domain);

// The monitor and response rows of a device or user (flags: the
// kTargetRows bits); `status` gets the one-line summary. Answers 1.
int FillTargetMonitorNodes(TreeRowTree& tree, TreeRowTree::RowId monitorParent, TreeRowTree::RowId responseParent,
                           EngineData& model, unsigned flags, std::string& status, const DomainWorkGroup* domain,
                           const DynamicData& node);

}  // namespace qv

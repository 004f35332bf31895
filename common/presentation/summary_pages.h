// The rich-text pages that explain a response or the targets of a monitor or
// response beside the console's lists and editors. They read the model and
// never change it; texts from outside are written as plain text lines (the
// control shows them as they are).
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/base/rich_text.h"

namespace qv {

class DynamicData;
class EngineData;
class MonitorObject;
class ResponseObject;

// The light grey background of template pages.
inline constexpr std::uint32_t kTemplateBackground = 15724527;

// Whether the response may run for the node: not deleted, a template or
// paused, and not ignoring the node's kind of events (user or device).
bool ResponseFitsNode(const ResponseObject& response, const DynamicData& node);

// The page of one response (the model resolves the mail login). 0 without a
// response, else 1.
int WriteResponseSummary(const ResponseObject* response, RichTextSink& edit, bool triggered,
                         const EngineData* model);

// The page of one monitor (the model names ports and logins; may be null).
// Nothing without a monitor.
void WriteMonitorSummary(const MonitorObject* monitor, RichTextSink& edit, const EngineData* model);

// The targets of a monitor or response: `targets` holds the count at element
// 0, then ids (bit 31 clear: a device or user by its record id, bits 0-30;
// bit 31 set: a domain, low 16 bits). -1 without a target list, else 1.
int WriteAssignedTargets(RichTextSink& edit, std::string_view caption, const std::vector<std::int32_t>* targets,
                         EngineData& model);

}  // namespace qv

// The hourly utilisation of a domain or of the whole database (the lowest
// and highest count seen in each hour of the day, and today's pair) as the
// windows show it: the texts of the drop-down lists and the two graphs that
// go to the graph window.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/records/domain_work_group.h"

namespace qv {

class GraphEngine;

// Today's pair: "lowest -> highest".
std::string UtilisationTodayText(const DomainStatistics& statistics);
// 24 items, for hour h: "(h -> h+1): lowest -> highest".
std::vector<std::string> UtilisationHourTexts(const DomainStatistics& statistics);

// The two graphs of the hourly counts, maximum first: x 1..24 for the hours
// 0..23, X texts "0", "0 -> 1" .. "23 -> 24", axis captions "Hour" and
// "Count", graph type 5, the whole range in view.
std::pair<std::shared_ptr<GraphEngine>, std::shared_ptr<GraphEngine>> UtilisationGraphs(
    const DomainStatistics& statistics, const std::string& minimumName, const std::string& maximumName);

}  // namespace qv

// The network search's copy of a search, free of widgets: the setup (device
// filter), the search options of the window's kind, the extra WQL text and
// the result list, as plain text for the clipboard or as the body of an HTML
// page. Both forms are built from the same pieces with their own markers
// (line end, indent, heading start and end, beginning). In the HTML form
// every text of a field is escaped and the results are the list's own HTML
// table, so a name found on a scanned machine cannot inject markup.
//
// The connect-as credentials are not among the pieces: a copy never holds
// the password (nor the user name).
//
// Pure; run it on the tree's thread.
#pragma once

#include <string>

#include "console/framework/row_tree.h"
#include "console/tools/network_search_query.h"

namespace qv {

// `caption` is the window's caption; `filter` the device filter text. The
// text form ends before the copy's footer line (the window adds it); the
// HTML form is the page's one line, "<ul>" to "</ul>".
std::string NetworkSearchCopy(SearchKind kind, const NetworkSearchFields& fields, const std::string& filter,
                              const std::string& caption, const RowTree& results, bool html);

}  // namespace qv

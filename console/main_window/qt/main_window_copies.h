// The main window's "Copy" commands over the list of the active page: the
// whole list as text to the clipboard (ExportClickClipboard) and as
// "copy.html" in the console's own folder (private_copy_page.h), opened
// through the shell service
// (ExportHTMLClick, never on the monitor page). The rows come from the
// row tree's exports, so a copy shows what the list shows: a list whose
// cells are computed on demand (the monitor matrix) passes its cell texts,
// the others leave `texts` empty for the rows' own texts.
//
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "console/framework/console_services.h"
#include "console/framework/row_tree_export.h"
#include "console/framework/row_tree.h"
#include "console/main_window/popup_commands.h"

namespace qv {

void CopyListToClipboard(ConsoleServices& services, const RowTree& list, const std::vector<std::string>& headers,
                         const std::string& pageCaption, const std::string& statusMessage,
                         const RowTextFunction& texts = {});

// False when nothing was written: on the monitor page, or when the page
// could not be created.
bool CopyListAsHtml(ConsoleServices& services, MainPage page, const RowTree& list,
                    const std::vector<std::string>& headers, const std::string& windowCaption,
                    const std::string& pageCaption, const RowTextFunction& texts = {});

}  // namespace qv

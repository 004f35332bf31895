// The main window's copies of its lists: the whole list of the active page
// as plain text for the clipboard or as an HTML page opened in the browser,
// the status message for the clipboard, and the key that copies the focused
// cell. The list's own content (its rows as tab-separated text, or as an
// HTML table) comes from the list's model; these functions frame it.
//
// Every text of the window in the page (the page and window captions) is
// escaped; the table is taken as the list's model wrote it.
#pragma once

#include <string>

namespace qv {

class Clock;
class HTMLEngine;

// "\r<page>\r\rResult:\r\r<list><status>\r\r---------\rQuorvantis Server
// Monitoring copytime: <now>".
std::string MainListClipboardText(const std::string& pageCaption, const std::string& listText,
                                  const std::string& statusMessage, const Clock& clock);

// The HTML copy into `path` (the window caption as title): the page caption
// in a blue block, the list's table, the footer; closed and opened with the
// engine's opener. Answers HTMLEngine::Open's result when it failed (nothing
// written), else Close's.
int WriteMainListPage(HTMLEngine& engine, const std::string& path, const std::string& windowCaption,
                      const std::string& pageCaption, const std::string& listTable);

// The status message without any "Clipboard:" and without surrounding
// blanks: what a click on the status bar copies.
std::string StatusClipboardText(const std::string& statusMessage);

// Only the key "C" with exactly the Ctrl modifier copies a cell.
bool IsCopyCellKey(int key, bool ctrl, bool shift, bool alt);

}  // namespace qv

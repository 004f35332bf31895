// The graph window's copies of its data: every visible graph's points of
// its visible range as a plain text for the clipboard (bare "\r" line ends,
// tab-separated columns) or as an HTML page. Times and values are written in
// the formats of the window's current graph.
//
// Every text that comes from a graph or the window (names, captions, value
// texts, the window caption) is escaped on its way into the page; the page's
// own markup is fixed.
//
// Thread-safety: none; the functions touch only what they are given.
#pragma once

#include <span>
#include <string>

namespace qv {

class Clock;
class GraphEngine;
class HTMLEngine;

// The plain-text copy, "\rVisualization: <caption>\r..." to the footer line
// "Quorvantis Server Monitoring copytime: <now>".
std::string GraphDataText(std::span<GraphEngine* const> graphs, const GraphEngine& formats,
                          const std::string& caption, const Clock& clock);

// Writes the HTML copy into `path` through `engine` (title "Visualization",
// the style sheet) and closes it, opening it with the engine's document
// opener. Answers HTMLEngine::Open's result when the page could not be
// opened (nothing is written then), else Close's.
int WriteGraphDataPage(HTMLEngine& engine, const std::string& path, std::span<GraphEngine* const> graphs,
                       const GraphEngine& formats, const std::string& caption, const Clock& clock);

}  // namespace qv

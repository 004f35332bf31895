// CheckHtml: a strict reading of a page the system writes (a report, a copy
// page, a help page), stricter than a browser, which mends what it is given
// without a word. A page is clean when:
//  - it starts with a document type, then <html>, a <head> that is closed
//    before <body>, and <body>; nothing but blanks and comments follows
//    </html>;
//  - every element but the void ones (br, hr, img, meta, link, input, col,
//    area, base, param) is closed explicitly, in the order it was opened; a
//    void element has no end tag, and only a void element may close itself
//    ("<br />");
//  - element names are known HTML names;
//  - tables hold captions, column groups, row groups and rows only, rows
//    hold cells only, lists hold items only (and the other way round: a
//    cell's parent is a row, an item's parent a list); a paragraph holds no
//    block (a table, a div, a list, a heading, another paragraph); a link
//    holds no link; title, meta and link stay in the head;
//  - no text but blanks stands directly in html, head, a table, a row group,
//    a row or a list;
//  - attribute values are quoted or plain tokens, no attribute comes twice
//    in one tag, and no id or anchor name comes twice in the page;
//  - every "&" starts a complete character reference ("&nbsp;", "&#39;",
//    "&#x27;"; the named ones from a list of common names);
//  - the bytes are UTF-8 without control characters but tab, CR and LF.
// script and style hold raw text up to their end tag; comments are skipped.
//
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

struct HtmlCheck {
  // What is wrong, each as "line N: what"; empty for a clean page.
  std::vector<std::string> problems;
  // The href and src values, in page order, as written (references not
  // decoded).
  std::vector<std::string> links;
  // The text of <title>.
  std::string title;
  // The text of the page's elements (not of script, style and title), its
  // character references left as written; blanks collapsed to one.
  std::string text;
};

HtmlCheck CheckHtml(std::string_view page);

// The problems, one a line, for a test failure message.
std::string ProblemText(const HtmlCheck& check);

}  // namespace qv::test

#include "console/main_window/list_copies.h"

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"
#include "platform/clock.h"

namespace qv {

std::string MainListClipboardText(const std::string& pageCaption, const std::string& listText,
                                  const std::string& statusMessage, const Clock& clock) {
  return "\r" + pageCaption + "\r\r" + "Result:\r\r" + listText + statusMessage + "\r" + "\r---------" + "\r" +
         "Quorvantis Server Monitoring copytime: " + clock.Now().SecondsText().value_or(std::string());
}

int WriteMainListPage(HTMLEngine& engine, const std::string& path, const std::string& windowCaption,
                      const std::string& pageCaption, const std::string& listTable) {
  const int opened = engine.Open(path, TextTools::EscapeHtml(windowCaption), true, "");
  if (opened <= 0) return opened;
  engine.WriteLine(engine.DivText(TextTools::EscapeHtml(pageCaption),
                                  "color: blue; font-size: 16px; font-weight: bold;", "", ""),
                   true);
  engine.WriteLine(listTable, false);
  engine.WriteLine(engine.FooterText(), false);
  return engine.Close(true);
}

std::string StatusClipboardText(const std::string& statusMessage) {
  const std::string text = TextTools::ReplaceAll(statusMessage, "Clipboard:", "");
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsCopyCellKey(int key, bool ctrl, bool shift, bool alt) { return key == 'C' && ctrl && !shift && !alt; }

}  // namespace qv

#include "console/main_window/qt/main_window_copies.h"

#include "common/presentation/html_engine.h"
#include "console/framework/row_tree_export.h"
#include "console/main_window/list_copies.h"
#include "console/framework/private_copy_page.h"

namespace qv {
namespace {

RowTextFunction CellsOf(const RowTree& list, const RowTextFunction& texts) {
  if (texts) return texts;
  return [&list](TreeRowTree::RowId row, int column) {
    const TreeRowRecord* record = list.Row(row);
    return record != nullptr ? DefaultRowText(*record, column) : std::string();
  };
}

}  // namespace

void CopyListToClipboard(ConsoleServices& services, const RowTree& list, const std::vector<std::string>& headers,
                         const std::string& pageCaption, const std::string& statusMessage,
                         const RowTextFunction& texts) {
  if (services.clipboard == nullptr) return;
  const Clock& clock = services.clock != nullptr ? *services.clock : SystemClock();
  services.clipboard->SetText(
      MainListClipboardText(pageCaption, RowTreeAsText(list, headers, CellsOf(list, texts)), statusMessage, clock));
}

bool CopyListAsHtml(ConsoleServices& services, MainPage page, const RowTree& list,
                    const std::vector<std::string>& headers, const std::string& windowCaption,
                    const std::string& pageCaption, const RowTextFunction& texts) {
  if (page == MainPage::kMonitors || page == MainPage::kDashboard) return false;
  const Clock& clock = services.clock != nullptr ? *services.clock : SystemClock();
  HTMLEngine html(clock, services.shell);
  const std::optional<std::string> path = FreshCopyPageOrSay(services.messages, "copy.html");
  if (!path) return false;
  return WriteMainListPage(html, *path, windowCaption, pageCaption,
                           RowTreeAsHtmlTable(list, headers, CellsOf(list, texts))) == HTMLEngine::kDone;
}

}  // namespace qv

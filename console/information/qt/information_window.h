// InformationWindow: the frame that the device and the user information
// windows share, on TovaWindowBase. A menu bar (the window adds its menus),
// the content index IndexList (a RowTreeView over the index's rows) on the
// left of the page stack, the Apply and Close buttons, and a status bar of
// three panels (0 the window's own, 1 the task deadline behind its button,
// 2 the window's status texts). It keeps the "Copy key" / "Copy value"
// texts of the lists and binds them through the list view handler, and the
// lists that "Copy table" copies (RegisterCopyList; the window names the
// list a Tag chooses and the copy's title through CopyTarget).
//
// A window adds its pages in form order (AddPage) and calls FinishIndex;
// choosing a row of the index makes its page active and calls PageChosen.
//
// A record belongs to the database it was read from. When the console's
// change check finds another database at the mounted path and shows that
// one (docs/mounting.md), a window keeps the record it read and what the
// user typed, never takes the other database's record of the same id, says
// so, and refuses every change (KeepsRecordOfReplacedDatabase,
// RefuseChange).
//
// User-interface thread only.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/framework/qt/row_tree_model.h"
#include "console/framework/qt/row_tree_view.h"
#include "console/framework/qt/tova_window_base.h"
#include "console/information/device_copy.h"
#include "console/information/information_index.h"
#include "console/information/node_commits.h"
#include "console/information/node_form.h"
#include "console/information/qt/information_list_host.h"
#include "console/lists/client_list_settings.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

class ClientSetupData;
class DynamicData;
class ListViewBinding;

class InformationWindow : public TovaWindowBase, public InformationListHost {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kMinimumWidth = 750;
  static constexpr int kMinimumHeight = 580;
  static constexpr const char* kNoDeadline = "No deadline";
  // Said while the window keeps a record of a database that another one
  // replaced (KeepsRecordOfReplacedDatabase).
  static constexpr const char* kReplacedRecordText =
      "The database was replaced by another one: this window shows a record of the database read before, and "
      "nothing of it can be applied";

  ~InformationWindow() override;

  ClientSetupData& Settings() override { return settings_; }
  VListViewHandler& Handler() override { return handler_; }
  void KeepSelectedTexts(const std::string& key, const std::string& value) override;
  void ValueToClipBoard(int which) override;
  // CopyTo_HTML_Txt: the registered list that the item's Tag chooses, as an
  // HTML page opened by the shell or as text on the clipboard. False when
  // the window names no list, the list is not registered or the page was
  // not written.
  bool CopyToHtmlTxt(int tag) override;
  // The window's clock (the services' one, else the system's).
  DateTime Now() override;
  const ClientListSettings& ListSettings() const { return listSettings_; }

  // A page's list that "Copy table" copies as `table`; `filters` adds what
  // the page filters by (the legend, the dates) to the copy.
  void RegisterCopyList(int table, const RowTree* tree, std::vector<std::string> headers,
                        std::function<void(DeviceCopyRequest&)> filters = {});

  // Selects the first index node whose page Tag is `tag` (the page becomes
  // active); false when none.
  bool SelectPage(int32_t tag);
  // The Tag of the active page; 0 before any.
  int32_t ActivePageTag() const;
  // Asked before an order shows another record (named) in place of one
  // whose changes were not applied (TakeRecordOrder).
  static std::string ReuseQuestion(const std::string& recordName);
  // The status panels 0 to 2.
  std::string StatusText(int panel) const;
  void SetStatusPanel(const std::string& text);

  RowTreeView& IndexList() { return *indexView_; }
  QStackedWidget& Pages() { return *pages_; }
  QPushButton& ApplyButton() { return *applyButton_; }
  const InformationIndex& Index() const { return index_; }

 protected:
  // `pagesName` names the page stack; `panelName` status panel 0.
  InformationWindow(TovaActiveEditor& entry, ConsoleServices& services, ClientSetupData& settings,
                    InformationIndex index, const char* pagesName, const char* panelName, int32_t deadlineTag);

  // A page chosen in the index is active now; `loading` while a record is
  // being shown (the pages show at its end).
  virtual void PageChosen(const InformationIndexNode& node) = 0;

  void AddPage(int32_t tag, QWidget* page);
  // Fills the index from the pages added; the first page becomes active.
  // A page brought forward for a refused number is chosen as its index row
  // is (SelectPage), and the refusal shows in status panel 2 as well.
  void FinishIndex();
  // Whether a page holds a number the user typed that is no value of its
  // range: a change not applied, as a change of the form is.
  bool TypedNumbersStand() const;
  QWidget* PageWidget(int32_t tag) const;
  QWidget* ActivePage() const;
  int ActivePageIndex() const { return pages_->currentIndex(); }
  QMenuBar& MenuBar() { return *menuBar_; }
  QHBoxLayout& StatusLayout() { return *statusLayout_; }
  QLabel& Panel(int panel) { return *panels_[static_cast<std::size_t>(panel)]; }
  // The deadline panel and its button: the date (red once its day has
  // passed by the window's clock) or "No deadline".
  void ShowDeadline(const DynamicData& record);
  // After a menu command of the record window: kCommitted reloads the
  // pages (`reload`), kClose closes the window without asking (the record
  // is gone); the menus follow (`menus`) and the commits' status shows.
  void AfterNodeEdit(NodeEditResult result, const NodeCommits& commits, const std::function<void()>& reload,
                     const std::function<void()>& menus);
  // Asked when the model changed, before the record is read again: whether
  // the record shown was read from a database that another one has replaced
  // since (the model now is that one's). The window then keeps its copy,
  // says so in its status panel (kReplacedRecordText) and refuses every
  // change; it stays so until the window shows a record again.
  bool KeepsRecordOfReplacedDatabase();
  bool HoldsReplacedRecord() const { return replacedRecord_; }
  // Before a change the window sends (Apply, a menu's change): when it may
  // not (the record of a replaced database, or the console's changes
  // denied: ClientSetupData::ChangeDeniedReason), says why in the status
  // panel and a box, and answers true.
  bool RefuseChange();
  // After an Apply that was written: `reload` fills the form anew from the
  // copy, keeping a changed note that was not saved (still changed).
  static void ReloadKeepingNote(NodeForm& form, bool noteSaved, const std::function<void()>& reload);

  // An order of the window's kind (Enter in a list, a double click in the
  // data analysis, a dashboard row) for the record `recordId`, named
  // `recordName`, on the page `page`, in this window, which shows `shownId`
  // (0: none yet). Changes not applied are never dropped unasked: for its
  // own record the window keeps them and only shows the page; before
  // another record takes their place it asks, as a close does
  // (ReuseQuestion), and "No" keeps them. (A record of a replaced database
  // is never the one asked for, whatever its id.) Otherwise `load` reads
  // the record (false: it is gone, the window closes) and `showRecord` shows
  // it, the numbers typed for the record shown before dropped. Either way
  // the window the user asked for comes in front of the others, the main
  // window among them. Answers the order.
  int32_t TakeRecordOrder(uint32_t shownId, uint32_t recordId, const std::string& recordName, int32_t page,
                          const std::function<bool()>& load, const std::function<void()>& showRecord);

  // What a "Copy table" Tag copies: the table and mode, the record's display
  // name, the page's title and the HTML file's name.
  struct CopyTarget {
    DeviceCopyChoice choice;
    std::string displayName;
    std::string title;
    std::string fileName;
    CopyWindow window = CopyWindow::kDevice;
  };
  // None (the default) when the window shows nothing to copy.
  virtual std::optional<CopyTarget> CopyTargetOf(int tag);

  // Captions shown as they are: no "&" becomes a hot key.
  static QString MenuText(const std::string& text);

 private:
  struct PageEntry {
    int32_t tag = 0;
    QWidget* page = nullptr;
  };
  struct CopyList {
    int table = 0;
    const RowTree* tree = nullptr;
    std::vector<std::string> headers;
    std::function<void(DeviceCopyRequest&)> filters;
  };
  void IndexListChange(TreeRowTree::RowId row);

  ClientSetupData& settings_;
  ClientListSettings listSettings_;
  VListViewHandler handler_;
  InformationIndex index_;
  RowTree indexTree_;
  RowTreeModel indexModel_{indexTree_};
  std::unique_ptr<ListViewBinding> indexBinding_;
  RowTreeView* indexView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QHBoxLayout* statusLayout_ = nullptr;
  QToolButton* deadline_ = nullptr;
  std::vector<PageEntry> pageTable_;
  std::vector<CopyList> copyLists_;
  std::array<QLabel*, 3> panels_{};
  QPushButton* applyButton_ = nullptr;
  std::string selectedKey_;
  std::string selectedValue_;
  bool selectingPage_ = false;
  // The identity of the database the record shown was read from, and
  // whether another one replaced it since.
  std::uint64_t shownIdentity_ = 0;
  bool replacedRecord_ = false;
};

}  // namespace qv

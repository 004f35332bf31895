// The editors' pages bind their widgets to a PageState by object name: a
// widget whose name the state holds shows the state's value, and its value
// goes back into the state under the same name. Line edits (not those of a
// combo box), check boxes, spin boxes, plain text edits, radio buttons, date
// edits, group boxes holding a button group (the checked id) and combo boxes
// (editable: the text; else the current item's data) are bound. A button
// group keeps its choice when the state names no item of it.
//
// User-interface thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace qv {

class PageState;
struct PageText;

// Limits each text control of `texts` among `root`'s widgets (a line edit,
// a memo) to the room of its field; an editable combo box's edit keeps a
// longer text whole (KeepWholeInField), for the page's check to refuse.
void LimitPageTexts(QWidget& root, const std::vector<PageText>& texts);

// The state's values into the page's named widgets.
void LoadPageState(QWidget& page, const PageState& state);
// The page's named widgets into the state, but those named in `skip`.
void StorePageState(QWidget& page, PageState& state, const std::set<std::string>& skip = {});

// Named widgets of the pages.
QCheckBox* Check(QWidget* parent, const char* name, const char* text);
// A record's flag box whose look says its state, whenever it changes (a
// load included): "Pause" bold and red while checked, "Template" bold.
enum class FlagLook { kPause, kTemplate };
QCheckBox* FlagCheck(QWidget* parent, const char* name, const char* text, FlagLook look);
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high);
QLineEdit* Edit(QWidget* parent, const char* name, int length);
// A group of radio buttons whose ids are the items; named for the state.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* caption, const std::vector<std::string>& texts);

}  // namespace qv

#include "console/information/qt/device_notes_page.h"

#include <QVBoxLayout>

#include "console/information/qt/device_info_window.h"

namespace qv {

DeviceNotesPage::DeviceNotesPage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  NoteHost host;
  host.form = [&window]() -> NodeForm& { return window.Form(); };
  host.record = [&window]() -> const DynamicData& { return window.Information().Device(); };
  host.denied = [&window] { return window.Information().ChangesDenied(); };
  host.status = [&window](const std::string& text) { window.SetStatusPanel(text); };
  host.services = &window.Services();
  host.settings = &window.Settings();
  host.kind = "Device Information";
  auto* layout = new QVBoxLayout(this);
  pane_ = new NotePane(std::move(host), this);
  layout->addWidget(pane_);
}

}  // namespace qv

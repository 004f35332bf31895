// The Graphs page of the device information window: the ping, processor
// and memory graphs of the device's statistics files, each in a box with a
// graph pane (graph_pane.h), 14 days before to 1 day after the database's
// last save. The files are read once; a change of the device (Changed)
// reads them again at the next show. Ping and Memory take a third of the
// page's height each, Processor the rest.
//
// User-interface thread only.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <array>

#include "console/information/qt/device_page.h"

namespace qv {

class GraphPane;

class DeviceGraphsPage : public DevicePage {
  Q_OBJECT

 public:
  DeviceGraphsPage(TDeviceInfo& window, QWidget* parent);

  void Changed() override { shown_ = false; }
  void ShowPage() override;

  QLabel& Information() { return *information_; }
  QGroupBox& Box(int index) { return *boxes_[static_cast<std::size_t>(index)]; }
  GraphPane* Pane(int index) { return panes_[static_cast<std::size_t>(index)]; }
  // How many times the files were read (tests).
  int Reads() const { return reads_; }

 private:
  QLabel* information_ = nullptr;
  std::array<QGroupBox*, 3> boxes_{};
  std::array<GraphPane*, 3> panes_{};
  bool shown_ = false;
  int reads_ = 0;
};

}  // namespace qv

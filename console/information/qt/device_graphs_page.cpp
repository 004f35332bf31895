#include "console/information/qt/device_graphs_page.h"

#include <QVBoxLayout>

#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/qt/plain_text_widgets.h"
#include "console/information/device_graphs.h"
#include "console/information/graph_pane.h"
#include "console/information/qt/device_info_window.h"

namespace qv {

DeviceGraphsPage::DeviceGraphsPage(TDeviceInfo& window, QWidget* parent) : DevicePage(window, parent) {
  auto* layout = new QVBoxLayout(this);
  information_ = PlainLabel(this);
  information_->setObjectName(QStringLiteral("GraphInformation"));
  layout->addWidget(information_);
  for (std::size_t i = 0; i < kDeviceGraphBoxes.size(); ++i) {
    auto* box = new QGroupBox(QString::fromLatin1(kDeviceGraphBoxes[i].caption), this);
    box->setObjectName(QString::fromLatin1(kDeviceGraphBoxes[i].name));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(2, 2, 2, 2);
    // Ping and Memory one part each, Processor the rest.
    layout->addWidget(box, i == 1 ? 2 : 1);
    boxes_[i] = box;
  }
}

void DeviceGraphsPage::ShowPage() {
  if (shown_) return;
  for (GraphPane* pane : panes_) {
    if (pane != nullptr) pane->RemoveGraph(0);
  }
  const DynamicData& device = Window().Information().Device();
  EngineData& model = Window().Information().Model();
  const std::string off = DeviceGraphsInformation(model, device);
  information_->setText(QString::fromStdString(off));
  for (QGroupBox* box : boxes_) box->setVisible(off.empty());
  if (!off.empty()) return;
  ++reads_;
  const std::string folder = Window().Settings().NodeFolder(&device);
  const std::string root = Window().Settings().DatabaseScriptPathOrDefault();
  const double lastSave = model.store.lastScan;
  for (std::size_t i = 0; i < kDeviceGraphBoxes.size(); ++i) {
    DeviceGraphRead read = ReadDeviceGraphs(root, folder, kDeviceGraphBoxes[i]);
    boxes_[i]->setTitle(QString::fromStdString(read.caption));
    if (read.graphs.empty()) continue;
    if (panes_[i] == nullptr) {
      panes_[i] = new GraphPane(true, Window().Entry().record, &Window().Services(), nullptr, boxes_[i]);
      boxes_[i]->layout()->addWidget(panes_[i]);
    }
    int32_t first = 0;
    for (const auto& graph : read.graphs) {
      const int32_t id = panes_[i]->AddGraphCopy(graph.get());
      if (first == 0) first = id;
      panes_[i]->SetTimeWindow(id, 0, 0, lastSave + 1.0, lastSave - 14.0);
    }
    panes_[i]->SelectGraph(first);
  }
  shown_ = true;
}

}  // namespace qv

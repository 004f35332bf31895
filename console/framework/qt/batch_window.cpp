#include "console/framework/qt/batch_window.h"

namespace qv {

BatchWindow::BatchWindow(TovaActiveEditor& entry, std::function<EngineData*()> model,
                         const BatchWorkerOptions& workers)
    : poster_(entry) {
  BatchControl::Seams seams;
  seams.timer = &timer_;
  seams.poster = &poster_;
  seams.statusWindows = &statusWindows_;
  seams.modelSource = std::move(model);
  seams.workers = workers;
  engine_ = std::make_unique<BatchControl>(seams);
  timer_.SetEngine(engine_.get());
}

BatchWindow::~BatchWindow() {
  timer_.Stop();
  timer_.SetEngine(nullptr);
}

int32_t BatchWindow::HandleOrder(const TovaOrderItem& order) {
  return engine_->HandleOrder(BatchOrder{order.group, order.command, order.data, order.extra});
}

WindowFactory BatchWindow::Factory(std::function<EngineData*()> model, BatchWorkerOptions workers) {
  return [model = std::move(model), workers = std::move(workers)](TovaActiveEditor& entry) -> TovaWindow* {
    return new BatchWindow(entry, model, workers);
  };
}

}  // namespace qv

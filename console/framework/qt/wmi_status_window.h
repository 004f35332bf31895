// TWMI_Status: the status window of one batch job, the window the batch
// engine opens on order {99, 8201, job number, caption}. It draws its
// BatchStatusModel: a two-column grid of computer and result, one row per
// target, the two status-bar panels (counts; threads running or "Idle"),
// "Abort" (the model's Abort, which the caption then shows) and "Hide",
// shown only for job number 0. The batch engine owns the window (it is no
// window kind of the registry); closing it only hides it.
//
// QtBatchStatusWindows: the factory the console hands the batch engine.
//
// User-interface thread only.
#pragma once

#include <QWidget>
#include <memory>

#include "common/connectors/batch_status_model.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qv {

class TWMI_Status : public QWidget, public BatchStatusWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 338;
  static constexpr int kHeight = 376;
  static constexpr int kMinimumWidth = 320;
  static constexpr int kMinimumHeight = 300;

  TWMI_Status(int32_t jobNumber, BatchQuery* job);
  ~TWMI_Status() override;

  // Draws the model, then shows the window and brings it to the front.
  void Show() override;

  QTableWidget& List() { return *list_; }
  QPushButton& AbortButton() { return *abort_; }
  QPushButton& HideButton() { return *hide_; }
  std::string PanelText(int panel) const;

 protected:
  void Refreshed() override;

 private:
  QTableWidget* list_ = nullptr;
  QPushButton* abort_ = nullptr;
  QPushButton* hide_ = nullptr;
  QLabel* panels_[2] = {};
};

class QtBatchStatusWindows : public BatchStatusWindowFactory {
 public:
  std::unique_ptr<BatchStatusWindow> Create(int32_t jobNumber, BatchQuery* job) override;
};

}  // namespace qv

#include "console/framework/tova_core.h"

#include <algorithm>
#include <atomic>

namespace qv {
namespace {

std::atomic<int32_t> lastInstanceNumber{0};

constexpr const char* kKindNames[TovaCore::kKindCount] = {
    "Batch Engine",  "Device Information", "User Information", "Visualization Engine", "WMI Browser",
    "Address Tracker", "Data analysis",    "KX Software Online", "Data Finder",        "Dummy",
    "Port Test",     "Preferences",        "Monitor Editor",   "Response Editor",      "SNMP Browser",
    "Network tools", "Domain Report",      "Domains",          "Notifications",        "Detail list",
    "Device List Editor", "TCP Port Editor"};

// The kinds sharing the batch engine's callback.
bool IsBatchKind(int index) { return index == 0 || index == 7 || index == 9; }

// CloseAllWindows visits the kinds' lists in this order, the batch engine's
// last.
constexpr int kCloseOrder[] = {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 16, 15, 17, 18, 19, 20, 21, 0};

}  // namespace

// ---- KindCallback ----

int32_t KindCallback::Open(TovaActiveEditor& entry) {
  for (const Held& held : windows_) {
    if (held.entry == &entry) return 0;
  }
  if (!factory) return 0;
  TovaWindow* window = factory(entry);
  if (window == nullptr) return 0;
  entry.window = window->HasWindow() ? window : nullptr;
  windows_.push_back({&entry, window});
  return 1;
}

int32_t KindCallback::Deliver(const TovaOrderItem& order) {
  const bool broadcast = order.command >= TovaOrder::kBroadcastCommand;
  for (size_t i = 0; i < windows_.size(); ++i) {
    const int32_t answer = windows_[i].window->HandleOrder(order);
    if (!broadcast && answer != 0) return answer;
  }
  return 0;
}

int32_t KindCallback::Status(const TovaActiveEditor& entry) const {
  for (const Held& held : windows_) {
    if (held.entry == &entry) return held.window->Status();
  }
  return 0;
}

int32_t KindCallback::Close(const TovaActiveEditor& entry) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->entry != &entry) continue;
    TovaWindow* window = it->window;
    windows_.erase(it);  // the window leaves the list before it goes
    window->Dispose();
    return 1;
  }
  return -1;
}

void KindCallback::CloseAll() {
  std::vector<Held> windows;
  windows.swap(windows_);
  for (const Held& held : windows) held.window->Dispose();
}

// ---- TovaCore ----

TovaCore::TovaCore(WindowMenu* menu) : menu_(menu), mainRecord_(std::make_unique<TovaOrder>()) { BuildKindTable(); }

TovaCore::~TovaCore() {
  CloseAllWindows();
  for (TovaActiveEditor* entry : open_) delete entry;
}

int32_t TovaCore::LastInstance() { return lastInstanceNumber.load(); }

void TovaCore::BuildKindTable() {
  auto batch = std::make_unique<KindCallback>();
  KindCallback* batchCallback = batch.get();
  callbacks_.resize(kKindCount);
  callbacks_[0] = std::move(batch);
  kinds_.resize(kKindCount);
  for (int i = 0; i < kKindCount; ++i) {
    TovaEditor& kind = kinds_[static_cast<size_t>(i)];
    kind.group = i == 0 ? kBatchGroup : i;
    kind.kindId = 255 + i;
    kind.displayName = kKindNames[i];
    if (IsBatchKind(i)) {
      kind.callback = batchCallback;
    } else {
      callbacks_[static_cast<size_t>(i)] = std::make_unique<KindCallback>();
      kind.callback = callbacks_[static_cast<size_t>(i)].get();
    }
  }
}

void TovaCore::RegisterFactory(int kindIndex, WindowFactory factory) {
  if (kindIndex < 0 || kindIndex >= kKindCount) return;
  kinds_[static_cast<size_t>(kindIndex)].callback->factory = std::move(factory);
}

TovaEditor* TovaCore::KindById(int32_t kindId) {
  for (TovaEditor& kind : kinds_) {
    if (kind.kindId == kindId) return &kind;
  }
  return nullptr;
}

int32_t TovaCore::Dispatch(int32_t group, const TovaOrderItem& order) {
  std::vector<const KindCallback*> offered;
  for (size_t i = 0; i < open_.size(); ++i) {
    TovaActiveEditor* entry = open_[i];
    if (group != 0 && entry->group != group) continue;
    // A kind's callback offers the order to all its windows at once; later
    // entries of the kind would only repeat the same answers.
    if (std::find(offered.begin(), offered.end(), entry->callback) != offered.end()) continue;
    offered.push_back(entry->callback);
    const int32_t answer = entry->callback->Deliver(order);
    if (answer > 0) return answer;
    if (answer < 0) {
      Refresh();
      return kNoKind;
    }
  }
  if (order.command >= TovaOrder::kBroadcastCommand) return kBroadcastDone;
  if (order.command >= TovaOrder::kNoOpenCommand) return kNotTaken;
  for (TovaEditor& kind : kinds_) {
    if (kind.callback == nullptr || kind.group != group) continue;
    if (!kind.callback->factory) return kNoKind;  // a kind without a window class opens nothing
    auto* entry = new TovaActiveEditor;
    entry->kindId = kind.kindId;
    entry->group = kind.group;
    entry->instance = ++lastInstanceNumber;
    entry->displayName = kind.displayName;
    entry->callback = kind.callback;
    records_.push_back(std::make_unique<TovaOrder>());
    entry->record = records_.back().get();
    entry->mainRecord = mainRecord_.get();
    if (Attach(kind, *entry) <= 0) {
      records_.pop_back();
      delete entry;
      return kOpenFailed;
    }
    return kind.callback->Deliver(order);
  }
  return kNoKind;
}

int32_t TovaCore::Attach(const TovaEditor& kind, TovaActiveEditor& entry) {
  const int32_t opened = kind.callback->Open(entry);
  if (opened <= 0) return -1;
  entry.record->SetNext(mainRecord_->Next());
  mainRecord_->SetNext(entry.record);
  open_.push_back(&entry);
  return opened;
}

int32_t TovaCore::Detach(const TovaEditor& kind, TovaActiveEditor& entry) {
  if (kind.callback->Close(entry) <= 0) return -1;
  RetireRecord(entry.record);
  const auto it = std::find(open_.begin(), open_.end(), &entry);
  if (it == open_.end()) return -1;
  open_.erase(it);
  return 1;
}

void TovaCore::RetireRecord(TovaOrder* retiring) {
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (it->get() != retiring) continue;
    for (TovaOrder* record = mainRecord_.get(); record != nullptr; record = record->Next()) {
      if (record->Next() == retiring) {
        record->SetNext(retiring->Next());  // the retired record keeps its own next
        break;
      }
    }
    retired_.push_back(std::move(*it));
    records_.erase(it);
    return;
  }
}

int32_t TovaCore::Refresh() {
  if (menu_) menu_->Clear();
  int32_t closed = 0;
  bool items = false;
  size_t i = 0;
  while (i < open_.size()) {
    TovaActiveEditor* entry = open_[i];
    if (entry->callback->Status(*entry) < 0) {
      if (entry->window != nullptr && entry->window->DeferDisposal()) {
        ++i;  // kept for a later refresh, out of the menu
        continue;
      }
      ++closed;
      TovaEditor* kind = KindById(entry->kindId);
      if (kind == nullptr || Detach(*kind, *entry) <= 0) {
        // No window holds the entry any more: it leaves the list all the same.
        open_.erase(open_.begin() + static_cast<long>(i));
      }
      DeleteEntry(entry);
      continue;
    }
    if (entry->window != nullptr && menu_) {
      menu_->AddItem(entry->displayName + ": " + entry->window->Caption(), entry->instance);
      items = true;
    }
    ++i;
  }
  if (menu_) menu_->SetEnabled(items);
  return closed;
}

void TovaCore::DeleteEntry(TovaActiveEditor* entry) {
  RetireRecord(entry->record);
  delete entry;
}

void TovaCore::PurgeRetired() { retired_.clear(); }

void TovaCore::CloseAllWindows() {
  for (int index : kCloseOrder) kinds_[static_cast<size_t>(index)].callback->CloseAll();
  // The entries stay, without the windows they named: a later refresh lists
  // and reads no disposed window.
  for (TovaActiveEditor* entry : open_) entry->window = nullptr;
}

void TovaCore::DrainOrders(const std::function<void(const TovaOrderItem&)>& mainHandler) {
  for (TovaOrder* record = mainRecord_.get(); record != nullptr; record = record->Next()) {
    if (record->PendingCount() <= 0) continue;
    // The batch leaves the record before it runs: what its orders post into
    // this record waits for the next drain.
    const std::vector<TovaOrderItem> batch = record->TakeOrders();
    for (const TovaOrderItem& order : batch) {
      if (order.group == 0) {
        mainHandler(order);
      } else {
        Dispatch(order.group, order);
        Refresh();
      }
    }
  }
  PurgeRetired();
}

}  // namespace qv

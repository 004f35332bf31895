// RecordChain: the link from one chained record to the next, shared by every
// record kind the model keeps as a singly linked chain (devices and users,
// domains, monitors, responses, port-map, merge and pairing blocks).
//
// A record class derives from RecordChain<itself> and keeps its own public
// chain methods, built on the protected ones here. The link lives beside the
// record's image, never in it: the image's 4-byte chain slot cannot hold a
// pointer. Each record owns the record after it. Destroying a record destroys
// the records after it one at a time, so that a chain of any length never
// recurses. A copy of a record starts unchained, and assigning one record to
// another keeps the target's own link: copying moves images, never chains.
//
// No lock: one thread uses a chain at a time.
#pragma once

#include <memory>
#include <utility>

namespace qv {

template <typename Record>
class RecordChain {
 protected:
  RecordChain() = default;
  RecordChain(const RecordChain&) noexcept {}
  RecordChain& operator=(const RecordChain&) noexcept { return *this; }
  ~RecordChain() { Destroy(std::move(next_)); }

  // The record after this one; null at the end of the chain.
  Record* NextRecord() const { return next_.get(); }
  // Puts `next` (and its chain) after this record and answers the records
  // that were there, still chained.
  std::unique_ptr<Record> ExchangeNext(std::unique_ptr<Record> next) {
    next_.swap(next);
    return next;
  }
  // Ends the chain at this record and answers the rest.
  std::unique_ptr<Record> DetachNextRecord() { return std::move(next_); }
  // A copy of the chain from this record to its end: `copy` makes each
  // record's copy (a new, unchained record), and the copies are chained in
  // the same order.
  template <typename Copy>
  std::unique_ptr<Record> CloneChainWith(Copy copy) const {
    std::unique_ptr<Record> head = copy(static_cast<const Record&>(*this));
    RecordChain* tail = head.get();
    for (const RecordChain* r = next_.get(); r != nullptr; r = r->next_.get()) {
      tail->next_ = copy(static_cast<const Record&>(*r));
      tail = tail->next_.get();
    }
    return head;
  }
  // The number of records from this one to the end of the chain.
  int ChainLength() const {
    int length = 0;
    for (const RecordChain* r = this; r != nullptr; r = r->next_.get()) ++length;
    return length;
  }

 private:
  static void Destroy(std::unique_ptr<Record> rest) {
    // Taking each record's successor before the record goes leaves it nothing
    // to destroy recursively.
    while (rest) rest = std::move(static_cast<RecordChain&>(*rest).next_);
  }

  std::unique_ptr<Record> next_;
};

}  // namespace qv

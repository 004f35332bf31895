// NodeChainBuilder: a chain of device or user nodes built from its end
// toward its head, as the loader builds it (it puts each node it reads in
// front of those read before), handed whole to the model with
// EngineData::SetNodeChains.
//
// Why not hand the model the bare chain: the model indexes its chains by
// record id (engine_data_node_index.h), and indexing a bare chain walks it
// from node to node. Once a mount has read a hundred thousand nodes, they
// have long left the processor's caches, and every step of that walk waits
// for memory. The builder notes each node's id as the node is put in front,
// while the node is still in the cache, so the model indexes the chain from
// the notes alone. The memory of the notes is kept for the next builders
// (at most two lists, as many as a mount builds): fresh memory would be
// faulted in page by page at every mount.
//
// A chain may also be built in pieces, side by side on several threads: each
// piece is a builder of its own (made with kPiece, which leaves the kept
// lists to the whole chains), and the pieces are put in front whole, in the
// order their nodes would have been put in front one by one.
//
// A node's record id must stay as it was put in front until the model takes
// the chain. The builder owns the chain until then; destroying it frees the
// chain. A builder is used by one thread; the kept lists are shared under a
// lock of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "common/records/dynamic_data.h"

namespace qv {

class NodeChainBuilder {
 public:
  struct Entry {
    std::uint32_t id;
    DynamicData* node;
  };

  NodeChainBuilder();
  // A piece of a chain: its notes take memory of their own.
  struct Piece {};
  static constexpr Piece kPiece{};
  explicit NodeChainBuilder(Piece) : keepsEntries_(false) {}
  NodeChainBuilder(NodeChainBuilder&& other) noexcept = default;
  NodeChainBuilder& operator=(NodeChainBuilder&& other) noexcept;
  NodeChainBuilder(const NodeChainBuilder&) = delete;
  NodeChainBuilder& operator=(const NodeChainBuilder&) = delete;
  ~NodeChainBuilder();

  // Puts the node (alone, not a chain) in front of the chain.
  void PutInFront(std::unique_ptr<DynamicData> node) {
    DynamicData* added = node.get();
    entries_.push_back({added->recordId, added});
    node->SetNext(std::move(head_));
    head_ = std::move(node);
  }

  // Puts the whole chain of `piece` in front of this one, as if each of its
  // nodes had been put in front here in the order they were put in front
  // there; the piece is empty afterwards. Touches only the piece's last
  // node. On running out of memory nothing has moved.
  void PutInFront(NodeChainBuilder&& piece);

  std::size_t Count() const { return entries_.size(); }
  // The chain's last node (the first put in front), or null.
  DynamicData* Last() const { return entries_.empty() ? nullptr : entries_.front().node; }
  // The nodes and their ids, in the order they were put in front: the
  // reverse of the chain's order.
  std::span<const Entry> Entries() const { return entries_; }
  // Hands over the chain; the builder is empty afterwards.
  std::unique_ptr<DynamicData> TakeChain() {
    entries_.clear();
    return std::move(head_);
  }

  // Frees the notes' memory kept for the next builders. For a program that
  // mounts once and then holds its model (the engine's cycle): the kept
  // lists, 16 bytes a device and user, would stay for a mount that does not
  // come. A later builder takes fresh memory.
  static void ReleaseKeptEntries() noexcept;

 private:
  // Hands the notes' memory to the kept lists (or frees it).
  void KeepEntries() noexcept;

  std::unique_ptr<DynamicData> head_;
  std::vector<Entry> entries_;
  bool keepsEntries_ = true;
};

}  // namespace qv

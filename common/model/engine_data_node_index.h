// NodeIdIndex: the model's index from a record id to the node that carries
// it, one for each node chain (engine_data.h).
//
// Open addressing with linear probing over two arrays of one length, the ids
// and the nodes (a null node marks a free slot), at most four fifths full.
// Indexing a mounted chain of a hundred thousand nodes takes one table when
// the count is reserved first, where a node-based map makes and frees one
// allocation per node.
//
// Record ids are handed out in turn, so a chain carries runs of consecutive
// ids. The slot of an id keeps the id's low four bits and scatters the rest:
// sixteen consecutive ids fill sixteen neighbouring slots (a few cache
// lines, touched once while a chain is indexed), and runs spread over the
// whole table, so ids that share their low bits do not pile up. Removal
// moves the entries of the run that follows back into the gap, so no deleted
// markers pile up and lookups stay as short as after a rebuild.
//
// A freed table is kept for the next index that needs one of its size (a
// mount's model replaces one of the same size): fresh memory would be
// faulted in page by page again. At most two tables are kept, as many as a
// model's two indexes use.
//
// The index points at nodes that the chains own; it owns only its table.
// Every operation that makes room may throw std::bad_alloc, and then leaves
// the index as it was. No lock: an index belongs to its model's one thread
// (the kept tables are shared under a lock of their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

class DynamicData;

class NodeIdIndex {
 public:
  NodeIdIndex() = default;
  NodeIdIndex(NodeIdIndex&& other) noexcept;
  NodeIdIndex& operator=(NodeIdIndex&& other) noexcept;
  NodeIdIndex(const NodeIdIndex&) = delete;
  NodeIdIndex& operator=(const NodeIdIndex&) = delete;
  ~NodeIdIndex();

  // Makes room for `count` entries in all, so that entering that many takes
  // no further allocation.
  void Reserve(std::size_t count);
  // Files the node under the id unless the id is filed already; answers the
  // node the id is filed under (`node` when it was entered now).
  DynamicData* Insert(std::uint32_t id, DynamicData* node);
  // The node filed under the id, or null.
  DynamicData* Find(std::uint32_t id) const;
  // Removes the id's entry; answers whether there was one.
  bool Erase(std::uint32_t id);
  // Removes every entry and keeps the memory for the next ones.
  void Clear();
  std::size_t Size() const { return size_; }
  // The slots held (a power of two, or 0 before the first entry).
  std::size_t Capacity() const { return table_.capacity; }

 private:
  // The slots: ids[i] means something only while nodes[i] is not null.
  struct Table {
    std::unique_ptr<DynamicData*[]> nodes;
    std::unique_ptr<std::uint32_t[]> ids;
    std::size_t capacity = 0;
  };

  // Where the id's probe starts in a table of 2^bits slots.
  static std::size_t Home(std::uint32_t id, int bits);
  std::size_t Home(std::uint32_t id) const { return Home(id, bits_); }
  // Moves every entry into a table of `capacity` slots.
  void Rehash(std::size_t capacity);
  // The tables kept for later indexes, shared by every index.
  struct KeptTables;
  static KeptTables& Kept();
  // A table with every slot free: a kept one of the size, or a new one.
  static Table TakeTable(std::size_t capacity);
  // Keeps the table for a later index, or frees it.
  static void KeepTable(Table table) noexcept;

  Table table_;
  std::size_t size_ = 0;
  int bits_ = 0;  // table_.capacity == 2^bits_
};

}  // namespace qv

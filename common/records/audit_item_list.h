// The stored form of an audit result: the item list, a sequence of
// little-endian 32-bit words that the engine writes into its stored audit
// block and the console reads back into a fresh PK_WMI_Common. The layout
// is written down in docs/audit_item_list.md.
//
//   word 0   N, the number of words that follow
//   word 1   the audit selection word (read back into PK_WMI_Common::presence)
//   word 2.. items: length L in words (the two header words included), tag,
//            data padded with zero bytes to whole words
//
// A text item holds a text and its terminating zero. A node item holds the
// node's 32-bit image (AuditNodeImage below: every field at its 32-bit
// offset and width, a text slot holding the text's length, the link 0); the
// node's texts come as text items of their own before it, in the tag order
// of the node's table. The texts and scalars of PK_WMI_Common travel as
// single items. One codec serves every writer and reader of audit blocks.
//
// Reading is bounded by the bytes given: an item shorter than its two
// header words, one that reaches past the end of the list, or a node or
// scalar item shorter than its data ends the reading, and what was read
// before stays. An item of length 0 ends the reading too. Unknown tags are
// skipped by their length.
//
// Stateless functions and a writer object; one thread per writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/records/audit_records.h"

namespace qv {

// Tags of the texts and scalars of PK_WMI_Common and of the audit head.
inline constexpr uint32_t kAuditTagHeadFirst = 1;  // 1 to 6: texts of the audit head
inline constexpr uint32_t kAuditTagHeadLast = 6;
inline constexpr uint32_t kAuditTagSystemDevice = 7;
inline constexpr uint32_t kAuditTagSystemDirectory = 8;
inline constexpr uint32_t kAuditTagPrimaryOwner = 9;
inline constexpr uint32_t kAuditTagBiosDescription = 190;
inline constexpr uint32_t kAuditTagBiosVersion = 191;
inline constexpr uint32_t kAuditTagSmbiosVersion = 192;
inline constexpr uint32_t kAuditTagBootDirectory = 193;
inline constexpr uint32_t kAuditTagBootDescription = 194;
inline constexpr uint32_t kAuditTagAntivirusProduct = 195;
inline constexpr uint32_t kAuditTagAntispywareProduct = 196;
inline constexpr uint32_t kAuditTagFirewallProduct = 197;
inline constexpr uint32_t kAuditTagIpv6First = 65537;
inline constexpr uint32_t kAuditTagIpv6Last = 65538;
inline constexpr uint32_t kAuditTagAntivirusState = 65539;
inline constexpr uint32_t kAuditTagAntispywareState = 65540;
inline constexpr uint32_t kAuditTagFirewallState = 65541;

// One field of a node's 32-bit image.
struct AuditImageField {
  enum class Kind : uint8_t { kNumber, kText, kLink };
  uint16_t imageOffset;
  uint8_t width;  // bytes in the image
  Kind kind;
  uint16_t memoryOffset;  // of the member in the in-memory struct
  uint32_t textTag;       // a text that travels; 0: none (the link, numbers, the printer's comment)
  const char* name;
};

// The 32-bit image of one node class and where its list hangs.
struct AuditNodeImage {
  const char* className;
  uint32_t nodeTag;
  uint32_t imageSize;
  std::size_t listOffset;  // of the list head in PK_WMI_Common
  std::span<const AuditImageField> fields;  // in image order, covering every byte
  std::span<const uint32_t> textOrder;      // text tags in writing order
  void* (*make)();                          // new node with the class's defaults
  void (*destroy)(void*);                   // deletes one node (and its chain)
};

// Every node class, in the order the writer walks the lists.
std::span<const AuditNodeImage> AuditNodeImages();
// The class of a node tag; null for any other tag.
const AuditNodeImage* FindAuditNodeImage(uint32_t nodeTag);

// The class of each node type.
template <typename Node>
const AuditNodeImage& AuditNodeImageOf();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_CacheData>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Hardware>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_SystemSlots>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Printers>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Shares>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_HDData>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_MemoryBlocks>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_CPU>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_LogicalDisks>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Services>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_QFE>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Software>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Video>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Sound>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Monitor>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Process>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_NetworkAdapter>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Environment>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_Keyboard>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_PointingDevice>();
template <>
const AuditNodeImage& AuditNodeImageOf<PK_WMI_PortConnector>();

// The 32-bit image of `node` (imageSize bytes): numbers as they stand, each
// text slot its text's length in bytes (0 for null), the link 0.
std::vector<uint8_t> EncodeAuditNodeImage(const AuditNodeImage& image, const void* node);
// Copies the numbers of an image (at least imageSize bytes) into `node`;
// texts and link stay as they are.
void DecodeAuditNodeNumbers(const AuditNodeImage& image, std::span<const uint8_t> bytes, void* node);

template <typename Node>
std::vector<uint8_t> EncodeAuditNodeImage(const Node& node) {
  return EncodeAuditNodeImage(AuditNodeImageOf<Node>(), &node);
}

class AuditItemListWriter {
 public:
  // Starts a list of the two leading words.
  explicit AuditItemListWriter(uint32_t selectionWord);

  // Appends one item of `tag` with `data`; -1 when data is null, else 1.
  int AppendItem(uint32_t tag, const void* data, std::size_t size);
  // A text with its terminating zero; -1 (nothing appended) for null.
  int AppendText(uint32_t tag, const char* text);
  // One node: its texts in tag order, then its image.
  void AppendNode(const AuditNodeImage& image, const void* node);
  // Every node of a list, from its head to its end.
  void AppendList(const AuditNodeImage& image, const void* head);
  template <typename Node>
  void AppendList(const Node* head) {
    AppendList(AuditNodeImageOf<Node>(), head);
  }
  // The scalars (IPv6 halves, the three security states) and the texts of
  // PK_WMI_Common that are present.
  void AppendCommonScalars(const PK_WMI_Common& common);
  void AppendCommonTexts(const PK_WMI_Common& common);

  const std::vector<uint32_t>& Words() const { return words_; }
  // The list as little-endian bytes.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint32_t> words_;
};

// A whole result as one list: scalars, texts, then every list in the
// order of AuditNodeImages(). (The engine's stored block chooses its
// sections with the writer's primitives.)
std::vector<uint8_t> EncodeAuditItemList(const PK_WMI_Common& common, uint32_t selectionWord);

// What the reader takes from outside the list.
struct AuditItemListInputs {
  std::optional<uint64_t> macAddress;  // the device key when it is a MAC address (into macAddress)
  uint32_t physicalMemoryMB = 0;       // from the audit head (into physicalMemoryMB)
  // Texts of the tags 1 to 6, for the audit head; may be empty.
  std::function<void(uint32_t tag, std::string_view text)> headText;
};

struct AuditItemListRead {
  std::unique_ptr<PK_WMI_Common> common;
  bool damaged = false;  // the reading ended at a damaged item or a short list
  std::size_t items = 0;  // items read before the end
};

// Rebuilds a fresh PK_WMI_Common from a list. Nodes go to the head of their
// lists, so a list comes back in the reverse order of its items. Throws
// only std::bad_alloc.
AuditItemListRead ReadAuditItemList(std::span<const uint8_t> bytes, const AuditItemListInputs& inputs = {});

}  // namespace qv

// The stored item list of an audit result: node images pinned by hand-made
// bytes, round trips of every class, texts by tag, and damaged lists that
// end the reading cleanly.
#include "common/records/audit_item_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), std::data(words), bytes.size());
  return bytes;
}

std::string Text(const char* text) { return text == nullptr ? "(null)" : text; }

TEST(AuditNodeImages, TablesCoverEveryByteOfEachImage) {
  for (const AuditNodeImage& image : AuditNodeImages()) {
    uint32_t at = 0;
    int links = 0;
    for (const AuditImageField& field : image.fields) {
      EXPECT_EQ(field.imageOffset, at) << image.className << "." << field.name;
      at += field.width;
      if (field.kind == AuditImageField::Kind::kLink) ++links;
    }
    EXPECT_EQ(at, image.imageSize) << image.className;
    EXPECT_LE(image.imageSize, 64u) << image.className << ": the writer builds images in 64 bytes";
    EXPECT_EQ(links, 1) << image.className;
    for (uint32_t tag : image.textOrder) {
      int found = 0;
      for (const AuditImageField& field : image.fields) found += field.textTag == tag ? 1 : 0;
      EXPECT_EQ(found, 1) << image.className << " tag " << tag;
    }
    EXPECT_EQ(FindAuditNodeImage(image.nodeTag), &image);
  }
  EXPECT_EQ(AuditNodeImages().size(), 21u);
  EXPECT_EQ(FindAuditNodeImage(11), nullptr);
}

TEST(AuditNodeImages, ProcessorImageByteForByte) {
  PK_WMI_CPU cpu;
  cpu.addressWidth = 64;
  cpu.currentClockSpeed = 2400;
  cpu.currentVoltage = 12;
  cpu.dataWidth = 64;
  cpu.extClock = 100;
  cpu.loadPercentage = 7;
  cpu.manufacturer = NewAuditText("GenuineIntel");
  cpu.maxClockSpeed = 3000;
  cpu.name = NewAuditText("Core");
  cpu.stepping = 13;
  cpu.upgradeMethod = 1;
  cpu.next = new PK_WMI_CPU();  // the link is 0 in the image
  EXPECT_EQ(EncodeAuditNodeImage(cpu), Bytes({0x40, 0x00, 0xFF, 0xFF, 0x60, 0x09, 0x00, 0x00, 0x0C, 0x00, 0x40, 0x00,
                                              0x64, 0x00, 0x07, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xB8, 0x0B, 0xFF, 0xFF,
                                              0x04, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(AuditNodeImages, DiskDriveAndPrinterImagesByteForByte) {
  PK_WMI_HDData disk;
  disk.bytesPerSector = 512;
  disk.interfaceBus = kBusIde;
  disk.mediaLoaded = 1;
  disk.mediaKind = 1;
  disk.model = NewAuditText("WDC");
  disk.partitions = 3;
  disk.sectorsPerTrack = 63;
  disk.size = 0x0000007470C06000;  // 500107862016
  disk.totalCylinders = 0xCC1A;
  disk.totalHeads = 255;
  disk.totalSectors = 976773168;
  disk.totalTracks = 15504336;
  disk.tracksPerCylinder = 255;
  EXPECT_EQ(EncodeAuditNodeImage(disk),
            Bytes({0x00, 0x02, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x3F, 0x00, 0x00, 0x60, 0xC0, 0x70, 0x74, 0x00, 0x00, 0x00,
                   0x1A, 0xCC, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x60, 0x38, 0x3A, 0x00, 0x00, 0x00, 0x00,
                   0xD0, 0x93, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));

  PK_WMI_Printers printer;  // the comment's length is in its slot, its text never travels
  printer.comment = NewAuditText("2nd floor");
  printer.name = NewAuditText("HP");
  printer.isDefault = 1;
  EXPECT_EQ(EncodeAuditNodeImage(printer),
            Bytes({0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
                   0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
}

// A processor with one text, as a list: two leading words, the text item,
// the node item.
const std::vector<uint8_t> kOneProcessorList = Words({
    16, 0x12,                                  // N, selection word
    4, 57, 0x65746E49, 0x0000006C,             // "Intel\0"
    11, 55, 0xFFFFFFFF, 2400, 0xFFFFFFFF, 0xFFFFFFFF, 5, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0,
});

TEST(AuditItemList, WriterMatchesTheHandMadeList) {
  PK_WMI_CPU cpu;
  cpu.currentClockSpeed = 2400;
  cpu.manufacturer = NewAuditText("Intel");
  AuditItemListWriter writer(0x12);
  writer.AppendList(&cpu);
  EXPECT_EQ(writer.Bytes(), kOneProcessorList);

  AuditItemListWriter empty(7);
  EXPECT_EQ(empty.Bytes(), Words({1, 7}));
  EXPECT_EQ(empty.AppendText(9, nullptr), -1);
  EXPECT_EQ(empty.AppendItem(9, nullptr, 4), -1);
  EXPECT_EQ(empty.Bytes(), Words({1, 7})) << "an absent text is never an item";
  EXPECT_EQ(empty.AppendText(9, "abc"), 1);
  EXPECT_EQ(empty.AppendText(9, "abcd"), 1);
  EXPECT_EQ(empty.Bytes(), Words({8, 7, 3, 9, 0x00636261, 4, 9, 0x64636261, 0})) << "3 and 4 words";
}

TEST(AuditItemList, ReaderRebuildsTheHandMadeList) {
  AuditItemListRead read = ReadAuditItemList(kOneProcessorList);
  ASSERT_NE(read.common, nullptr);
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.items, 2u);
  EXPECT_EQ(read.common->presence, 0x12u);
  const PK_WMI_CPU* cpu = read.common->processors;
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->next, nullptr);
  EXPECT_EQ(cpu->currentClockSpeed, 2400u);
  EXPECT_EQ(Text(cpu->manufacturer), "Intel");
  EXPECT_EQ(cpu->name, nullptr);
  EXPECT_EQ(cpu->stepping, 0xFFFF);
}

TEST(AuditItemList, OnlyTheLeadingWords) {
  AuditItemListRead read = ReadAuditItemList(Words({1, 0xABCD}), {.macAddress = 0x001122334455, .physicalMemoryMB = 8192});
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.common->presence, 0xABCDu);
  EXPECT_EQ(read.common->processors, nullptr);
  EXPECT_EQ(read.common->systemDevice, nullptr);
  EXPECT_EQ(read.common->macAddress, 0x001122334455u);
  EXPECT_EQ(read.common->physicalMemoryMB, 8192u);
  EXPECT_EQ(read.common->progress, 0);
}

// A result with something in every list and every travelling text.
std::unique_ptr<PK_WMI_Common> FilledResult() {
  auto common = std::make_unique<PK_WMI_Common>();
  common->ipv6[0] = 0x20010DB8;
  common->ipv6[3] = 1;
  common->antivirusState = 0x41000;
  common->antispywareState = 0x40000;
  common->firewallState = 0x61100;
  common->biosDescription = NewAuditText("BIOS Date: 05/12/22");
  common->biosVersion = NewAuditText("DELL   - 1072009");
  common->smbiosBiosVersion = NewAuditText("1.18.0");
  common->bootDirectory = NewAuditText("C:\\WINDOWS");
  common->bootDescription = NewAuditText("\\Device\\HarddiskVolume1");
  common->antivirusProduct = NewAuditText("Defender 4.18");
  common->firewallProduct = NewAuditText("Firewall 1.0");
  common->systemDevice = NewAuditText("\\Device\\HarddiskVolume3");
  common->systemDirectory = NewAuditText("C:\\WINDOWS\\system32");
  common->primaryOwnerName = NewAuditText("Buchhaltung");
  common->computerName = NewAuditText("pc1");  // does not travel
  for (const char* name : {"A", "B", "C"}) {
    auto* product = new PK_WMI_Software();
    product->description = NewAuditText(name);
    product->version = NewAuditText(std::string(name) + ".1");
    product->next = common->software;
    common->software = product;
  }
  for (const AuditNodeImage& image : AuditNodeImages()) {
    size_t linkOffset = 0;
    for (const AuditImageField& field : image.fields) {
      if (field.kind == AuditImageField::Kind::kLink) linkOffset = field.memoryOffset;
    }
    void* head;
    std::memcpy(&head, reinterpret_cast<uint8_t*>(common.get()) + image.listOffset, sizeof head);
    if (head != nullptr) continue;
    void* node = image.make();
    auto* base = static_cast<uint8_t*>(node);
    int n = 0;
    for (const AuditImageField& field : image.fields) {
      ++n;
      if (field.kind == AuditImageField::Kind::kNumber) {
        for (int b = 0; b < field.width; ++b) base[field.memoryOffset + b] = static_cast<uint8_t>(n * 7 + b);
      } else if (field.kind == AuditImageField::Kind::kText && field.textTag != 0) {
        char* text = NewAuditText(std::string(image.className) + "." + field.name);
        std::memcpy(base + field.memoryOffset, &text, sizeof text);
      }
    }
    (void)linkOffset;
    std::memcpy(reinterpret_cast<uint8_t*>(common.get()) + image.listOffset, &node, sizeof node);
  }
  return common;
}

TEST(AuditItemList, EveryClassRoundTrips) {
  const std::unique_ptr<PK_WMI_Common> original = FilledResult();
  const std::vector<uint8_t> bytes = EncodeAuditItemList(*original, 0x1F2);
  AuditItemListRead read = ReadAuditItemList(bytes);
  ASSERT_FALSE(read.damaged);
  PK_WMI_Common& copy = *read.common;
  EXPECT_EQ(copy.presence, 0x1F2u);
  EXPECT_EQ(copy.ipv6[0], 0x20010DB8u);
  EXPECT_EQ(copy.ipv6[3], 1u);
  EXPECT_EQ(copy.antivirusState, 0x41000u);
  EXPECT_EQ(copy.antispywareState, 0x40000u);
  EXPECT_EQ(copy.firewallState, 0x61100u);
  EXPECT_EQ(Text(copy.biosVersion), "DELL   - 1072009");
  EXPECT_EQ(Text(copy.smbiosBiosVersion), "1.18.0");
  EXPECT_EQ(Text(copy.bootDescription), "\\Device\\HarddiskVolume1");
  EXPECT_EQ(Text(copy.antivirusProduct), "Defender 4.18");
  EXPECT_EQ(copy.antispywareProduct, nullptr);
  EXPECT_EQ(Text(copy.systemDirectory), "C:\\WINDOWS\\system32");
  EXPECT_EQ(Text(copy.primaryOwnerName), "Buchhaltung");
  EXPECT_EQ(copy.computerName, nullptr) << "the computer name does not travel";

  // Each class: the image of the copy equals the original's, texts equal.
  for (const AuditNodeImage& image : AuditNodeImages()) {
    if (image.nodeTag == 120) continue;  // software: three nodes, below
    void* a;
    void* b;
    std::memcpy(&a, reinterpret_cast<const uint8_t*>(original.get()) + image.listOffset, sizeof a);
    std::memcpy(&b, reinterpret_cast<const uint8_t*>(&copy) + image.listOffset, sizeof b);
    ASSERT_NE(b, nullptr) << image.className;
    EXPECT_EQ(EncodeAuditNodeImage(image, a), EncodeAuditNodeImage(image, b)) << image.className;
    for (const AuditImageField& field : image.fields) {
      if (field.kind != AuditImageField::Kind::kText) continue;
      const char* ta;
      const char* tb;
      std::memcpy(&ta, static_cast<uint8_t*>(a) + field.memoryOffset, sizeof ta);
      std::memcpy(&tb, static_cast<uint8_t*>(b) + field.memoryOffset, sizeof tb);
      if (field.textTag == 0) {
        EXPECT_EQ(tb, nullptr) << image.className << "." << field.name;
      } else {
        EXPECT_EQ(Text(ta), Text(tb)) << image.className << "." << field.name;
      }
    }
  }

  // The list holds C, B, A from its head; written in that order, it reads back A, B, C.
  std::string order;
  for (const PK_WMI_Software* p = copy.software; p != nullptr; p = p->next) order += Text(p->description) + Text(p->version) + " ";
  EXPECT_EQ(order, "AA.1 BB.1 CC.1 ");
  // And written once more, the order turns again.
  AuditItemListRead again = ReadAuditItemList(EncodeAuditItemList(copy, 0));
  order.clear();
  for (const PK_WMI_Software* p = again.common->software; p != nullptr; p = p->next) order += Text(p->description);
  EXPECT_EQ(order, "CBA");
}

TEST(AuditItemList, TextsByTagUnknownTagsAndStrayTexts) {
  const std::vector<uint8_t> list = Words({
      0, 0,
      3, 999, 0x00414141,              // unknown tag: skipped
      3, 56, 0x00505043,               // "CPP" for the processor's name
      3, 24, 0x0058585A,               // a hardware text: released at the processor
      3, 3, 0x004C4544,                // head text 3
      11, 55, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      11, 55, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no texts before it: null texts
      3, 56, 0x0059,                   // a text no node takes
  });
  std::vector<uint8_t> bytes = list;
  const uint32_t n = static_cast<uint32_t>(bytes.size() / 4 - 1);
  std::memcpy(bytes.data(), &n, 4);
  std::vector<std::pair<uint32_t, std::string>> head;
  AuditItemListRead read = ReadAuditItemList(bytes, {.headText = [&](uint32_t tag, std::string_view text) {
                                                       head.emplace_back(tag, std::string(text));
                                                     }});
  EXPECT_FALSE(read.damaged);
  EXPECT_EQ(read.items, 7u);
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(head[0], std::make_pair(3u, std::string("DEL")));
  const PK_WMI_CPU* second = read.common->processors;
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->next, nullptr);
  EXPECT_EQ(second->name, nullptr);
  EXPECT_EQ(Text(second->next->name), "CPP");
  EXPECT_EQ(second->next->manufacturer, nullptr);
  EXPECT_EQ(read.common->hardware, nullptr);
}

TEST(AuditItemList, DamagedListsEndTheReadingAndKeepWhatCameBefore) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool damaged;
    size_t items;
    bool processor;
  } cases[] = {
      {"empty", {}, true, 0, false},
      {"one word", Words({0}), false, 0, false},
      {"an item of length 0", Words({6, 0, 3, 7, 0x41, 0, 3, 8}), false, 1, false},
      {"an item of length 1", Words({5, 0, 3, 7, 0x41, 1, 9}), true, 1, false},
      {"an item past the end", Words({5, 0, 3, 7, 0x41, 4, 8}), true, 1, false},
      {"N beyond the bytes", Words({40, 0, 3, 7, 0x41}), true, 1, false},
      {"a node shorter than its record", Words({12, 0, 3, 7, 0x41, 8, 55, 0, 0, 0, 0, 0, 0}), true, 1, false},
      {"a scalar shorter than its data", Words({6, 0, 3, 65537, 1, 3, 7, 0x41}), true, 0, false},
      {"bytes not a whole number of words", [] {
         std::vector<uint8_t> b = kOneProcessorList;
         b.push_back(0xFF);
         return b;
       }(), false, 2, true},
  };
  for (const auto& c : cases) {
    AuditItemListRead read = ReadAuditItemList(c.bytes);
    ASSERT_NE(read.common, nullptr) << c.what;
    EXPECT_EQ(read.damaged, c.damaged) << c.what;
    EXPECT_EQ(read.items, c.items) << c.what;
    EXPECT_EQ(read.common->processors != nullptr, c.processor) << c.what;
  }
  // What came before the damage stays.
  AuditItemListRead read = ReadAuditItemList(Words({5, 0, 3, 7, 0x41, 1, 9}));
  EXPECT_EQ(Text(read.common->systemDevice), "A");
}

TEST(AuditItemList, CutAndFlippedListsNeverReadPastTheirBytes) {
  const std::unique_ptr<PK_WMI_Common> original = FilledResult();
  const std::vector<uint8_t> bytes = EncodeAuditItemList(*original, 3);
  for (size_t size = 0; size < bytes.size(); size += 3) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    AuditItemListRead read = ReadAuditItemList(cut);
    EXPECT_NE(read.common, nullptr);
  }
  std::mt19937 random(14);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> flipped = bytes;
    for (int k = 0; k < 4; ++k) flipped[random() % flipped.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    AuditItemListRead read = ReadAuditItemList(flipped);
    EXPECT_NE(read.common, nullptr);
  }
}

}  // namespace
}  // namespace qv

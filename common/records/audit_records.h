// The audit result: PK_WMI_Common, the owner record of one remote audit of a
// machine (machine-wide values and texts), and the heads of its 21 singly
// linked lists, one per family of WMI classes, whose nodes are the classes
// PK_WMI_CacheData to PK_WMI_PortConnector below. The interface library fills
// a result during an audit, the engine stores what it keeps as an item list
// (audit_item_list.h) and the console rebuilds a result from that list.
//
// Layout. Each class is a plain struct with its fields in the order and the
// widths of the audit's 32-bit layout; pointers (texts, next, list heads)
// have their natural width here, so the offsets after the first pointer
// differ from the 32-bit ones. These structs never leave the process: what
// is stored or sent is the item list, whose node images keep the 32-bit
// layout byte for byte (AuditNodeImage in audit_item_list.h). Reserved
// bytes are named fields, so every byte of an image has a field.
//
// Texts. A text field is a zero-terminated UTF-8 text allocated with
// NewAuditText (new[]), or null when the value was not collected; the two
// account texts of PK_WMI_Common are UTF-16 (NewAuditWideText). The record
// that holds a text owns it.
//
// Defaults. Each constructor writes its class's defaults: PK_WMI_Common all
// 0; PK_WMI_CacheData all 0xFF with a null next; the other nodes -1 (all
// bits set) or 0 in their numeric fields as each class says below, texts and
// next null.
//
// Destruction. A node's destructor destroys the rest of its chain first
// (iteratively, so a long list never deepens the stack), then frees its own
// texts. PK_WMI_Common's destructor destroys the further record at
// `further`, then every list, then every text. Nodes and records are
// allocated with new and freed with delete by their owner.
//
// Plain data without shared state; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// A new[] copy of `text` with its terminating zero (an empty text too).
char* NewAuditText(std::string_view text);
char16_t* NewAuditWideText(std::u16string_view text);
// delete[] of a text made above; null does nothing.
void FreeAuditText(char* text);
void FreeAuditWideText(char16_t* text);

// Deletes `head` and every node after it, one at a time.
template <typename Node>
void DestroyAuditChain(Node* head) {
  while (head != nullptr) {
    Node* after = head->next;
    head->next = nullptr;
    delete head;
    head = after;
  }
}

// Bus codes of Plug and Play identifiers and disk interface texts.
enum AuditBusCode : uint32_t {
  kBusOther = 0,
  kBusPci = 1,
  kBusPciIde = 2,
  kBusIde = 3,
  kBusScsi = 4,
  kBusAta = 5,
  kBusSata = 6,
  kBusV1394 = 7,
  kBusIsa = 8,
  kBusPnp = 9,
  kBusAcpi = 10,
  kBusMotherboard = 11,
  kBusRoot = 12,
  kBusStorage = 13,
  kBusBus = 14,
  kBusUsb = 15,
  kBusHid = 16,
  kBusDisplay = 17,
  kBusSoftware = 18,
  kBusLegacy = 19,
  kBusRootMs = 20,
};

// The code of the prefix `identifier` begins with (0 for none); prefixes are
// tested in the table's order, so "ROOT\MS_" wins over "ROOT\".
uint32_t AuditBusCodeOf(std::string_view identifier);

// Presence bits of PK_WMI_Common::presence.
inline constexpr uint32_t kPresenceFloppy = 1u << 0;
inline constexpr uint32_t kPresenceUsb = 1u << 1;
inline constexpr uint32_t kPresence1394 = 1u << 2;
inline constexpr uint32_t kPresenceInfrared = 1u << 3;
inline constexpr uint32_t kPresencePcmcia = 1u << 4;
inline constexpr uint32_t kPresenceBattery = 1u << 5;
inline constexpr int kPresenceMoreLogicalBit = 14;
inline constexpr int kPresencePaeBit = 15;

struct PK_WMI_CacheData {  // CIM_CacheMemory; 16 bytes
  PK_WMI_CacheData();
  ~PK_WMI_CacheData();
  uint16_t associativity;
  uint16_t cacheType;
  uint16_t installedSize;  // KB
  uint16_t level;
  uint16_t writePolicy;
  uint16_t reserved10;
  PK_WMI_CacheData* next;
};

struct PK_WMI_HDData {  // Win32_DiskDrive; 64 bytes
  PK_WMI_HDData();
  ~PK_WMI_HDData();
  uint16_t bytesPerSector;
  uint16_t reserved2;
  uint32_t interfaceBus;  // bus code of InterfaceType
  uint16_t mediaLoaded;
  uint16_t mediaKind;  // 0 removable, 1 fixed, 2 other
  char* model;
  char* name;
  uint16_t partitions;
  uint16_t sectorsPerTrack;
  int64_t size;  // bytes
  uint16_t totalCylinders;
  uint16_t totalHeads;
  uint32_t reserved36;  // 0
  int64_t totalSectors;
  int64_t totalTracks;
  uint16_t tracksPerCylinder;
  uint16_t reserved58;
  PK_WMI_HDData* next;
};

struct PK_WMI_Hardware {  // Win32_PnPEntity; 24 bytes
  PK_WMI_Hardware();
  ~PK_WMI_Hardware();
  char* name;
  char* manufacturer;
  char* service;
  char* pnpDeviceId;  // only when the caller asks for it
  uint32_t bus;
  PK_WMI_Hardware* next;
};

// The reserved list at PK_WMI_Common::reservedList: nothing fills it.
struct PK_WMI_Reserved {  // 24 bytes
  PK_WMI_Reserved();
  ~PK_WMI_Reserved();
  uint32_t reserved0;
  char* text;
  uint32_t reserved8;
  uint32_t reserved12;
  uint32_t reserved16;
  PK_WMI_Reserved* next;
};

struct PK_WMI_NetworkAdapter {  // Win32_NetworkAdapterConfiguration with Win32_NetworkAdapter; 40 bytes
  PK_WMI_NetworkAdapter();
  ~PK_WMI_NetworkAdapter();
  char* description;
  char* addresses;  // IPAddress entries joined by ";"
  char* connectionId;
  uint16_t connectionStatus;
  uint16_t reserved14;
  uint32_t speed;  // kbit/s
  uint32_t reserved20;
  uint64_t macAddress;  // 48-bit, first byte most significant
  uint16_t adapterType;
  uint16_t dhcpEnabled;
  PK_WMI_NetworkAdapter* next;
};

struct PK_WMI_MemoryBlocks {  // Win32_PhysicalMemory; 12 bytes
  PK_WMI_MemoryBlocks();
  ~PK_WMI_MemoryBlocks();
  uint32_t capacity;  // MB
  uint16_t formFactor;
  uint16_t reserved6;
  PK_WMI_MemoryBlocks* next;
};

struct PK_WMI_Printers {  // Win32_Printer; 40 bytes
  PK_WMI_Printers();
  ~PK_WMI_Printers();
  uint32_t capabilities;
  char* comment;
  uint16_t isDefault;
  uint16_t reserved10;
  uint32_t horizontalResolution;
  char* name;
  char* portName;
  uint16_t printerStatus;
  uint16_t reserved26;
  char* printProcessor;
  uint32_t verticalResolution;
  PK_WMI_Printers* next;
};

struct PK_WMI_Shares {  // Win32_Share; 16 bytes
  PK_WMI_Shares();
  ~PK_WMI_Shares();
  char* name;
  char* path;
  uint32_t type;
  PK_WMI_Shares* next;
};

struct PK_WMI_CPU {  // Win32_Processor; 36 bytes
  PK_WMI_CPU();
  ~PK_WMI_CPU();
  uint16_t addressWidth;
  uint16_t reserved2;
  uint32_t currentClockSpeed;  // MHz
  uint16_t currentVoltage;
  uint16_t dataWidth;
  uint16_t extClock;  // MHz
  uint16_t loadPercentage;
  char* manufacturer;
  uint16_t maxClockSpeed;
  uint16_t reserved22;
  char* name;
  uint16_t stepping;
  uint16_t upgradeMethod;
  PK_WMI_CPU* next;
};

struct PK_WMI_Sound {  // Win32_SoundDevice; 12 bytes
  PK_WMI_Sound();
  ~PK_WMI_Sound();
  char* caption;
  uint32_t bus;
  PK_WMI_Sound* next;
};

struct PK_WMI_SystemSlots {  // Win32_SystemSlot; 16 bytes
  PK_WMI_SystemSlots();
  ~PK_WMI_SystemSlots();
  uint16_t currentUsage;
  uint16_t maxDataWidth;
  char* slotDesignation;
  uint16_t supportsHotPlug;
  uint16_t reserved10;
  PK_WMI_SystemSlots* next;
};

struct PK_WMI_Video {  // CIM_VideoController; 56 bytes
  PK_WMI_Video();
  ~PK_WMI_Video();
  char* adapterDacType;
  uint32_t adapterRam;  // bytes
  char* caption;
  uint16_t currentBitsPerPixel;
  uint16_t reserved14;
  uint32_t currentHorizontalResolution;
  uint32_t reserved20;
  int64_t currentNumberOfColors;
  uint16_t currentRefreshRate;
  uint16_t reserved34;
  uint32_t currentVerticalResolution;
  uint32_t driverDate;  // yyyymmdd
  char* driverVersion;
  uint16_t maxRefreshRate;
  uint16_t minRefreshRate;
  PK_WMI_Video* next;
};

struct PK_WMI_Monitor {  // Win32_DesktopMonitor; 20 bytes
  PK_WMI_Monitor();
  ~PK_WMI_Monitor();
  char* monitorManufacturer;
  char* name;
  uint16_t pixelsPerXLogicalInch;
  uint16_t pixelsPerYLogicalInch;
  uint16_t screenHeight;
  uint16_t screenWidth;
  PK_WMI_Monitor* next;
};

struct PK_WMI_Services {  // Win32_BaseService; 36 bytes
  PK_WMI_Services();
  ~PK_WMI_Services();
  uint16_t acceptPause;
  uint16_t acceptStop;
  char* caption;
  uint16_t isDriver;
  uint16_t reserved10;
  char* description;
  char* displayName;
  uint16_t errorControl;
  uint16_t started;
  uint16_t startMode;
  uint16_t reserved26;
  char* startName;
  PK_WMI_Services* next;
};

struct PK_WMI_LogicalDisks {  // Win32_LogicalDisk; 56 bytes
  PK_WMI_LogicalDisks();
  ~PK_WMI_LogicalDisks();
  char* caption;
  uint16_t compressed;
  uint16_t reserved6;
  uint32_t driveType;
  char* fileSystem;
  int64_t freeSpace;  // MB
  uint32_t mediaType;
  uint16_t quotasDisabled;
  uint16_t reserved30;
  int64_t size;  // MB
  uint16_t supportsDiskQuotas;
  uint16_t volumeDirty;
  char* volumeName;
  PK_WMI_LogicalDisks* next;
  uint32_t reserved52;  // 0
};

struct PK_WMI_QFE {  // Win32_QuickFixEngineering; 24 bytes
  PK_WMI_QFE();
  ~PK_WMI_QFE();
  char* description;
  char* fixComments;
  char* hotFixId;
  char* installDate;
  char* servicePackInEffect;
  PK_WMI_QFE* next;
};

struct PK_WMI_Software {  // Win32_Product; 20 bytes
  PK_WMI_Software();
  ~PK_WMI_Software();
  char* description;
  char* installDate;
  char* vendor;
  char* version;
  PK_WMI_Software* next;
};

struct PK_WMI_Process {  // Win32_Process; 28 bytes
  PK_WMI_Process();
  ~PK_WMI_Process();
  char* caption;
  char* executablePath;
  char* commandLine;
  uint8_t priority;  // low 4 bits
  uint8_t reserved13[3];
  uint32_t processorSeconds;
  uint32_t workingSetKB;
  PK_WMI_Process* next;
};

struct PK_WMI_Environment {  // Win32_Environment; 12 bytes
  PK_WMI_Environment();
  ~PK_WMI_Environment();
  char* name;
  char* variableValue;
  PK_WMI_Environment* next;
};

struct PK_WMI_Keyboard {  // Win32_Keyboard; 20 bytes
  PK_WMI_Keyboard();
  ~PK_WMI_Keyboard();
  char* caption;
  char* description;
  uint32_t bus;
  uint32_t layout;
  PK_WMI_Keyboard* next;
};

struct PK_WMI_PointingDevice {  // Win32_PointingDevice; 16 bytes
  PK_WMI_PointingDevice();
  ~PK_WMI_PointingDevice();
  char* caption;
  char* manufacturer;
  uint32_t bus;
  PK_WMI_PointingDevice* next;
};

struct PK_WMI_PortConnector {  // Win32_PortConnector; 8 bytes
  PK_WMI_PortConnector();
  ~PK_WMI_PortConnector();
  uint16_t portType;
  uint16_t count;
  PK_WMI_PortConnector* next;
};

// The owner record (368 bytes in the 32-bit layout). Comments give the
// 32-bit offsets.
struct PK_WMI_Common {
  PK_WMI_Common();
  ~PK_WMI_Common();
  PK_WMI_Common(const PK_WMI_Common&) = delete;
  PK_WMI_Common& operator=(const PK_WMI_Common&) = delete;

  int32_t progress;                         // 0: 0 to 1000
  PK_WMI_CacheData* cacheList;              // 4
  PK_WMI_HDData* diskDrives;                // 8
  PK_WMI_Hardware* hardware;                // 12
  PK_WMI_Reserved* reservedList;            // 16
  PK_WMI_NetworkAdapter* networkAdapters;   // 20
  PK_WMI_MemoryBlocks* memoryBlocks;        // 24
  PK_WMI_Printers* printers;                // 28
  PK_WMI_Shares* shares;                    // 32
  PK_WMI_CPU* processors;                   // 36
  PK_WMI_Sound* sound;                      // 40
  PK_WMI_SystemSlots* systemSlots;          // 44
  PK_WMI_Video* video;                      // 48
  PK_WMI_Monitor* monitors;                 // 52
  PK_WMI_Services* services;                // 56
  PK_WMI_LogicalDisks* logicalDisks;        // 60
  PK_WMI_QFE* hotFixes;                     // 64
  PK_WMI_Software* software;                // 68
  PK_WMI_Process* processes;                // 72
  PK_WMI_Environment* environment;          // 76
  PK_WMI_Keyboard* keyboards;               // 80
  PK_WMI_PointingDevice* pointingDevices;   // 84
  PK_WMI_PortConnector* portConnectors;     // 88
  uint32_t cacheSizeKB;                     // 92
  uint32_t memoryModuleCount;               // 96
  uint32_t diskDriveCount;                  // 100
  uint32_t adapterCount;                    // 104
  uint32_t printerCount;                    // 108
  uint32_t hardwareCount;                   // 112
  uint32_t shareCount;                      // 116
  uint32_t processorCount;                  // 120: bits 0-15 processors, 16-31 sockets
  uint32_t logicalProcessorCount;           // 124
  uint32_t soundCount;                      // 128
  uint32_t slotCount;                       // 132
  uint32_t videoCount;                      // 136
  uint32_t monitorCount;                    // 140
  uint32_t serviceCount;                    // 144
  uint32_t logicalDiskCount;                // 148
  int64_t totalFreeSpaceMB;                 // 152
  int64_t totalSizeMB;                      // 160
  uint32_t hotFixCount;                     // 168
  uint32_t productCount;                    // 172
  uint32_t accountType;                     // 176
  char16_t* accountDescription;             // 180
  char16_t* accountFullName;                // 184
  uint8_t normalAccount;                    // 188
  uint8_t passwordChangeable;               // 189
  uint8_t passwordExpires;                  // 190
  uint8_t passwordRequired;                 // 191
  uint32_t freePhysicalMemoryMB;            // 192
  uint32_t installDate;                     // 196: yyyymmdd
  uint32_t ipv4;                            // 200
  uint32_t reserved204;                     // 204
  uint32_t ipv6[4];                         // 208
  uint64_t macAddress;                      // 224
  uint32_t totalVirtualMemoryMB;            // 232
  uint32_t physicalMemoryMB;                // 236
  uint32_t maxMemoryCapacityMB;             // 240
  uint32_t osVersion;                       // 244
  uint32_t numberOfUsers;                   // 248
  uint32_t averageLoad;                     // 252
  uint16_t osLanguage;                      // 256
  uint16_t buildNumber;                     // 258
  uint16_t memorySlots;                     // 260
  uint16_t dataExecutionPrevention;         // 262
  uint16_t productType;                     // 264
  uint16_t edition;                         // 266
  uint32_t antivirusState;                  // 268
  uint32_t antispywareState;                // 272
  uint32_t firewallState;                   // 276
  uint32_t presence;                        // 280
  char* systemDevice;                       // 284
  char* systemDirectory;                    // 288
  char* computerName;                       // 292
  char* osDescription;                      // 296
  char* primaryOwnerName;                   // 300
  char* domain;                             // 304
  char* userName;                           // 308
  char* serialNumber;                       // 312
  char* model;                              // 316
  char* manufacturer;                       // 320
  char* biosDescription;                    // 324
  char* biosVersion;                        // 328
  char* smbiosBiosVersion;                  // 332
  char* bootDirectory;                      // 336
  char* bootDescription;                    // 340
  char* browserVersion;                     // 344
  char* antivirusProduct;                   // 348
  char* antispywareProduct;                 // 352
  char* firewallProduct;                    // 356
  PK_WMI_Common* further;                   // 360: nothing fills it
  uint32_t reserved364;                     // 364
};

// Replaces the text a field holds (freeing the old one).
void ReplaceAuditText(char*& field, char* text);
void ReplaceAuditWideText(char16_t*& field, char16_t* text);

}  // namespace qv

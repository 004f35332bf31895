#include "common/base/audit_texts.h"

#include <fmt/format.h>

namespace qv {

namespace {

struct CodeText {
  int64_t code;
  const char* text;
};

template <size_t N>
const char* Find(const CodeText (&table)[N], int64_t code) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

template <size_t N>
std::string TextOr(const CodeText (&table)[N], int64_t code, const char* fallback) {
  const char* text = Find(table, code);
  return text != nullptr ? std::string(text) : std::string(fallback);
}

constexpr CodeText kLanguages[] = {
    {0x0001, "Arabic"},
    {0x0004, "Chinese"},
    {0x0009, "English"},
    {0x0401, "Arabic (Saudi Arabia)"},
    {0x0402, "Bulgarian"},
    {0x0403, "Catalan"},
    {0x0404, "Chinese (Taiwan)"},
    {0x0405, "Czech"},
    {0x0406, "Danish"},
    {0x0407, "German (Germany)"},
    {0x0408, "Greek"},
    {0x0409, "English (US)"},
    {0x040A, "Spanish (Traditional Sort)"},
    {0x040B, "Finnish"},
    {0x040C, "French (France)"},
    {0x040D, "Hebrew"},
    {0x040E, "Hungarian"},
    {0x040F, "Icelandic"},
    {0x0410, "Italian (Italy)"},
    {0x0411, "Japanese"},
    {0x0412, "Korean"},
    {0x0413, "Dutch (Netherlands)"},
    {0x0414, "Norwegian (Bokmal)"},
    {0x0415, "Polish"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0417, "Rhaeto-Romanic"},
    {0x0418, "Romanian"},
    {0x0419, "Russian"},
    {0x041A, "Croatian"},
    {0x041B, "Slovak"},
    {0x041C, "Albanian"},
    {0x041D, "Swedish"},
    {0x041E, "Thai"},
    {0x041F, "Turkish"},
    {0x0420, "Urdu"},
    {0x0421, "Indonesian"},
    {0x0422, "Ukrainian"},
    {0x0423, "Belarusian"},
    {0x0424, "Slovenian"},
    {0x0425, "Estonian"},
    {0x0426, "Latvian"},
    {0x0427, "Lithuanian"},
    {0x0429, "Farsi"},
    {0x042A, "Vietnamese"},
    {0x042D, "Basque"},
    {0x042E, "Serbian"},
    {0x042F, "Macedonian (FYROM)"},
    {0x0430, "Sutu"},
    {0x0431, "Tsonga"},
    {0x0432, "Tswana"},
    {0x0434, "Xhosa"},
    {0x0435, "Zulu"},
    {0x0436, "Afrikaans"},
    {0x0438, "Faeroese"},
    {0x0439, "Hindi"},
    {0x043A, "Maltese"},
    {0x043C, "Gaelic"},
    {0x043D, "Yiddish"},
    {0x043E, "Malay (Malaysia)"},
    {0x0801, "Arabic (Iraq)"},
    {0x0804, "Chinese (PRC)"},
    {0x0807, "German (Switzerland)"},
    {0x0809, "English (United Kingdom)"},
    {0x080A, "Spanish (Mexico)"},
    {0x080C, "French (Belgium)"},
    {0x0810, "Italian (Switzerland)"},
    {0x0813, "Dutch (Belgium)"},
    {0x0814, "Norwegian (Nynorsk)"},
    {0x0816, "Portuguese (Portugal)"},
    {0x0818, "Romanian (Moldova)"},
    {0x0819, "Russian (Moldova)"},
    {0x081A, "Serbian (Latin)"},
    {0x081D, "Swedish (Finland)"},
    {0x0C01, "Arabic (Egypt)"},
    {0x0C04, "Chinese (Hong Kong SAR)"},
    {0x0C07, "German (Austria)"},
    {0x0C09, "English (Australia)"},
    {0x0C0A, "Spanish (International Sort)"},
    {0x0C0C, "French (Canada)"},
    {0x0C1A, "Serbian (Cyrillic)"},
    {0x1001, "Arabic (Libya)"},
    {0x1004, "Chinese (Singapore)"},
    {0x1007, "German (Luxembourg)"},
    {0x1009, "English (Canada)"},
    {0x100A, "Spanish (Guatemala)"},
    {0x100C, "French (Switzerland)"},
    {0x1401, "Arabic (Algeria)"},
    {0x1407, "German (Liechtenstein)"},
    {0x1409, "English (New Zealand)"},
    {0x140A, "Spanish (Costa Rica)"},
    {0x140C, "French (Luxembourg)"},
    {0x1801, "Arabic (Morocco)"},
    {0x1809, "English (Ireland)"},
    {0x180A, "Spanish (Panama)"},
    {0x1C01, "Arabic (Tunisia)"},
    {0x1C09, "English (South Africa)"},
    {0x1C0A, "Spanish (Dominican Republic)"},
    {0x2001, "Arabic (Oman)"},
    {0x2009, "English (Jamaica)"},
    {0x200A, "Spanish (Venezuela)"},
    {0x2401, "Arabic (Yemen)"},
    {0x240A, "Spanish (Colombia)"},
    {0x2801, "Arabic (Syria)"},
    {0x2809, "English (Belize)"},
    {0x280A, "Spanish (Peru)"},
    {0x2C01, "Arabic (Jordan)"},
    {0x2C09, "English (Trinidad)"},
    {0x2C0A, "Spanish (Argentina)"},
    {0x3001, "Arabic (Lebanon)"},
    {0x300A, "Spanish (Ecuador)"},
    {0x3401, "Arabic (Kuwait)"},
    {0x340A, "Spanish (Chile)"},
    {0x3801, "Arabic (U.A.E.)"},
    {0x380A, "Spanish (Uruguay)"},
    {0x3C01, "Arabic (Bahrain)"},
    {0x3C0A, "Spanish (Paraguay)"},
    {0x4001, "Arabic (Qatar)"},
    {0x400A, "Spanish (Bolivia)"},
    {0x440A, "Spanish (El Salvador)"},
    {0x480A, "Spanish (Honduras)"},
    {0x4C0A, "Spanish (Nicaragua)"},
    {0x500A, "Spanish (Puerto Rico)"},
};

constexpr CodeText kDeviceBusTypeName[] = {
    {-1, "No interface"},
    {0, "Unknown"},
    {1, "PCI"},
    {2, "PCI/IDE"},
    {3, "IDE"},
    {4, "SCSI"},
    {5, "ATA"},
    {6, "SATA"},
    {7, "V1394"},
    {8, "ISA"},
    {9, "PNP"},
    {10, "ACPI"},
    {11, "Motherboard"},
    {12, "Root"},
    {13, "STORAGE"},
    {14, "BUS"},
    {15, "USB"},
    {16, "HID"},
    {17, "Display"},
    {18, "Software"},
    {19, "Legacy"},
};

constexpr CodeText kDriveTypeName[] = {
    {1, "No Root Directory"},
    {2, "Removable Disk"},
    {3, "Local Disk"},
    {4, "Network Drive"},
    {5, "Compact Disc"},
    {6, "RAM Disk"},
};

constexpr CodeText kServiceErrorControlName[] = {
    {1, "Ignore"},
    {2, "Normal"},
    {3, "Severe"},
    {4, "Critical"},
};

constexpr CodeText kServiceStartModeName[] = {
    {1, "Boot"},
    {2, "System"},
    {3, "Auto"},
    {4, "Manual"},
    {5, "Disabled"},
};

constexpr CodeText kSlotUsageName[] = {
    {0, "Reserved"},
    {1, "Other"},
    {2, "Unknown"},
    {3, "Not in use"},
    {4, "Used"},
};

constexpr CodeText kSlotDataWidthName[] = {
    {0, "8 bit"},
    {1, "16 bit"},
    {2, "32 bit"},
    {3, "64 bit"},
    {4, "128 bit"},
    {5, "1 lane"},
    {6, "2 lanes"},
    {7, "4 lanes"},
    {10, "16 lanes"},
};

constexpr CodeText kMemoryFormFactorName[] = {
    {0, "Unknown"},
    {1, "Other"},
    {2, "SIP"},
    {3, "DIP"},
    {4, "ZIP"},
    {5, "SOJ"},
    {6, "Proprietary"},
    {7, "SIMM"},
    {8, "DIMM"},
    {9, "TSOP"},
    {10, "PGA"},
    {11, "RIMM"},
    {12, "SODIMM"},
    {13, "SRIMM"},
    {14, "SMD"},
    {15, "SSMP"},
    {16, "QFP"},
    {17, "TQFP"},
    {18, "SOIC"},
    {19, "LCC"},
    {20, "PLCC"},
    {21, "BGA"},
    {22, "FPBGA"},
    {23, "LGA"},
};

constexpr CodeText kCacheAssociativityName[] = {
    {1, "Other"},
    {3, "Direct mapped"},
    {4, "2-way set-associative"},
    {5, "4-way set-associative"},
    {6, "Fully associative"},
    {7, "8-way set-associative"},
    {8, "16-way set-associative"},
};

constexpr CodeText kCacheTypeName[] = {
    {1, "Other"},
    {3, "Instruction"},
    {4, "Data"},
    {5, "Unified"},
};

constexpr CodeText kCacheLevelName[] = {
    {1, "Other"},
    {3, "Primary"},
    {4, "Secondary"},
    {5, "Tertiary"},
    {6, "Not applicable"},
};

constexpr CodeText kCacheWritePolicyName[] = {
    {1, "Other"},
    {3, "Write back"},
    {4, "Write through"},
    {5, "Varies with address"},
    {6, "Determination per I/O"},
};

constexpr CodeText kProcessorUpgradeMethodName[] = {
    {1, "Other"},
    {3, "Daughter Board"},
    {4, "ZIF Socket"},
    {5, "Replacement/Piggy Back"},
    {6, "None"},
    {7, "LIF Socket"},
    {8, "Slot 1"},
    {9, "Slot 2"},
    {10, "370 Pin Socket"},
    {11, "Slot A"},
    {12, "Slot M"},
};

constexpr CodeText kNetworkAdapterTypeName[] = {
    {0, "Ethernet 802.3"},
    {1, "Token Ring 802.5"},
    {2, "Fiber Distributed Data Interface (FDDI)"},
    {3, "Wide Area Network (WAN)"},
    {4, "LocalTalk"},
    {5, "Ethernet using DIX header format"},
    {6, "ARCNET"},
    {7, "ARCNET (878.2)"},
    {8, "ATM"},
    {9, "Wireless"},
    {10, "Infrared Wireless"},
    {11, "Bpc"},
    {12, "CoWan"},
    {13, "1394"},
};

constexpr CodeText kNetConnectionStatusName[] = {
    {0, "Disconnected"},
    {1, "Connecting"},
    {2, "Connected"},
    {3, "Disconnecting"},
    {4, "Hardware not present"},
    {5, "Hardware disabled"},
    {6, "Hardware malfunction"},
    {7, "Media disconnected"},
    {8, "Authenticating"},
    {9, "Authentication succeeded"},
    {10, "Authentication failed"},
    {11, "Invalid address"},
    {12, "Credentials required"},
};

constexpr CodeText kShareTypeName[] = {
    {0, "Disk Drive"},
    {1, "Print Queue"},
    {2, "Device"},
    {3, "IPC"},
    {0x80000000, "Disk Drive Admin"},
    {0x80000001, "Print Queue Admin"},
    {0x80000002, "Device Admin"},
    {0x80000003, "IPC Admin"},
};

constexpr CodeText kPortConnectorTypeName[] = {
    {1, "Parallel Port XT/AT Compatible"},
    {2, "Parallel Port PS/2"},
    {3, "Parallel Port ECP"},
    {4, "Parallel Port EPP"},
    {5, "Parallel Port ECP/EPP"},
    {6, "Serial Port XT/AT Compatible"},
    {7, "Serial Port 16450 Compatible"},
    {8, "Serial Port 16550 Compatible"},
    {9, "Serial Port 16550A Compatible"},
    {10, "SCSI Port"},
    {11, "MIDI Port"},
    {12, "Joy Stick Port"},
    {13, "Keyboard Port"},
    {14, "Mouse Port"},
    {15, "SSA SCSI"},
    {16, "USB"},
    {17, "FireWire (IEEE P1394)"},
    {18, "PCMCIA Type I"},
    {19, "PCMCIA Type II"},
    {20, "PCMCIA Type III"},
    {21, "CardBus"},
    {22, "Access Bus Port"},
    {23, "SCSI II"},
    {24, "SCSI Wide"},
    {25, "PC-98"},
    {26, "PC-98-Hireso"},
    {27, "PC-H98"},
    {28, "Video Port"},
    {29, "Audio Port"},
    {30, "Modem Port"},
    {31, "Network Port"},
    {32, "8251 Compatible"},
    {33, "8251 FIFO Compatible"},
    {161, "FDD"},
};

}  // namespace

std::string LanguageName(int32_t code) { return TextOr(kLanguages, code, "Undefined"); }

std::string DeviceBusTypeName(int32_t code) {
  const char* text = Find(kDeviceBusTypeName, code);
  return text != nullptr ? std::string(text) : fmt::format("Unknown ({})", code);
}

std::string DriveTypeName(int32_t code) { return TextOr(kDriveTypeName, code, "Unknown"); }

std::string ServiceErrorControlName(int32_t code) { return TextOr(kServiceErrorControlName, code, "Unknown"); }

std::string ServiceStartModeName(int32_t code) { return TextOr(kServiceStartModeName, code, "Unknown"); }

std::string SlotUsageName(int32_t code) { return TextOr(kSlotUsageName, code, "Unknown"); }

std::string SlotDataWidthName(int32_t code) {
  const char* text = Find(kSlotDataWidthName, code);
  return text != nullptr ? std::string(text) : fmt::format("Undefined ({})", code);
}

std::string MemoryFormFactorName(int32_t code) { return TextOr(kMemoryFormFactorName, code, "Unknown"); }

std::string CacheAssociativityName(int32_t code) { return TextOr(kCacheAssociativityName, code, "Unknown"); }

std::string CacheTypeName(int32_t code) { return TextOr(kCacheTypeName, code, "Unknown"); }

std::string CacheLevelName(int32_t code) { return TextOr(kCacheLevelName, code, "Unknown"); }

std::string CacheWritePolicyName(int32_t code) { return TextOr(kCacheWritePolicyName, code, "Unknown"); }

std::string ProcessorUpgradeMethodName(int32_t code) { return TextOr(kProcessorUpgradeMethodName, code, "Unknown"); }

std::string NetworkAdapterTypeName(int32_t code) { return TextOr(kNetworkAdapterTypeName, code, "Unknown"); }

std::string NetConnectionStatusName(int32_t code) { return TextOr(kNetConnectionStatusName, code, "Unknown"); }

std::string ShareTypeName(int32_t code) { return TextOr(kShareTypeName, static_cast<uint32_t>(code), "Unknown"); }

std::string PortConnectorTypeName(int32_t code) { return TextOr(kPortConnectorTypeName, code, "Unknown"); }

std::span<const AuditTextFunction> AuditTextFunctions() {
  static constexpr AuditTextFunction kFunctions[] = {
      {"LanguageName", LanguageName},
      {"DeviceBusTypeName", DeviceBusTypeName},
      {"DriveTypeName", DriveTypeName},
      {"ServiceErrorControlName", ServiceErrorControlName},
      {"ServiceStartModeName", ServiceStartModeName},
      {"SlotUsageName", SlotUsageName},
      {"SlotDataWidthName", SlotDataWidthName},
      {"MemoryFormFactorName", MemoryFormFactorName},
      {"CacheAssociativityName", CacheAssociativityName},
      {"CacheTypeName", CacheTypeName},
      {"CacheLevelName", CacheLevelName},
      {"CacheWritePolicyName", CacheWritePolicyName},
      {"ProcessorUpgradeMethodName", ProcessorUpgradeMethodName},
      {"NetworkAdapterTypeName", NetworkAdapterTypeName},
      {"NetConnectionStatusName", NetConnectionStatusName},
      {"ShareTypeName", ShareTypeName},
      {"PortConnectorTypeName", PortConnectorTypeName},
  };
  return kFunctions;
}

}  // namespace qv

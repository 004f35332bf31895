#include "common/base/os_tools.h"

#include <string_view>

namespace qv::OsTools {
namespace {

constexpr uint16_t kProductForm = 0x8000;
constexpr uint16_t kProduct64Bit = 0x4000;

// Suite-form bits.
constexpr uint16_t kSuiteSmallBusiness = 0x1;
constexpr uint16_t kSuiteEnterprise = 0x2;
constexpr uint16_t kSuite64Bit = 0x4;
constexpr uint16_t kSuiteWorkstation = 0x20;
constexpr uint16_t kSuiteEmbedded = 0x40;
constexpr uint16_t kSuiteDataCenter = 0x80;
constexpr uint16_t kSuiteR2 = 0x100;
constexpr uint16_t kSuitePersonal = 0x200;
constexpr uint16_t kSuiteWebEdition = 0x400;
constexpr uint16_t kSuiteHomeServer = 0x800;
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteComputeCluster = 0x4000;
// The bits the old suite form shares with the current one.
constexpr uint16_t kOldSuiteKeptBits = 0x0EDB;

struct ServerTypeName {
  uint32_t bit;
  const char* name;
};

constexpr ServerTypeName kServerTypes[] = {
    {0x1, "Workstation"},
    {0x2, "Server"},
    {0x4, "MS SQL Server"},
    {0x8, "Primary domain controller"},
    {0x10, "Backup domain controller"},
    {0x20, "Time server"},
    {0x200, "Print queue"},
    {0x1000, "Windows NT workstation"},
    {0x8000, "Windows NT Server"},
    {0x10000, "Potential browser"},
    {0x40000, "Master browser"},
    {0x20000, "Backup browser"},
    {0x80000, "Domain master browser"},
    {0x2000000, "Terminal server"},
    {0x40, "Apple File Protocol server"},
    {0x80, "Novell server"},
    {0x100, "LAN Manager 2.x Domain Member"},
    {0x40000000, "Servers maintained by the browser"},
    {0x400, "Dial-In server"},
    {0x800, "Unix server"},
    {0x4000, "Microsoft File and Print for Netware"},
    {0x2000, "Windows for Workgroups Server"},
    {0x400000, "Windows 95 or later"},
    {0x800000, "DFS root tree"},
    {0x1000000, "Windows Cluster"},
    {0x4000000, "Virtual Server"},
    {0x10000000, "IBM DSS (Directory and Security Services) or equivalent"},
    {0x20000000, "List for alternate transport"},
    {0x40000000, "Local list only"},
};

std::string N(int value) { return std::to_string(value); }

std::string XpName(uint16_t f, const std::string& suffix) {
  return std::string("Windows XP") + ((f & kSuitePersonal) ? " Home Edition" : " Professional") + suffix;
}

std::string Server2003Name(uint16_t f, const std::string& s) {
  const std::string base = "Windows Server 2003" + s;
  if (f & kSuiteHomeServer) return "Windows Home Server";
  if (f & kSuiteSmallBusiness) return "Windows Small Business Server 2003" + s;
  if (f & kSuiteEnterprise) return base + " Enterprise Edition";
  if (f & kSuiteWorkstation) return base + " Small Business Restricted";
  if (f & kSuiteEmbedded) return base + " Embedded NT";
  if (f & kSuiteDataCenter) return base + " Data Center Edition";
  if (f & kSuiteWebEdition) return base + " Web Edition";
  if (f & kSuiteStorageServer) return "Windows Storage Server 2003" + s;
  if (f & kSuiteComputeCluster) return "Windows Compute Cluster Server 2003" + s;
  return base + " Standard Edition";
}

std::string ServerName(int major, int minor, uint16_t f, const std::string& e, const std::string& s) {
  switch (major) {
    case 3:
      return "Windows NT 3.51";
    case 4:
      return minor == 0 ? "Windows NT 4.0 Server" : "Unknown NT server, v" + N(major) + "." + N(minor);
    case 5:
      if (minor == 0) {
        if (f & kSuiteDataCenter) return "Windows 2000 Data Center";
        if (f & kSuiteEnterprise) return "Windows 2000 Advanced Server";
        return "Windows 2000 Server";
      }
      if (minor == 1) return XpName(f, s);
      if (minor == 2) return Server2003Name(f, s);
      return "Windows 2000 based core v" + N(major) + "." + N(minor);
    case 6:
      switch (minor) {
        case 0: return "Windows Server 2008 " + e + s;
        case 1: return "Windows Server 2008 R2 " + e + s;
        case 2: return "Windows Server 2012 " + e + s;
        case 3: return "Windows Server 2012 R2 " + e + s;
        default: return "Windows Server 2008 based core " + e + s;
      }
    case 10:
      return minor == 0 ? "Windows Server 2016 " + e + s : "Windows 10 based core " + e + s;
    default:
      if (minor > 0) return "Windows Server '" + N(major) + "." + N(minor) + "' " + e;
      return "Windows Server '" + N(major) + "' " + e;
  }
}

std::string WorkstationName(int major, int minor, int sp, uint16_t f, const std::string& e,
                            const std::string& s) {
  const std::string version = N(major) + "." + N(minor);
  switch (major) {
    case 3:
      return "Windows 3." + N(minor);
    case 4:
      if (minor == 0) return sp != 0 ? "Windows NT 4.0 Workstation" : "Windows 95";
      if (minor == 1 || minor == 10) return "Windows 98";
      if (minor == 90) return "Windows ME";
      return "Windows v" + version;
    case 5:
      if (minor == 0) return "Windows 2000 Professional";
      if (minor == 1 || minor == 2) return XpName(f, s);
      return "Windows 2000 based core " + s;
    case 6:
      switch (minor) {
        case 0: return "Windows Vista " + e + s;
        case 1: return "Windows 7 " + e + s;
        case 2: return "Windows 8 " + e + s;
        case 3: return "Windows 8.1 " + e + s;
        default: return "Windows Vista based core (" + version + ") " + e + s;
      }
    case 10:
      if (minor == 0) return "Windows 10 " + e + s;
      return "Windows 10 based core (" + version + ") " + e + s;
    default:
      return "v" + version + " (Workstation)";
  }
}

}  // namespace

bool IsServerProduct(uint16_t flags) {
  if (flags & kProductForm) {
    const int type = flags & 0xFF;
    return (type >= 7 && type <= 10) || (type >= 12 && type <= 15) || (type >= 17 && type <= 25);
  }
  return (flags & kSuiteWorkstation) == 0;
}

std::string EditionName(int productType) {
  static constexpr const char* kEditions[] = {
      "",
      "Ultimate Edition",
      "Home Basic Edition",
      "Home Basic Premium Edition",
      "Enterprise Edition",
      "Home Basic N Edition",
      "Business Edition",
      "Standard Server Edition",
      "Datacenter Server Edition",
      "Small Business Server Edition",
      "Enterprise Server Edition",
      "Starter Edition",
      "Datacenter Server Core Edition",
      "Standard Server Core Edition",
      "Enterprise Server Core Edition",
      "Enterprise Server IA64 Edition",
      "Business N Edition",
      "Web Server Edition",
      "Cluster Server Edition",
      "Home Server Edition",
      "Storage Express Server Edition",
      "Storage Standard Server Edition",
      "Storage Workgroup Server Edition",
      "Storage Enterprise Server Edition",
      "Server For Small Business Edition",
      "Small Business Server Premium Edition",
  };
  if (productType >= 0 && productType < static_cast<int>(std::size(kEditions))) return kEditions[productType];
  if (productType == 48) return "Professional";
  return "[Unknown]";
}

std::string OsName(uint16_t version, uint16_t flags, uint8_t flagsForm, bool withServicePack,
                   bool withArchitecture) {
  const int major = version >> 12;
  const int minor = (version >> 4) & 0xFF;
  const int sp = version & 0xF;
  if (major == 0 && minor == 0) return "[Unknown]";

  uint16_t f = flags;
  int form = flagsForm;
  if (form == 0) {
    f &= kOldSuiteKeptBits;
    const bool newerThanXp = major == 5 && minor > 1;
    if ((flags & 0xF000) == 0 && !newerThanXp && !(f & kSuiteEnterprise) && !(f & kSuiteDataCenter)) {
      f |= kSuiteWorkstation;
    }
    form = 1;
  }

  const std::string e = EditionName(f & 0x0FFF);
  std::string s;
  if (f & kProductForm) {
    if (withArchitecture && (f & kProduct64Bit)) s = " x64";
  } else {
    if (f & kSuiteR2) s = " R2";
    if (withArchitecture && (f & kSuite64Bit)) s += " x64";
  }

  std::string name;
  if (form == 1 && IsServerProduct(f)) {
    name = ServerName(major, minor, f, e, s);
  } else if (form != 1) {
    if (major != 0) {
      name = 'v';
      name += N(major);
      name += '.';
      name += N(minor);
    } else {
      name = "[Unknown]";
    }
  } else {
    name = WorkstationName(major, minor, sp, f, e, s);
  }
  if (sp != 0 && withServicePack) name += ", SP" + N(sp);
  return name;
}

std::string ServerTypeText(uint32_t types, uint16_t options) {
  std::string open;
  std::string close;
  if (options & kServerTypePlain) {
  } else if (options & kServerTypeBrackets) {
    open = '[', close = ']';
  } else if (options & kServerTypeParentheses) {
    open = '(', close = ')';
  } else if (options & kServerTypeBraces) {
    open = '{', close = '}';
  } else if (options & kServerTypeQuotes) {
    open = '"', close = '"';
  }
  if (options & kServerTypeTab) open.insert(open.begin(), '\t');
  if (options & kServerTypeComma) close += ",";
  if (options & kServerTypeLineBreak) close += "\r\n";
  if (options & kServerTypeSemicolon) close += ";";

  std::string text;
  for (const auto& entry : kServerTypes) {
    if (types & entry.bit) text += open + entry.name + close;
  }
  if (!close.empty() && !text.empty()) {
    // Drop the last separator or closing mark; a line break counts as one.
    const bool endsWithLineBreak = close.size() >= 2 && close.compare(close.size() - 2, 2, "\r\n") == 0;
    text.erase(text.size() - (endsWithLineBreak ? 2 : 1));
  }
  return text;
}

std::string DepStatusText(uint32_t flags) {
  std::string text = (flags & 0x1) ? "Available" : "Not Available";
  if (flags & 0x2) text += ". Driver protection";
  if (flags & 0x4) text += ". Application protection";
  if (flags != 0 && !(flags & 0x6)) text += ". Not Activated";
  return text;
}

}  // namespace qv::OsTools

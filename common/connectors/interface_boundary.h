// The records that cross the boundary of the interface library
// (libpernsoll.so), the 16-byte tagged value (Variant) its method calls carry,
// and the access text every caller copies into a request.
//
// Callers (the console, the engine, the connectors' batch workers) and the
// library are built from this one header, so both sides agree on every byte.
// The caller allocates a record, fills it with zero bytes (value-initialise
// it: `WMI_Interface request{};`), sets its inputs and passes its address;
// the library writes its outputs into the record and releases them in the
// clean-up call of the record's family (CleanMemory, InterfaceCleanAudit).
//
// Widths. The records keep the field order of their 32-bit layout;
// pointers have their natural width here (8 bytes on x86-64), so offsets
// after the first pointer differ from the 32-bit ones. Where a pointer's
// alignment would leave a gap, the gap is an explicit `pad` field, so a
// zero-filled record has no unnamed bytes. The records never leave the
// process: they are not stored or sent anywhere.
//
// Memory. Every text the library allocates, and every text or array a caller
// hands over to the library (ownership bits 0, 3 and 4 of WMI_Interface), is
// allocated with malloc and released with free: wide texts (char16_t, UTF-16,
// zero-terminated) through AllocWideText/FreeWideText, Variants through the
// functions below. Texts the caller only lends stay the caller's.
//
// Thread-safety: plain data and free functions without shared state. A record
// is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

// The access text: a fixed interface tag of 14 letters and digits that every
// caller copies into WMI_Interface::accessText before LaunchWMIControl runs a
// method. It only shows that the caller was built against this boundary; it
// authorises nothing, is no password and no setting.
inline constexpr char16_t kAccessText[] = u"QuorvantisWmi1";
static_assert(sizeof(kAccessText) / sizeof(char16_t) == 15, "14 characters and the terminator");

// ---------------------------------------------------------------------------
// Wide texts.

// A malloc'ed zero-terminated copy of `text`; null when out of memory.
inline char16_t* AllocWideText(std::u16string_view text) {
  auto* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = u'\0';
  return copy;
}

inline void FreeWideText(const char16_t* text) { std::free(const_cast<char16_t*>(text)); }

// The characters before the terminator; empty for null.
inline std::u16string_view WideTextView(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// ---------------------------------------------------------------------------
// Variant: a 16-byte tagged value. The type codes are COM's VARTYPE numbers.
// A zero-filled Variant is empty. Texts are malloc'ed wide texts (null counts
// as empty); an array holds scalar Variants (no arrays inside arrays).

enum VariantType : uint16_t {
  kVariantEmpty = 0,
  kVariantNull = 1,
  kVariantInt32 = 3,
  kVariantDouble = 5,
  kVariantText = 8,
  kVariantBool = 11,
  kVariantUInt32 = 19,  // an unsigned 32-bit value (a registry hive handle above the int32 range)
  kVariantArray = 0x200C,  // an array of Variants
};

struct VariantArray;

struct Variant {
  uint16_t type;
  uint16_t reserved1;
  uint16_t reserved2;
  uint16_t reserved3;
  union {
    int32_t int32Value;
    uint32_t uint32Value;
    int16_t boolValue;  // -1 true, 0 false
    double doubleValue;
    char16_t* text;
    VariantArray* array;
  };
};

struct VariantArray {
  uint32_t count;
  uint32_t reserved;
  Variant* elements;  // `count` Variants, malloc'ed
};

static_assert(sizeof(Variant) == 16 && offsetof(Variant, int32Value) == 8);
static_assert(sizeof(VariantArray) == 16);
static_assert(std::is_trivially_copyable_v<Variant> && std::is_standard_layout_v<Variant>);

inline Variant VariantOfNull() {
  Variant v{};
  v.type = kVariantNull;
  return v;
}

inline Variant VariantOfInt32(int32_t value) {
  Variant v{};
  v.type = kVariantInt32;
  v.int32Value = value;
  return v;
}

inline Variant VariantOfUInt32(uint32_t value) {
  Variant v{};
  v.type = kVariantUInt32;
  v.uint32Value = value;
  return v;
}

inline Variant VariantOfBool(bool value) {
  Variant v{};
  v.type = kVariantBool;
  v.boolValue = value ? -1 : 0;
  return v;
}

inline Variant VariantOfDouble(double value) {
  Variant v{};
  v.type = kVariantDouble;
  v.doubleValue = value;
  return v;
}

// Releases what `value` owns (its text, its array and the elements' texts)
// and leaves it empty. `value` must be zero-filled or made by these functions.
inline void VariantClear(Variant& value) {
  if (value.type == kVariantText) {
    FreeWideText(value.text);
  } else if (value.type == kVariantArray && value.array != nullptr) {
    for (uint32_t i = 0; i < value.array->count && value.array->elements != nullptr; ++i) {
      VariantClear(value.array->elements[i]);
    }
    std::free(value.array->elements);
    std::free(value.array);
  }
  // Every byte to zero: `Variant{}` sets only the union's first member (4 of
  // its 8 bytes), and a cleared value must not keep half a pointer.
  std::memset(&value, 0, sizeof value);
}

// Clears `target` and makes it a copy of `text`; false (and `target` empty)
// when out of memory. `text` may point into `target`'s own text.
inline bool MakeVariantText(Variant& target, std::u16string_view text) {
  char16_t* copy = AllocWideText(text);
  VariantClear(target);
  if (copy == nullptr) return false;
  target.type = kVariantText;
  target.text = copy;
  return true;
}

namespace boundary_detail {

inline bool IsScalarType(uint16_t type) {
  switch (type) {
    case kVariantEmpty: case kVariantNull: case kVariantInt32: case kVariantDouble: case kVariantText:
    case kVariantBool: case kVariantUInt32:
      return true;
    default:
      return false;
  }
}

// A deep copy of a scalar into the empty `target`; false when out of memory.
inline bool CopyScalar(Variant& target, const Variant& source) {
  target = Variant{};
  if (source.type != kVariantText) {
    target = source;  // the whole 8-byte value, whichever member is in use
    target.reserved1 = target.reserved2 = target.reserved3 = 0;
    return true;
  }
  target.text = AllocWideText(WideTextView(source.text));
  if (target.text == nullptr) return false;
  target.type = kVariantText;
  return true;
}

// A new array of deep copies of `elements` (scalars); null when out of
// memory or an element is no scalar.
inline VariantArray* CopyArray(const Variant* elements, uint32_t count) {
  if (count > 0 && elements == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (!IsScalarType(elements[i].type)) return nullptr;
  }
  auto* array = static_cast<VariantArray*>(std::calloc(1, sizeof(VariantArray)));
  if (array == nullptr) return nullptr;
  if (count > 0) {
    array->elements = static_cast<Variant*>(std::calloc(count, sizeof(Variant)));
    if (array->elements == nullptr) {
      std::free(array);
      return nullptr;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!CopyScalar(array->elements[i], elements[i])) {
      for (uint32_t k = 0; k < i; ++k) VariantClear(array->elements[k]);
      std::free(array->elements);
      std::free(array);
      return nullptr;
    }
  }
  array->count = count;
  return array;
}

}  // namespace boundary_detail

// Clears `target` and makes it an array of copies of `elements`, which must
// be scalars (no arrays, no unknown types). False, with `target` empty, when
// out of memory or an element is no scalar. `elements` may lie in `target`.
inline bool MakeVariantArray(Variant& target, std::span<const Variant> elements) {
  VariantArray* array = elements.size() > UINT32_MAX
                            ? nullptr
                            : boundary_detail::CopyArray(elements.data(), static_cast<uint32_t>(elements.size()));
  VariantClear(target);
  if (array == nullptr) return false;
  target.type = kVariantArray;
  target.array = array;
  return true;
}

// Clears `target` and makes it a deep copy of `source`. False, with `target`
// empty, when out of memory or when `source` is no valid Variant (an unknown
// type, an array inside an array, an array without its elements).
inline bool VariantCopy(Variant& target, const Variant& source) {
  if (&target == &source) return true;
  if (source.type == kVariantArray) {
    if (source.array == nullptr || (source.array->count > 0 && source.array->elements == nullptr)) {
      VariantClear(target);
      return false;
    }
    return MakeVariantArray(target, std::span<const Variant>(source.array->elements, source.array->count));
  }
  Variant copy{};
  const bool ok = boundary_detail::IsScalarType(source.type) && boundary_detail::CopyScalar(copy, source);
  VariantClear(target);
  if (ok) target = copy;
  return ok;
}

// ---------------------------------------------------------------------------
// Records.

// The audit result record (368 bytes), defined with the audit.
struct PK_WMI_Common;

// One object of a QueryWMI result list: its object text (8-bit, malloc'ed)
// and the next node. The library allocates and releases the nodes.
struct ResultNode {
  char* text;
  ResultNode* next;
};

// A WMI request: LaunchWMIControl, QueryWMI, CleanMemory.
struct WMI_Interface {
  uint16_t osVersion;             // the target's version word; below 0x5010 a method call connects without the maximum-wait flag
  uint8_t comInitialisedBefore;   // set by the library: the thread had COM before it (CleanMemory then never uninitialises)
  uint8_t apartmentThreaded;      // nonzero: COM apartment-threaded; zero: multi-threaded
  uint8_t queryKind;              // QueryWMI: nonzero = queryOrPath is WQL, zero = a class whose instances are listed
  uint8_t legacyTarget;           // QueryWMI: nonzero = connect without the maximum-wait flag
  uint8_t logging;                // nonzero: the library appends notes to `log`
  uint8_t reserved7;
  uint32_t ownership;             // kOwns* bits below
  int32_t result;                 // HRESULT of the last initialisation or connection step; QueryWMI's result
  uint32_t state;                 // kState* bits below
  uint32_t logCapacity;           // capacity of `log` in characters
  int32_t operation;              // 15 create a service, 20 run a method
  uint32_t pad28;
  const char16_t* accessText;     // the caller's 15-character buffer holding kAccessText
  char16_t* log;                  // library-allocated, one note a line, each followed by "\r\n"
  const char16_t* password;
  char16_t* outParameters;        // library-allocated object text of a method's out-parameters ("ReturnValue = n")
  const char16_t* user;           // "domain\user" or "user"
  const char16_t* queryOrPath;    // QueryWMI: WQL or class name; operation 15: the service's executable path
  const char16_t* namespacePath;  // "\\" + host + "\root\cimv2"
  ResultNode* results;            // QueryWMI's objects, newest call's first
  int32_t valueCount;             // Variants at `values`
  int32_t secondCount;            // Variants at `secondValues`
  Variant* values;                // the caller's method arguments
  Variant* secondValues;          // a second array; only CleanMemory touches it
  void* session;                  // the library's own objects from here on; never touched by a caller
  void* locator;
  void* services;
  void* enumerator;
  void* classObject;
  void* identity;
};

// WMI_Interface::ownership
inline constexpr uint32_t kOwnsQueryText = 1u << 0;       // caller hands over queryOrPath
inline constexpr uint32_t kOwnsValues = 1u << 3;          // caller hands over values (valueCount)
inline constexpr uint32_t kOwnsSecondValues = 1u << 4;    // caller hands over secondValues (secondCount)
inline constexpr uint32_t kLibraryLog = 1u << 7;          // log was allocated by the library
inline constexpr uint32_t kLibraryOutParameters = 1u << 8;  // outParameters was allocated by the library

// WMI_Interface::state
inline constexpr uint32_t kStateConnected = 1u << 28;
inline constexpr uint32_t kStateSecuritySet = 1u << 29;
inline constexpr uint32_t kStateAccessAccepted = 1u << 30;
inline constexpr uint32_t kStateComInitialised = 1u << 31;

static_assert(offsetof(WMI_Interface, ownership) == 8 && offsetof(WMI_Interface, result) == 12);
static_assert(offsetof(WMI_Interface, state) == 16 && offsetof(WMI_Interface, operation) == 24);
static_assert(offsetof(WMI_Interface, accessText) == 32 && offsetof(WMI_Interface, log) == 40);
static_assert(offsetof(WMI_Interface, outParameters) == 56 && offsetof(WMI_Interface, namespacePath) == 80);
static_assert(offsetof(WMI_Interface, results) == 88 && offsetof(WMI_Interface, valueCount) == 96);
static_assert(offsetof(WMI_Interface, values) == 104 && offsetof(WMI_Interface, session) == 120);
static_assert(offsetof(WMI_Interface, identity) == 160 && sizeof(WMI_Interface) == 168);

// An audit request: InterfaceAudit, InterfaceCleanAudit.
enum AuditSwitch {
  kAuditSwitchBase = 0,
  kAuditSwitchServer,
  kAuditSwitchNetworkAdapters,
  kAuditSwitchPrintersAndShares,
  kAuditSwitchProcesses,
  kAuditSwitchServices,
  kAuditSwitchHotFixes,
  kAuditSwitchDevices,  // video, monitors, sound, keyboards, pointing devices, port connectors
  kAuditSwitchSoftware,
  kAuditSwitchSkipLocalAccountLookup,
  kAuditSwitchLeaveOutAdminShares,
  kAuditSwitchCount
};

struct WMI_AuditInterface {
  uint8_t legacySystem;                 // the target is older than version 5.1
  uint8_t apartmentThreaded;            // COM apartment-threaded (1) or multi-threaded (0)
  uint8_t switches[kAuditSwitchCount];  // AuditSwitch, each 0 or 1
  uint8_t reserved[3];
  uint32_t ipv4;                        // first octet in the most significant byte; 0 unknown
  char deviceText[48];                  // the caller's; the library does not read it
  uint32_t pad68;
  char16_t* resultText;                 // library-allocated; null when empty
  const char16_t* accessText;           // the caller's buffer holding kAccessText; the audit does not read it
  const char16_t* target;               // host name or dotted IPv4; null: this machine
  const char16_t* computerName;         // for the remote registry and a user's default domain; null: this machine
  const char16_t* user;                 // null: the caller's own identity
  const char16_t* password;
  PK_WMI_Common* result;                // library-owned until InterfaceCleanAudit
  void* session;                        // the library's, during InterfaceAudit only
  void* collector;                      // the library's, during InterfaceAudit only
};

static_assert(offsetof(WMI_AuditInterface, switches) == 2 && offsetof(WMI_AuditInterface, ipv4) == 16);
static_assert(offsetof(WMI_AuditInterface, deviceText) == 20 && offsetof(WMI_AuditInterface, resultText) == 72);
static_assert(offsetof(WMI_AuditInterface, target) == 88 && offsetof(WMI_AuditInterface, result) == 120);
static_assert(offsetof(WMI_AuditInterface, collector) == 136 && sizeof(WMI_AuditInterface) == 144);

// A directory person: GetPerson, SetPerson. Dates are days since 1899-12-30
// (the fraction is the time of day); booleans 1 or 0; texts are wide texts
// (multi-valued properties joined by ";").
struct LDAP_UserData {
  uint8_t accountDisabled;
  uint8_t passwordRequired;
  uint8_t requireUniquePassword;
  uint8_t isAccountLocked;
  uint32_t reserved4;
  double accountExpirationDate;
  char16_t* badLoginAddress;
  int32_t badLoginCount;
  uint32_t pad28;
  char16_t* department;
  char16_t* description;
  char16_t* division;
  char16_t* emailAddress;
  char16_t* employeeId;
  char16_t* faxNumber;
  char16_t* firstName;
  char16_t* fullName;
  int32_t graceLoginsAllowed;
  int32_t graceLoginsRemaining;
  char16_t* homeDirectory;
  char16_t* homePage;
  char16_t* languages;
  uint32_t reserved128;
  uint32_t pad132;
  double lastFailedLogin;
  double lastLogin;
  double lastLogoff;
  char16_t* lastName;
  char16_t* loginScript;
  char16_t* loginWorkstations;
  char16_t* manager;
  int32_t maxLogins;
  int32_t maxStorage;
  char16_t* groups;  // the relative names of the user's groups joined by "|"; written as "memberOf"
  char16_t* namePrefix;
  char16_t* nameSuffix;
  char16_t* officeLocations;
  char16_t* otherName;
  uint32_t reserved240;
  int32_t passwordLastChanged;  // whole days since 1899-12-30
  int32_t passwordMinimumLength;
  uint32_t pad252;
  char16_t* postalAddresses;
  char16_t* postalCodes;
  char16_t* profile;
  char16_t* seeAlso;
  char16_t* telephoneHome;
  char16_t* telephoneMobile;
  char16_t* telephoneNumber;
  char16_t* telephonePager;
  char16_t* title;
  char16_t* homeDrive;
  char16_t* homeMdb;
  char16_t* homeMta;
  char16_t* company;
  char16_t* comment;
  int32_t logonCount;
  uint32_t reserved372;
  double modifyTimeStamp;
  char16_t* samAccountName;
  char16_t* userPrincipalName;
};

static_assert(offsetof(LDAP_UserData, accountExpirationDate) == 8 && offsetof(LDAP_UserData, department) == 32);
static_assert(offsetof(LDAP_UserData, graceLoginsAllowed) == 96 && offsetof(LDAP_UserData, lastFailedLogin) == 136);
static_assert(offsetof(LDAP_UserData, maxLogins) == 192 && offsetof(LDAP_UserData, groups) == 200);
static_assert(offsetof(LDAP_UserData, passwordLastChanged) == 244 && offsetof(LDAP_UserData, postalAddresses) == 256);
static_assert(offsetof(LDAP_UserData, telephoneNumber) == 304 && offsetof(LDAP_UserData, logonCount) == 368);
static_assert(offsetof(LDAP_UserData, modifyTimeStamp) == 376 && sizeof(LDAP_UserData) == 400);

// A directory search: SearchLDAP, GetPerson, SetPerson.
struct LDAP_Structure {
  uint32_t reserved0;
  int32_t attributeCount;                 // names at `attributeNames`
  uint32_t resultCapacity;                // of `resultText` in characters, kept by the library
  uint32_t reserved12;
  LDAP_UserData* person;
  uint32_t reserved24;
  uint32_t pad28;
  const char16_t* customFilter;           // search kind -1
  const char16_t* const* attributeNames;  // the attributes returned per row
  char16_t* resultText;                   // library-allocated rows
};

static_assert(offsetof(LDAP_Structure, person) == 16 && offsetof(LDAP_Structure, customFilter) == 32);
static_assert(offsetof(LDAP_Structure, resultText) == 48 && sizeof(LDAP_Structure) == 56);

static_assert(std::is_trivially_copyable_v<WMI_Interface> && std::is_standard_layout_v<WMI_Interface>);
static_assert(std::is_trivially_copyable_v<WMI_AuditInterface> && std::is_standard_layout_v<WMI_AuditInterface>);
static_assert(std::is_trivially_copyable_v<LDAP_Structure> && std::is_standard_layout_v<LDAP_Structure>);
static_assert(std::is_trivially_copyable_v<LDAP_UserData> && std::is_standard_layout_v<LDAP_UserData>);
static_assert(std::has_unique_object_representations_v<WMI_Interface> &&
              std::has_unique_object_representations_v<WMI_AuditInterface> &&
              std::has_unique_object_representations_v<LDAP_Structure>, "no unnamed padding");

}  // namespace qv

// Values of WMI properties and method parameters: the CIM types a class
// declares and the values an object holds, and the one conversion that makes
// a value fit a declared type (used when a reader types what it read and when
// a method's in-parameters are put into place).
//
// A value is null, a boolean, a signed or unsigned 64-bit integer, a real, a
// UTF-8 text or an array of values. Typed values keep one form per CIM type:
// every signed integer type holds a signed integer, every unsigned type and
// char16 an unsigned one, both real types a real (real32 rounded to float),
// string, date-time and reference types a text; an array holds elements of
// its element type and never a null. Values are plain copyable data, safe to
// hand to another thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

// The CIM types, numbered as WMI numbers them (CIMTYPE).
enum class CimType : std::uint16_t {
  kSint8 = 16,
  kUint8 = 17,
  kSint16 = 2,
  kUint16 = 18,
  kSint32 = 3,
  kUint32 = 19,
  kSint64 = 20,
  kUint64 = 21,
  kReal32 = 4,
  kReal64 = 5,
  kBoolean = 11,
  kString = 8,
  kDateTime = 101,
  kReference = 102,
  kChar16 = 103,
  kObject = 13,
};

// The type's name as class declarations write it ("uint32", "datetime", ...).
std::string_view CimTypeName(CimType type);
// The type of a name written so (exact, lower case); nullopt for any other.
std::optional<CimType> CimTypeFromName(std::string_view name);

// Whether the type is one of the integer types (char16 counts).
bool IsCimIntegerType(CimType type);
// Whether values of the type are written as quoted texts in object texts:
// strings, date-times, references and the 64-bit integers.
bool IsCimQuotedType(CimType type);

class WmiValue {
 public:
  enum class Kind { kNull, kBoolean, kSigned, kUnsigned, kReal, kText, kArray };

  WmiValue() = default;
  static WmiValue Null() { return WmiValue(); }
  static WmiValue Boolean(bool value) { return WmiValue(Data(value)); }
  static WmiValue Signed(std::int64_t value) { return WmiValue(Data(value)); }
  static WmiValue Unsigned(std::uint64_t value) { return WmiValue(Data(value)); }
  static WmiValue Real(double value) { return WmiValue(Data(value)); }
  static WmiValue Text(std::string value) { return WmiValue(Data(std::move(value))); }
  static WmiValue Array(std::vector<WmiValue> elements) { return WmiValue(Data(std::move(elements))); }

  Kind GetKind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return GetKind() == Kind::kNull; }

  // The value of its kind; only when GetKind() says so.
  bool AsBoolean() const { return std::get<bool>(data_); }
  std::int64_t AsSigned() const { return std::get<std::int64_t>(data_); }
  std::uint64_t AsUnsigned() const { return std::get<std::uint64_t>(data_); }
  double AsReal() const { return std::get<double>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }
  const std::vector<WmiValue>& AsArray() const { return std::get<std::vector<WmiValue>>(data_); }

  friend bool operator==(const WmiValue& a, const WmiValue& b) { return a.data_ == b.data_; }

 private:
  using Data = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string,
                            std::vector<WmiValue>>;
  explicit WmiValue(Data data) : data_(std::move(data)) {}
  Data data_;
};

// The value in the form of the declared type (see above), or nullopt when it
// does not fit, which WMI answers as a type mismatch:
//  - null fits every type and stays null; object types take nothing else;
//  - integer types take integers within their range; the 64-bit types also
//    take a text that is a decimal integer within range (WMI hands 64-bit
//    integers over as texts);
//  - real types take reals and integers (finite only);
//  - boolean takes booleans only; string and reference take texts only;
//  - date-time takes a CIM date-time text (IsCimDateTimeText);
//  - an array type takes an array whose every element fits the element type,
//    and a scalar type takes no array.
std::optional<WmiValue> CoerceWmiValue(const WmiValue& value, CimType type, bool isArray);

// Whether the text has the form of a CIM date-time: "yyyymmddHHMMSS.mmmmmm"
// and a sign with three digits of minutes ("+060"), or an interval
// "ddddddddHHMMSS.mmmmmm:000"; "*" stands for any digit not given.
bool IsCimDateTimeText(std::string_view text);

// The decimal integer of a whole text ("-12", "18446744073709551615"),
// nullopt when the text is anything else or out of range.
std::optional<std::int64_t> ParseWmiSigned(std::string_view text);
std::optional<std::uint64_t> ParseWmiUnsigned(std::string_view text);

}  // namespace qv

// Reads object texts back into objects: one or more instances as
// RenderWmiObjectText writes them (and as WMI writes them, with "{" on a line
// of its own), the form of a recorded machine's class files.
//
//   file     = { instance }
//   instance = "instance of" class "{" { name "=" value ";" } "}" ";"
//   value    = text | integer | real | TRUE | FALSE | NULL | "{" [ scalar { "," scalar } ] "}"
//
// Blanks, line breaks, "// ..." and "/* ... */" comments may stand between
// the parts; keywords are read without regard to case. Texts are in double
// quotes with the escapes \" \\ \' \n \r \t \b \f and \x followed by one to
// four hexadecimal digits (a character code, written as UTF-8); integers are
// decimal or 0x hexadecimal.
//
// Each value is typed through the schema: a property of a declared class
// takes its declared type (a value that does not fit is an error: a 64-bit
// integer must read as one, a date-time must have the CIM form); a property
// the schema does not know keeps the type of its written form (a text is a
// string, an integer sint32, uint32 or uint64 as it fits, a real real64).
//
// Input is untrusted: damage is an error naming the line (counted from 1)
// and the source, never a crash, and every size is capped (WmiReadLimits).
// After an error the reader answers that error again. A reader works on text
// it does not own and is used by one thread at a time; the functions below
// are safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_schema.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

struct WmiReadLimits {
  std::uint64_t maxFileBytes = 256u << 20;  // a file read whole
  size_t maxObjects = 1u << 20;
  size_t maxProperties = 4096;      // per object
  size_t maxTextBytes = 1u << 20;   // per text value
  size_t maxArrayElements = 1u << 16;
};

class WmiObjectTextReader {
 public:
  // `source` names the text in errors (a file path); `text` and `schema`
  // must outlive the reader.
  WmiObjectTextReader(std::string_view text, std::string source, const WmiSchema& schema = WmiSchema::Standard(),
                      WmiReadLimits limits = {});

  // The next object; nullopt after the last one; a kDamaged status with its
  // line when the text is damaged or over a limit.
  Result<std::optional<WmiObject>> Next();

  // The line the reader stands on.
  int Line() const { return line_; }

 private:
  Status Error(const std::string& reason) const;
  void SkipSpace();
  bool TakeKeyword(std::string_view keyword);
  std::string_view TakeName();
  Result<WmiValue> ReadValue(bool inArray);
  Result<WmiValue> ReadText();
  Result<WmiValue> ReadNumber();
  Result<WmiProperty> TypedProperty(const WmiClassDefinition* definition, std::string_view name, WmiValue value);

  std::string_view text_;
  std::string source_;
  const WmiSchema& schema_;
  WmiReadLimits limits_;
  size_t position_ = 0;
  int line_ = 1;
  size_t objects_ = 0;
  size_t propertyHint_ = 0;
  bool openComment_ = false;
  size_t lastPropertyCount_ = 0;
  std::optional<Status> failure_;
};

// Every object of a text or of a whole file (read through the file seam, at
// most limits.maxFileBytes).
Result<std::vector<WmiObject>> ReadWmiObjectText(std::string_view text, const std::string& source,
                                                 const WmiSchema& schema = WmiSchema::Standard(),
                                                 const WmiReadLimits& limits = {});
Result<std::vector<WmiObject>> ReadWmiObjectFile(FileSystem& fileSystem, const std::string& path,
                                                 const WmiSchema& schema = WmiSchema::Standard(),
                                                 const WmiReadLimits& limits = {});

}  // namespace qv

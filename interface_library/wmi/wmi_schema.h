// The schema: the definitions of the WMI classes the system reads and calls,
// built from one table of declarations (wmi_schema_table.cpp) with the CIM
// types their maker documents. The object-text reader types what it reads
// through it (64-bit integers, date-times and strings arrive as texts), the
// providers answer GetObject from it, and method signatures from it decide
// whether a caller's in-parameters can be set up.
//
// A declaration is written in a small MOF-like form:
//   properties: "key string Name; uint32 ProcessId; string[] IPAddress"
//   methods:    "uint32 Create(in string CommandLine, out uint32 ProcessId);
//                uint32 StartService()"
// A method's return type becomes its last out-parameter, "ReturnValue". A
// class with a superclass takes the superclass's properties and methods
// (the superclass is declared before it); the properties are then put in
// WMI's order, by name with ASCII case folded.
//
// Class names are found without regard to ASCII case. The standard schema is
// built once, on first use, and never changes: safe to read from any thread.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_class_definition.h"
#include "platform/status.h"

namespace qv {

struct WmiClassDeclaration {
  const char* name;
  const char* superclass;  // "" for a root class
  const char* properties;
  const char* methods;
};

// The declarations of the standard schema, in table order.
std::span<const WmiClassDeclaration> StandardWmiClassDeclarations();

class WmiSchema {
 public:
  WmiSchema() = default;

  // The classes of the declarations; a declaration that does not parse, a
  // type that does not exist, a superclass declared later or a name declared
  // twice is an error naming the class.
  static Result<WmiSchema> Build(std::span<const WmiClassDeclaration> declarations);
  // The schema of the standard declarations.
  static const WmiSchema& Standard();

  // The class of the name (ASCII case folded); null when it is not declared.
  const WmiClassDefinition* Find(std::string_view className) const;
  // Every class, in declaration order.
  const std::vector<WmiClassDefinition>& Classes() const { return classes_; }

 private:
  std::vector<WmiClassDefinition> classes_;
  std::map<std::string, size_t, std::less<>> byLowerName_;
};

}  // namespace qv

// The object text of a WMI object: what a query answers per object and what
// a method call answers as its out-parameters, and the form recorded machines
// keep their instances in (docs/wmi_core.md):
//
//   instance of Win32_Process {
//   <TAB>Name = "notepad.exe";
//   <TAB>ProcessId = 1234;
//   <TAB>WorkingSetSize = "2633728";
//   };
//
// Properties in the object's order, each after a line break and a tab; null
// properties are left out. Strings, date-times, references and 64-bit
// integers stand in double quotes with \" and \\ escaped (and a control
// character as \n, \r, \t, \b, \f or \x00HH), other integers and reals bare (a real
// always with "." or an exponent), booleans as TRUE or FALSE, arrays in
// braces ({1, 2}). A real that is not finite and an embedded object have no
// text and are left out like nulls. The text reads back through
// WmiObjectTextReader, and the record functions of wmi_object_text.h cut it
// as they cut WMI's own.
//
// Stateless functions, safe from any thread.
#pragma once

#include <string>

#include "interface_library/wmi/wmi_object.h"

namespace qv {

std::string RenderWmiObjectText(const WmiObject& object);

// One property's value as the object text writes it ("\"x\"", "5", "{1, 2}");
// empty for a value that is left out.
std::string RenderWmiValue(const WmiProperty& property);

}  // namespace qv

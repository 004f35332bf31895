// Value readers of the device-list XML form, shared by its reader and tests.
// The reader and writer themselves are DeviceListControl's XML operations
// (device_list.h). Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace qv {

// The element's text read as a 64-bit decimal integer (blanks around it
// allowed); -1 when it is not one, also for an empty or absent element.
std::int64_t XmlIntegerValue(const pugi::xml_node& element);
// The element's text; empty for an absent element.
std::string XmlTextValue(const pugi::xml_node& element);

}  // namespace qv

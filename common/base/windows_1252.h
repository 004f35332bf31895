// Reading 8-bit texts that older Windows builds wrote in the ANSI code page:
// a text that is valid UTF-8 is taken as it is, any other is read as
// Windows-1252 and converted to UTF-8. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Windows-1252 bytes to UTF-8; the five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Windows1252ToUtf8(std::string_view bytes);

// The bytes unchanged when they are valid UTF-8, else Windows1252ToUtf8.
std::string DecodeLegacyText(std::string_view bytes);

}  // namespace qv

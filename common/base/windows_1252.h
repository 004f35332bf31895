// Reading 8-bit texts that older Windows builds wrote in the ANSI code page:
// a text that is valid UTF-8 is taken as it is, any other is read as
// Windows-1252 and converted to UTF-8. UTF-16 text (what Windows editors
// save as "Unicode") is not 8-bit text at all; DetectUtf16 tells it apart so
// that readers can say so instead of calling the file damaged. Stateless;
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Windows-1252 bytes to UTF-8; the five unassigned bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Windows1252ToUtf8(std::string_view bytes);

// The bytes unchanged when they are valid UTF-8, else Windows1252ToUtf8.
std::string DecodeLegacyText(std::string_view bytes);

enum class Utf16Kind { kNone, kLittleEndian, kBigEndian };

// Whether the bytes are UTF-16 text: a UTF-16 byte-order mark, or else, with
// no mark, a zero byte in every second place of the first characters (which
// 8-bit text never has) and none in the others. A UTF-8 mark, text with no
// zero bytes and fewer than two characters answer kNone.
Utf16Kind DetectUtf16(std::string_view bytes);

}  // namespace qv

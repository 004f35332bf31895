// The news entries of a scan history record: one entry encoder for every
// writer of the Information table (the engine's save at the end of a cycle,
// and qvdiag's synthetic history), so that they cannot disagree on the sizes
// readers walk by.
//
// An entry is a word b (the size of its text area in 32-bit words), a word
// holding the notice's code, and b words holding the text with its
// terminating zero, zero padded. For a text of L characters b is
// (L + 5) / 4 when L + 1 is not a multiple of 4, and L itself (not
// (L + 1) / 4) when it is: the area then holds far more than the text, and
// readers, which step by b, depend on exactly this size. Words are
// little-endian.
//
// Pure functions of their arguments; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

// b, the size of the text area in words, for a text of `length` characters.
uint64_t ScanHistoryTextWords(uint64_t length);

// The size in words of a whole entry (b + 2).
uint64_t ScanHistoryEntryWords(uint64_t length);

// The code word of a notice: its code text read as a decimal number (an
// optional sign, then digits, within 32 bits), -1 when it is anything else
// ("", " 5", "5x", "0x10").
int32_t ScanHistoryNoticeCode(std::string_view codeText);

// Appends one entry (b, the code, the text area) to a record image being
// built; the image's length stays a multiple of 4.
void AppendScanHistoryEntry(std::vector<uint8_t>& record, int32_t code, std::string_view text);

}  // namespace qv

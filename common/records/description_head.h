// The head of a device's or user's description. The record's description
// field holds "head|description": the head is the name a device gives
// itself when the engine asks it (its SNMP system name), and the lists show
// it after the record's name ("pc-01 (head)"). Only the engine makes a
// head, from what a device answers; a text that a user types is the
// description alone, a "|" in it included (DynamicData::SetDescription).
//
// Stateless; a record is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

class DynamicData;

// What the field holds before a description `text`: the stored head and
// its "|"; without a head, nothing, or a "|" of an empty head when `text`
// holds a "|", so that the text reads back whole.
std::u16string DescriptionPrefix(const DynamicData& record, std::u16string_view text);

// Sets the description from the engine's "head|description": a record
// without a head takes the head from the text; a record with one keeps it
// and takes the whole text as its description.
void SetHeadAndDescription(DynamicData& record, const std::string& text);

}  // namespace qv

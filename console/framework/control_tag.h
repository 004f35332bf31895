// Control tags: a control or menu item that issues an order carries it in its
// tag, the group in the upper 16 bits and the command in the lower 16 bits.
// Tag 0x120001 (1179649) is group 18, command 1; tag 21 is group 0,
// command 21; a negative tag gives a negative group.
//
// Pure functions; safe to call from any thread.
#pragma once

#include <cstdint>

namespace qv {

struct ControlTag {
  int32_t group = 0;
  int32_t command = 0;

  friend bool operator==(const ControlTag&, const ControlTag&) = default;
};

// Group = the tag shifted right arithmetically by 16; command = the tag's
// low 16 bits.
ControlTag DecodeControlTag(int32_t tag);

// The tag that decodes to group (its low 16 bits, sign included) and command
// (its low 16 bits).
int32_t EncodeControlTag(int32_t group, int32_t command);

}  // namespace qv

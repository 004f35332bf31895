// SecurityObject: one security login, an alternative set of credentials
// (a Windows account and its password) that the system uses instead of the
// engine's own account for the WMI audit, SNMP or the mail server logon.
//
// The record is a fixed 1024-byte little-endian image, stored whole in the
// database's security table, held in the model's login list and sent whole
// in "_Login" commit records. The password is never kept in the clear: it
// lives in the 510-byte scrambler block at offset 416 (password_scrambler.h,
// an obfuscation, not encryption).
//
// A plain trivially copyable value; one thread at a time uses a record.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/base/password_scrambler.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "record images are little-endian");

inline constexpr std::size_t kSecurityObjectSize = 1024;
inline constexpr std::size_t kSecurityDescriptionSize = 16;
inline constexpr std::size_t kSecurityUserNameUnits = 128;
// The longest password a login hands out (and so the longest it accepts).
inline constexpr std::size_t kSecurityPasswordMaxLength = 96;
// A caller's password buffer: the characters and a terminating zero.
inline constexpr std::size_t kSecurityPasswordBufferUnits = kSecurityPasswordMaxLength + 1;

// Answers of SetPassword.
inline constexpr int kSetPasswordEmpty = -1;
inline constexpr int kSetPasswordTooLong = -2;

// Flag word (offset 12).
inline constexpr std::uint32_t kLoginNotForWmi = 1u << 0;
inline constexpr std::uint32_t kLoginNotForSnmp = 1u << 1;
inline constexpr std::uint32_t kLoginNotForSmtp = 1u << 2;
inline constexpr std::uint32_t kLoginDisabled = 1u << 30;
inline constexpr std::uint32_t kLoginDeleted = 1u << 31;

// Ids above this are "explicitly none" (the "None (Run as)" choice is 0x1000000).
inline constexpr std::int32_t kLoginMaxId = 0xFFFFFF;
inline constexpr std::int32_t kLoginNoneChoice = 0x1000000;

struct SecurityObject {
  std::uint64_t locator = 0;              // 0: database locator; 0 = not stored
  std::int32_t id = 0;                    // 8: from the shared record-id counter
  std::uint32_t flags = 0;                // 12
  std::uint8_t reserved16[8] = {};        // 16
  char description[kSecurityDescriptionSize] = {};  // 24: no terminator when full
  std::uint8_t reserved40[120] = {};      // 40
  char16_t userName[kSecurityUserNameUnits] = {};   // 160: "domain\user" or "user"
  PasswordBlock password = {};            // 416: all zero without a password
  std::uint8_t reserved926[98] = {};      // 926

  // All 1024 bytes zero.
  SecurityObject() = default;
  // All 1024 bytes zero, then the id.
  explicit SecurityObject(std::int32_t loginId) : id(loginId) {}

  // kSetPasswordEmpty for an empty password and kSetPasswordTooLong for one
  // longer than kSecurityPasswordMaxLength; the block is unchanged then.
  // Otherwise the block is rewritten and the answer is 1.
  int SetPassword(std::u16string_view text);
  int SetPasswordUtf8(std::string_view text);
  // The password (at most kSecurityPasswordMaxLength characters).
  std::u16string GetPassword() const;
  // Copies the password, zero-terminated, into a caller's buffer of
  // kSecurityPasswordBufferUnits characters and answers the buffer; nothing
  // is copied for a null buffer.
  char16_t* GetPassword(char16_t* buffer) const;
  bool HasPassword() const;

  std::string Description() const;
  // Cut to 16 bytes at a character boundary.
  void SetDescription(std::string_view text);
  std::u16string UserName() const;
  std::string UserNameUtf8() const;
  // Cut to 128 UTF-16 units.
  void SetUserName(std::u16string_view text);
  void SetUserNameUtf8(std::string_view text);

  // The user name alone when the description is empty; with withUserFirst
  // "user | description", otherwise "description <user>".
  std::string GetCaption(bool withUserFirst) const;

  bool IsDeleted() const { return (flags & kLoginDeleted) != 0; }
  bool IsDisabled() const { return (flags & kLoginDisabled) != 0; }
  void SetFlag(std::uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
  // False when deleted or disabled, or when a use is asked for that the
  // login's flags refuse.
  bool IsUsable(bool forWmi, bool forSnmp, bool forSmtp) const;

  std::array<std::uint8_t, kSecurityObjectSize> ToBytes() const;
  // False (and `out` unchanged) unless exactly 1024 bytes are given.
  static bool FromBytes(std::span<const std::uint8_t> bytes, SecurityObject& out);
};

static_assert(sizeof(SecurityObject) == kSecurityObjectSize);
static_assert(std::is_trivially_copyable_v<SecurityObject>);
static_assert(std::is_standard_layout_v<SecurityObject>);
static_assert(offsetof(SecurityObject, locator) == 0);
static_assert(offsetof(SecurityObject, id) == 8);
static_assert(offsetof(SecurityObject, flags) == 12);
static_assert(offsetof(SecurityObject, reserved16) == 16);
static_assert(offsetof(SecurityObject, description) == 24);
static_assert(offsetof(SecurityObject, reserved40) == 40);
static_assert(offsetof(SecurityObject, userName) == 160);
static_assert(offsetof(SecurityObject, password) == 416);
static_assert(offsetof(SecurityObject, reserved926) == 926);

}  // namespace qv

// Registry: the open-key object through which the system's classes use a
// machine's registry, in the shape the callers expect of a registry object:
// connect to a machine, open a key (optionally creating it), read and write
// typed values, test and delete values, delete a key, close.
//
// Opening a key reads its values once; reads answer from that set, so a run
// of reads sees one consistent state even while another process writes.
// Every write is one locked read-modify-write of the store (see
// registry_store.h) and is applied to the object's set as well; WriteValues
// stores several values in one step, so that a reader sees all of them or
// none. Refresh re-reads the key.
//
// A Registry object is used by one thread at a time; any number of objects,
// in any number of processes, may use the same store at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/registry_store.h"

namespace qv {

class Registry {
 public:
  // Starts connected to the local machine's store.
  Registry();
  // Starts connected to the store at `localRoot`, which then also stands for
  // the local machine in Connect.
  explicit Registry(std::filesystem::path localRoot);

  // Connects to `machine`'s store: "" and "." (and the machine's own names)
  // are the local store; another machine needs a configured folder. False,
  // with the reason in LastStatus, when the machine is unreachable. Closes an
  // open key.
  bool Connect(std::string_view machine);

  const std::filesystem::path& Root() const { return store_.Root(); }

  // Opens `key` (a path from the root; one leading "\" is optional). False,
  // with the reason in LastStatus, when it does not exist and `create` is
  // false or it cannot be created. A damaged values file still opens; every
  // read then answers the damage.
  bool OpenKey(std::string_view key, bool create);
  void CloseKey();
  bool HasOpenKey() const { return key_.has_value(); }
  // The path of the open key ("" when none).
  std::string CurrentPath() const;

  bool KeyExists(std::string_view key) const;
  // Removes a key and everything below it; closes it when it is the open key.
  bool DeleteKey(std::string_view key);

  // Tests and reads on the open key. A missing value answers kNotFound, a
  // value of another type kWrongType.
  bool ValueExists(std::string_view name) const;
  RegistryStatus ReadString(std::string_view name, std::string& out) const;
  RegistryStatus ReadInteger(std::string_view name, int32_t& out) const;
  RegistryStatus ReadInt64(std::string_view name, int64_t& out) const;
  RegistryStatus ReadBinary(std::string_view name, std::vector<uint8_t>& out) const;
  // Accepts a date-time value and an 8-byte binary value holding the
  // date-time's double (the registry's older form of a date-time).
  RegistryStatus ReadDateTime(std::string_view name, DateTime& out) const;
  RegistryStatus ReadValue(std::string_view name, RegistryValue& out) const;
  // The values as read at opening (plus this object's writes), and whether
  // they could be read (kDamaged or kIo otherwise; reads then answer it).
  const RegistryValues& Values() const { return values_; }
  const RegistryStatus& ValuesStatus() const { return loadStatus_; }
  std::vector<std::string> SubKeyNames() const;

  RegistryStatus WriteString(std::string_view name, std::string_view value);
  RegistryStatus WriteInteger(std::string_view name, int32_t value);
  RegistryStatus WriteInt64(std::string_view name, int64_t value);
  RegistryStatus WriteBinary(std::string_view name, std::vector<uint8_t> value);
  RegistryStatus WriteDateTime(std::string_view name, DateTime value);
  RegistryStatus WriteValue(std::string_view name, RegistryValue value);
  // Stores every value of `values` in one step.
  RegistryStatus WriteValues(const RegistryValues& values);
  RegistryStatus DeleteValue(std::string_view name);
  // Removes every value of the open key in one step, but only while the key
  // holds exactly `expected` (the same names, ASCII case ignored, with the
  // same values): `cleared` tells whether it did. A key that holds anything
  // else is left as it is; a failed write answers its status.
  RegistryStatus ClearValuesIf(const RegistryValues& expected, bool& cleared);

  RegistryStatus Refresh();

  // The outcome of the last Connect, OpenKey, KeyExists or DeleteKey.
  const RegistryStatus& LastStatus() const { return lastStatus_; }

 private:
  RegistryStatus NoKey() const;

  std::optional<std::filesystem::path> localRoot_;
  RegistryStore store_;
  std::optional<RegistryKey> key_;
  RegistryValues values_;
  RegistryStatus loadStatus_;
  RegistryStatus lastStatus_;
};

}  // namespace qv

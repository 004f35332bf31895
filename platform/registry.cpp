#include "platform/registry.h"

#include <cstring>

#include "platform/registry_machines.h"

namespace qv {
namespace {

RegistryStatus WrongType(std::string_view name, const RegistryValue& value, RegistryValueType wanted) {
  return RegistryStatus::Fail(RegistryError::kWrongType, "value \"" + std::string(name) + "\" is a " +
                                                             std::string(RegistryValueTypeName(value.type)) +
                                                             ", not a " +
                                                             std::string(RegistryValueTypeName(wanted)));
}

}  // namespace

Registry::Registry() : store_(RegistryStore::Local()) {}

Registry::Registry(std::filesystem::path localRoot) : localRoot_(localRoot), store_(std::move(localRoot)) {}

bool Registry::Connect(std::string_view machine) {
  CloseKey();
  if (localRoot_ && IsLocalMachineName(machine)) {
    store_ = RegistryStore(*localRoot_);
    lastStatus_ = {};
    return true;
  }
  auto store = RegistryStore::ForMachine(machine, &lastStatus_);
  if (!store) return false;
  store_ = std::move(*store);
  return true;
}

bool Registry::OpenKey(std::string_view key, bool create) {
  CloseKey();
  std::optional<RegistryKey> opened;
  lastStatus_ = store_.OpenKey(key, create, opened);
  if (!lastStatus_.Ok()) return false;
  key_ = std::move(opened);
  loadStatus_ = key_->Load(values_);
  return true;
}

void Registry::CloseKey() {
  key_.reset();
  values_.Clear();
  loadStatus_ = {};
}

std::string Registry::CurrentPath() const { return key_ ? key_->Path() : std::string(); }

bool Registry::KeyExists(std::string_view key) const { return store_.KeyExists(key); }

bool Registry::DeleteKey(std::string_view key) {
  std::vector<std::string> parts;
  if (key_ && SplitRegistryKeyPath(key, parts).Ok()) {
    std::optional<RegistryKey> target;
    if (store_.OpenKey(key, false, target).Ok() && target->Folder() == key_->Folder()) CloseKey();
  }
  lastStatus_ = store_.DeleteKey(key);
  return lastStatus_.Ok();
}

RegistryStatus Registry::NoKey() const {
  return RegistryStatus::Fail(RegistryError::kNotFound, "no key is open");
}

bool Registry::ValueExists(std::string_view name) const {
  return key_ && loadStatus_.Ok() && values_.Find(name) != nullptr;
}

RegistryStatus Registry::ReadValue(std::string_view name, RegistryValue& out) const {
  if (!key_) return NoKey();
  if (!loadStatus_.Ok()) return loadStatus_;
  const RegistryValue* value = values_.Find(name);
  if (value == nullptr) {
    return RegistryStatus::Fail(RegistryError::kNotFound,
                                "no value \"" + std::string(name) + "\" in " + key_->Path());
  }
  out = *value;
  return {};
}

RegistryStatus Registry::ReadString(std::string_view name, std::string& out) const {
  RegistryValue value;
  if (auto status = ReadValue(name, value); !status.Ok()) return status;
  if (value.type != RegistryValueType::kString) return WrongType(name, value, RegistryValueType::kString);
  out = value.text;
  return {};
}

RegistryStatus Registry::ReadInteger(std::string_view name, int32_t& out) const {
  RegistryValue value;
  if (auto status = ReadValue(name, value); !status.Ok()) return status;
  if (value.type != RegistryValueType::kInt32) return WrongType(name, value, RegistryValueType::kInt32);
  out = static_cast<int32_t>(value.number);
  return {};
}

RegistryStatus Registry::ReadInt64(std::string_view name, int64_t& out) const {
  RegistryValue value;
  if (auto status = ReadValue(name, value); !status.Ok()) return status;
  if (value.type != RegistryValueType::kInt64) return WrongType(name, value, RegistryValueType::kInt64);
  out = value.number;
  return {};
}

RegistryStatus Registry::ReadBinary(std::string_view name, std::vector<uint8_t>& out) const {
  RegistryValue value;
  if (auto status = ReadValue(name, value); !status.Ok()) return status;
  if (value.type != RegistryValueType::kBinary) return WrongType(name, value, RegistryValueType::kBinary);
  out = value.bytes;
  return {};
}

RegistryStatus Registry::ReadDateTime(std::string_view name, DateTime& out) const {
  RegistryValue value;
  if (auto status = ReadValue(name, value); !status.Ok()) return status;
  if (value.type == RegistryValueType::kDateTime) {
    out = DateTime(value.dateTime);
    return {};
  }
  if (value.type == RegistryValueType::kBinary && value.bytes.size() == sizeof(double)) {
    double days = 0.0;
    std::memcpy(&days, value.bytes.data(), sizeof days);  // little-endian, as stored
    out = DateTime(days);
    return {};
  }
  return WrongType(name, value, RegistryValueType::kDateTime);
}

std::vector<std::string> Registry::SubKeyNames() const {
  return key_ ? key_->SubKeyNames() : std::vector<std::string>();
}

RegistryStatus Registry::WriteValue(std::string_view name, RegistryValue value) {
  RegistryValues one;
  one.Set(name, std::move(value));
  return WriteValues(one);
}

RegistryStatus Registry::WriteString(std::string_view name, std::string_view value) {
  return WriteValue(name, RegistryValue::String(std::string(value)));
}

RegistryStatus Registry::WriteInteger(std::string_view name, int32_t value) {
  return WriteValue(name, RegistryValue::Int32(value));
}

RegistryStatus Registry::WriteInt64(std::string_view name, int64_t value) {
  return WriteValue(name, RegistryValue::Int64(value));
}

RegistryStatus Registry::WriteBinary(std::string_view name, std::vector<uint8_t> value) {
  return WriteValue(name, RegistryValue::Binary(std::move(value)));
}

RegistryStatus Registry::WriteDateTime(std::string_view name, DateTime value) {
  return WriteValue(name, RegistryValue::DateTimeDays(value.Value()));
}

RegistryStatus Registry::WriteValues(const RegistryValues& values) {
  if (!key_) return NoKey();
  for (const auto& entry : values.Entries()) {
    if (auto status = CheckRegistryValueName(entry.first); !status.Ok()) return status;
  }
  RegistryValues stored;
  auto status = key_->Update([&](RegistryValues& current) {
    for (const auto& [name, value] : values.Entries()) current.Set(name, value);
    stored = current;
    return true;
  });
  if (status.Ok()) {
    values_ = std::move(stored);
    loadStatus_ = {};
  }
  return status;
}

RegistryStatus Registry::DeleteValue(std::string_view name) {
  if (!key_) return NoKey();
  RegistryValues stored;
  bool existed = false;
  auto status = key_->Update([&](RegistryValues& current) {
    existed = current.Erase(name);
    stored = current;
    return existed;
  });
  if (!status.Ok()) return status;
  values_ = std::move(stored);
  loadStatus_ = {};
  if (!existed) {
    return RegistryStatus::Fail(RegistryError::kNotFound,
                                "no value \"" + std::string(name) + "\" in " + key_->Path());
  }
  return {};
}

RegistryStatus Registry::ClearValuesIf(const RegistryValues& expected, bool& cleared) {
  cleared = false;
  if (!key_) return NoKey();
  const auto holdsExpected = [&expected](const RegistryValues& current) {
    if (current.Size() != expected.Size()) return false;
    for (const auto& [name, value] : expected.Entries()) {
      const RegistryValue* found = current.Find(name);
      if (found == nullptr || !(*found == value)) return false;
    }
    return true;
  };
  RegistryValues stored;
  auto status = key_->Update([&](RegistryValues& current) {
    stored = current;
    if (!holdsExpected(current)) return false;
    current.Clear();
    stored.Clear();
    cleared = true;
    return true;
  });
  if (!status.Ok()) {
    cleared = false;
    return status;
  }
  values_ = std::move(stored);
  loadStatus_ = {};
  return {};
}

RegistryStatus Registry::Refresh() {
  if (!key_) return NoKey();
  loadStatus_ = key_->Load(values_);
  return loadStatus_;
}

}  // namespace qv

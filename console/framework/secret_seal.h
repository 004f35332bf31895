// Sealing of a secret that the console keeps in the registry store (the
// proxy password): AES-256-GCM under a key derived (SHA-256) from this
// machine's id (/etc/machine-id), with a fresh random nonce per seal. The
// sealed form is "QVS1", the 12-byte nonce, the cipher text and the 16-byte
// tag.
//
// This guards a copied store (a backup, another machine): it does not guard
// against local users, who can read the machine id as well.
//
// Pure functions apart from reading the machine-id file; safe from any
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline const std::filesystem::path kMachineIdFile = "/etc/machine-id";

std::vector<uint8_t> SealSecret(std::string_view secret, const std::filesystem::path& machineIdFile = kMachineIdFile);
// nullopt when the bytes are not a sealed secret of this machine (another
// machine's, damaged, not sealed at all).
std::optional<std::string> UnsealSecret(std::span<const uint8_t> sealed,
                                        const std::filesystem::path& machineIdFile = kMachineIdFile);

}  // namespace qv

// The engine options of the model's settings block as the engine pages and
// the discovery page change them: a bit set or cleared by a box, and the
// block's sections sent as their commit records ("_Engine", bytes 8-71;
// "_EngineC", bytes 76-91).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "common/records/engine_data_store.h"

namespace qv {

class SettingsChannels;
struct ServiceSettings;

void SetOptionBit(uint32_t& word, uint32_t bit, bool on);
// Commits the section's bytes of the model's settings block, marked with
// what the page changed (SettingsChannels::CommitSection).
bool CommitEngineSection(SettingsChannels& channels, const EngineSection& section);
// The service settings the model holds; null when nothing was read through
// the registry (no database mounted).
ServiceSettings* ServiceSettingsOf(SettingsChannels& channels);

}  // namespace qv

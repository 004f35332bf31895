// DeviceListFetchControl: turns the administrator's device lists and the
// machine's hosts file into nodes at the front of the cycle's scanning queue.
//
// Lists are found in a folder by their file-name patterns, matched without
// regard to case: "*_QV.xml" (XML lists), "qv2_net_*.txt" (network lists),
// "qv2_pc_*.txt" (computer lists). The names are sorted, at most 255 are
// read, and each file is opened by its own name (Linux names are case
// sensitive; case is folded only to compare). A symbolic link or a named
// pipe at a list's name is refused by the list's reader, never followed or
// waited on, and the refusal is told to the refusal log. A list whose
// braced name is no domain of the model yields one node in state 1000 from
// which the scan phase creates the domain (a renegade domain); it is not
// counted.
//
// The hosts file is /etc/hosts, or the file that QUORVANTIS_HOSTS_FILE names.
// It is read once, from a handle (ReadHostsFile): one below the data folder
// is reached part by part, and a link of another account, a named pipe or a
// device in its place is refused and told to the file refusal log. Of a line "address name alias..." the first
// name is taken: the aliases that follow it would not resolve as part of it.
//
// A name that holds a NUL byte, or that is longer than a stored record's
// name (127 bytes), is refused: the stored name would end at the NUL or be
// cut, never match the list's name again, and a new device would be made at
// every cycle. Each refusal goes to the refusal log, with a NUL written as
// "\0".
//
// With a trace file name, each step appends a line "time: text" to it.
//
// Service thread only, before any worker takes nodes from the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/settings/hosts_file.h"

namespace qv {

class EngineData;
struct NetworkDevices2;

using ScanQueue = std::shared_ptr<NetworkDevices2>;

inline constexpr int kListKindXml = 0;
inline constexpr int kListKindNetwork = 1;
inline constexpr int kListKindComputer = 2;
inline constexpr int kMaxListFiles = 255;

class DeviceListFetchControl {
 public:
  DeviceListFetchControl(EngineData& model, std::string traceFile);

  // Where a refused name is told (a line of text); none by default.
  void SetRefusalLog(std::function<void(const std::string&)> log) { refusalLog_ = std::move(log); }
  // Where a refused file is told (its path and why); none by default.
  void SetFileRefusal(std::function<void(const std::string& path, const std::string& why)> told) {
    fileRefusal_ = std::move(told);
  }

  // The nodes created from the lists of one kind in `folder`; -1 for an
  // unknown kind.
  int GetComputerListText(int kind, ScanQueue& queue, const std::string& folder);
  // The nodes created from one list: -1 the folder is empty or the list
  // cannot be loaded, -2 no file name.
  int ParseDeviceListFile(int kind, ScanQueue& queue, const std::string& fileName, const std::string& folder);
  // The nodes created from the hosts file (`path`; empty: HostsFilePath());
  // -1 when it cannot be opened.
  int GetHOSTS(ScanQueue& queue, const std::string& path = {});

 private:
  void Trace(const std::string& text);
  // True (and told) when `name` from `source` cannot be a device's name.
  bool Refused(const std::string& name, const std::string& source);

  EngineData& model_;
  std::string traceFile_;
  std::function<void(const std::string&)> refusalLog_;
  std::function<void(const std::string&, const std::string&)> fileRefusal_;
};

}  // namespace qv

// The debug log of the directory exports: when an open asks for it, each
// note is one line "name = value" appended to "directory-debug.log" in the
// "logs" folder of the data folder (created when missing, mode 2770 as every
// folder the system makes, so the group's other programs write there too).
//
// For each line the folder is reached from the data folder
// (OpenConfiguredFolder: a symbolic link on the way is followed only when
// root or this program's account owns it) and the file opened in it for
// appending (mode 0640 when made) without following a link at its name and
// without waiting: a named pipe, a folder or a device at the name is
// refused at once, and only a regular file is written. A refusal loses the
// line and is said once per open of the exports (Refusal(), and the system
// log), with the name. Callers never pass a password.
//
// One thread uses the directory exports at a time (as the session).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

class DirectoryDebugLog {
 public:
  // Switched by every open; a refusal said before may be said again.
  void SetEnabled(bool enabled) {
    enabled_ = enabled;
    refusal_.clear();
  }
  bool Enabled() const { return enabled_; }

  // Appends "name = value\n" when enabled.
  void Note(std::string_view name, std::string_view value);

  // Why the last line was not written (empty when it was).
  const std::string& Refusal() const { return refusal_; }

  // "<data folder>/logs/directory-debug.log".
  static std::filesystem::path File();

 private:
  bool enabled_ = false;
  std::string refusal_;
};

}  // namespace qv

// The debug log of the directory exports: when an open asks for it, each
// note is one line "name = value" appended to "directory-debug.log" in the
// "logs" folder of the data folder (created when missing, mode 2770 as every
// folder the system makes, so the group's other programs write there too).
//
// The file is opened for each line with O_APPEND|O_NOFOLLOW (a planted link
// is not followed) and mode 0640, and closed again; a file that cannot be
// opened only loses the line. Callers never pass a password.
//
// One thread uses the directory exports at a time (as the session).
#pragma once

#include <filesystem>
#include <string_view>

namespace qv {

class DirectoryDebugLog {
 public:
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_; }

  // Appends "name = value\n" when enabled.
  void Note(std::string_view name, std::string_view value) const;

  // "<data folder>/logs/directory-debug.log".
  static std::filesystem::path File();

 private:
  bool enabled_ = false;
};

}  // namespace qv

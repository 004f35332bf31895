// FileConnectionControl: where a database lives, and the names of its two
// commit files.
//
// It keeps the path as the caller gave it and the parts derived from it: the
// server that holds the file (empty for this machine), the folder, the file's
// base name and extension. A Windows-form path is split at "\" (a UNC path
// "\\server\share\..." names its server; an administrative share "X$\" reads
// as the drive "X:\"); a Linux path, one that begins with "/", is split at
// "/" and always lies on this machine.
//
// Texts come in two forms. Path() and Machine() serve display and
// comparison: a Windows-form path and the machine are lower-cased (two
// spellings of one location compare equal), a Linux path keeps its case,
// because on Linux that is the name of the file and "/srv/Lab" is not
// "/srv/lab". The folder, base name, extension and the commit-file names
// keep the case of the path as given; the server, a machine name, is
// lower-cased. The commit files sit beside the
// database: its path without a trailing ".ydb", followed by "_commit.bdat"
// (primary, consoles append to it) or "_2commit.bdat" (secondary, the one the
// engine works on).
//
// A plain value; one thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace qv {

class FileConnectionControl {
 public:
  FileConnectionControl() = default;

  void SetLocation(std::string_view path, std::string_view machine);

  // The path for display and comparison: a Windows-form path lower-cased,
  // a Linux path as given.
  const std::string& Path() const { return path_; }
  // The path as given; files are opened by this one.
  const std::string& GivenPath() const { return givenPath_; }
  // The machine that gave the path, lower-cased.
  const std::string& Machine() const { return machine_; }

  // The server of a UNC path; empty for a database on this machine.
  const std::string& Server() const { return server_; }
  // The server, or "." for this machine.
  std::string ServerOrDot() const { return server_.empty() ? "." : server_; }
  bool HasServer() const { return !server_.empty(); }
  // The machine that holds the database: the server, else the machine.
  const std::string& HostName() const { return server_.empty() ? machine_ : server_; }

  // The database's folder with its trailing separator, as on its own machine.
  const std::string& Share() const { return folder_; }
  // The base name (the database name, the file name without its extension).
  const std::string& Directory() const { return baseName_; }
  const std::string& DatabaseName() const { return baseName_; }
  const std::string& Extension() const { return extension_; }

  // True when the database is reached through an ordinary share: a
  // Windows-form folder without a drive (no ":\"). A Linux folder is local.
  bool IsNetworkPath() const;
  // The database folder as reached from this machine: on a server, through
  // its administrative share ("\\srv\c$\dir\"); otherwise the folder itself.
  std::string AccessPath() const;

  std::string CommitFileName() const;
  std::string SecondCommitFileName() const;

 private:
  std::string CommitBase() const;

  std::string path_;
  std::string machine_;
  std::string server_;
  std::string folder_;
  std::string baseName_;
  std::string extension_;
  std::string givenPath_;
};

}  // namespace qv

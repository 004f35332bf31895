// A program for the program-response tests: writes what it was started with
// (working folder, arguments, environment, open descriptors, whether it
// leads its own session) into "record-<pid>.txt" in its working folder,
// whole (written under a temporary name and renamed).
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  const std::string pid = std::to_string(getpid());
  const std::string temporary = ".record-" + pid;
  // The descriptors it was started with, before it opens any of its own.
  std::vector<std::string> descriptors;
  if (DIR* fds = opendir("/proc/self/fd")) {
    const int own = dirfd(fds);
    for (dirent* entry = readdir(fds); entry != nullptr; entry = readdir(fds)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || std::to_string(own) == name) continue;
      descriptors.push_back(name);
    }
    closedir(fds);
  }
  {
    std::ofstream out(temporary);
    out << "folder=" << std::filesystem::current_path().string() << "\n";
    for (int i = 1; i < argc; ++i) out << "arg=" << argv[i] << "\n";
    for (char** e = environ; *e != nullptr; ++e) out << "env=" << *e << "\n";
    for (const auto& name : descriptors) out << "fd=" << name << "\n";
    out << "session=" << (getsid(0) == getpid() ? "own" : "inherited") << "\n";
  }
  std::rename(temporary.c_str(), ("record-" + pid + ".txt").c_str());
  return 0;
}

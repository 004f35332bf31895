// The tree is cut into layers, each using only the layers before it: every
// quoted include of a source file and every library a folder's CMakeLists.txt
// links must name its own layer or an earlier one. Connectors and
// presentation share a rank and use neither the other. Inside a layer, its
// rooms (the engine's, the interface library's and the console's components)
// keep an order of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Layer {
  const char* folder;   // from the tree root
  const char* library;  // its CMake target
  int rank;
};

// In the order of their dependencies.
constexpr Layer kLayers[] = {
    {"platform", "qv_platform", 0},
    {"common/base", "qv_base", 1},
    {"common/records", "qv_records", 2},
    {"common/model", "qv_model", 3},
    {"common/database", "qv_database", 4},
    {"common/connectors", "qv_connectors", 5},
    {"common/presentation", "qv_presentation", 5},
    {"common/settings", "qv_settings", 6},
    {"common/mount", "qv_mount", 7},
    {"interface_library", "qv_interface_library", 8},
    {"engine", "qv_engine", 9},
    {"console/framework", "qv_console_framework", 10},
    {"console/lists", "qv_console_lists", 11},
    {"console", "qv_console", 12},
    {"tools/qvdiag", "qvdiag", 13},
    {"tools/quorvantis_admin", "qv_quorvantis_admin", 13},
};

// The rooms inside a layer, each in the order of its includes: a file of a
// room includes headers of its own room and of rooms of a lower rank of the
// same layer only; rooms of one rank use neither the other. A room's `qt/`
// folder counts with its room.
struct Room {
  const char* folder;  // from the tree root
  int rank;
};

constexpr Room kRooms[] = {
    // The WMI model below its providers; the locator among the providers
    // picks one by host; the requests use it; the directory session and the
    // audit sit on the requests; the exports serve them all.
    {"interface_library/wmi", 0},
    {"interface_library/providers", 1},
    {"interface_library/requests", 2},
    {"interface_library/directory", 3},
    {"interface_library/audit", 3},
    {"interface_library/exports", 4},
    // The scan worker below the engine object and its basics; the stages
    // work on the engine object; the scan phase starts workers, discovery
    // and the stages' upkeep; the heartbeat and the lock above them; the
    // cycle on top names every stage and runs one cycle.
    {"engine/worker", 0},
    {"engine/core", 1},
    {"engine/upkeep", 2},
    {"engine/database", 2},
    {"engine/events", 2},
    {"engine/discovery", 2},
    {"engine/scan", 3},
    {"engine/host", 4},
    {"engine/cycle", 5},
    // The console's windows above its framework and lists (layers of their
    // own): the editors, device lists and address tracker; the tools; the
    // information windows and the settings; the domains, the reports and the
    // set-up; the main window, which opens them all.
    {"console/editors", 2},
    {"console/device_lists", 2},
    {"console/tracker", 2},
    {"console/tools", 3},
    {"console/information", 4},
    {"console/settings", 4},
    {"console/domains", 5},
    {"console/reports", 5},
    {"console/setup", 5},
    {"console/main_window", 6},
};

// The room of a path from the tree root, if it lies in one.
std::optional<Room> RoomOf(const std::string& path) {
  for (const Room& room : kRooms) {
    if (path.rfind(std::string(room.folder) + "/", 0) == 0) return room;
  }
  return std::nullopt;
}

// Whether a file of room `user` may include a header of room `used` (both of
// one layer).
bool RoomMayUse(const Room& user, const Room& used) {
  return std::string(user.folder) == used.folder || used.rank < user.rank;
}

// The layer of a path from the tree root (the longest folder that holds it).
std::optional<Layer> LayerOf(const std::string& path) {
  std::optional<Layer> best;
  for (const Layer& layer : kLayers) {
    const std::string folder = std::string(layer.folder) + "/";
    if (path.rfind(folder, 0) == 0 && (!best || folder.size() > std::string(best->folder).size() + 1)) best = layer;
  }
  return best;
}

std::string Relative(const fs::path& root, const fs::path& file) { return fs::relative(file, root).generic_string(); }

// The layer of a CMake target: the folder whose CMakeLists.txt defines it
// (a folder may hold several libraries), else the table's own name.
using LibraryLayers = std::vector<std::pair<std::string, Layer>>;

std::optional<Layer> LayerOfLibrary(const LibraryLayers& defined, const std::string& library) {
  for (const auto& [name, layer] : defined) {
    if (name == library) return layer;
  }
  for (const Layer& layer : kLayers) {
    if (library == layer.library) return layer;
  }
  return std::nullopt;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every library that a CMakeLists.txt of a layer's folder defines.
LibraryLayers DefinedLibraries(const fs::path& root) {
  static const std::regex definition(R"(\b(?:quorvantis_library|quorvantis_folder_library|add_library)\(\s*([A-Za-z0-9_]+))");
  LibraryLayers defined;
  for (const Layer& layer : kLayers) {
    const fs::path folder = root / layer.folder;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || entry.path().filename() != "CMakeLists.txt") continue;
      const std::optional<Layer> own = LayerOf(Relative(root, entry.path()));
      if (!own || std::string(own->folder) != layer.folder) continue;
      const std::string all = ReadText(entry.path());
      for (auto it = std::sregex_iterator(all.begin(), all.end(), definition); it != std::sregex_iterator(); ++it) {
        defined.emplace_back((*it)[1].str(), *own);
      }
    }
  }
  return defined;
}

bool MayUse(const Layer& user, const Layer& used) {
  if (std::string(user.folder) == used.folder) return true;
  return used.rank < user.rank;
}

// Every use of a later layer under `root`: "file:line: includes X" for a
// source file, "file: links X" for a CMakeLists.txt.
std::vector<std::string> LayerViolations(const fs::path& root) {
  std::vector<std::string> found;
  static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  static const std::regex library(R"(\b(?:qv_[a-z0-9_]+|pernsoll)\b)");
  const LibraryLayers defined = DefinedLibraries(root);
  for (const Layer& layer : kLayers) {
    const fs::path folder = root / layer.folder;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = Relative(root, entry.path());
      const std::optional<Layer> own = LayerOf(path);
      if (!own || std::string(own->folder) != layer.folder) continue;  // counted under its own layer
      const std::string name = entry.path().filename().string();
      const std::string extension = entry.path().extension().string();
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      if (extension == ".h" || extension == ".cpp") {
        while (std::getline(in, line)) {
          ++number;
          std::smatch m;
          if (!std::regex_search(line, m, include)) continue;
          const std::optional<Layer> used = LayerOf(m[1].str());
          if (used && !MayUse(*own, *used)) {
            found.push_back(path + ":" + std::to_string(number) + ": includes " + m[1].str());
            continue;
          }
          const std::optional<Room> ownRoom = RoomOf(path);
          const std::optional<Room> usedRoom = RoomOf(m[1].str());
          if (ownRoom && usedRoom && used && std::string(used->folder) == own->folder &&
              !RoomMayUse(*ownRoom, *usedRoom)) {
            found.push_back(path + ":" + std::to_string(number) + ": includes " + m[1].str() + " of a later room");
          }
        }
      } else if (name == "CMakeLists.txt") {
        const std::string all = ReadText(entry.path());
        for (auto it = std::sregex_iterator(all.begin(), all.end(), library); it != std::sregex_iterator(); ++it) {
          const std::optional<Layer> used = LayerOfLibrary(defined, it->str());
          if (used && !MayUse(*own, *used)) found.push_back(path + ": links " + it->str());
        }
      }
    }
  }
  return found;
}

TEST(Layering, EveryIncludeAndLinkGoesToAnEarlierLayer) {
  const fs::path root = QV_SOURCE_DIR;
  ASSERT_TRUE(fs::is_directory(root / "common"));
  const std::vector<std::string> found = LayerViolations(root);
  std::string list;
  for (const std::string& line : found) list += line + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_layering_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    Write("common/base/text_tools.h", "#include \"platform/date_time.h\"\n");
    Write("common/records/dynamic_data.cpp", "#include \"common/base/text_tools.h\"\n");
    Write("common/mount/ydb_sync.cpp", "#include \"common/database/ydb_file.h\"\n#include <vector>\n");
    Write("common/mount/CMakeLists.txt", "quorvantis_folder_library(qv_mount DEPS qv_database qv_base)\n");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  fs::path root_;
};

TEST_F(PlantedTree, AWellLayeredTreePasses) { EXPECT_TRUE(LayerViolations(root_).empty()); }

TEST_F(PlantedTree, UpwardIncludesAndLinksAreNamed) {
  Write("common/mount/ydb_sync.cpp", "#include \"common/database/ydb_file.h\"\n#include \"console/framework/tova_order.h\"\n");
  Write("common/presentation/graph_engine.cpp", "#include \"common/connectors/http_connector.h\"\n");
  Write("common/base/text_tools.h", "  #  include \"common/records/record_chain.h\"\n");
  Write("common/database/CMakeLists.txt", "quorvantis_folder_library(qv_database DEPS qv_records qv_mount)\n");
  const std::vector<std::string> found = LayerViolations(root_);
  const std::vector<std::string> expected = {
      "common/base/text_tools.h:1: includes common/records/record_chain.h",
      "common/database/CMakeLists.txt: links qv_mount",
      "common/mount/ydb_sync.cpp:2: includes console/framework/tova_order.h",
      "common/presentation/graph_engine.cpp:1: includes common/connectors/http_connector.h",
  };
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, expected);
}

TEST_F(PlantedTree, ASecondLibraryOfAFolderKeepsTheFoldersLayer) {
  Write("interface_library/CMakeLists.txt",
        "quorvantis_library(qv_wmi_core SOURCES a.cpp DEPS qv_base)\nadd_library(pernsoll SHARED b.cpp)\n");
  Write("common/database/CMakeLists.txt", "quorvantis_folder_library(qv_database DEPS qv_records qv_wmi_core)\n");
  Write("common/settings/CMakeLists.txt", "target_link_libraries(qv_settings PRIVATE pernsoll)\n");
  const std::vector<std::string> found = LayerViolations(root_);
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"common/database/CMakeLists.txt: links qv_wmi_core",
                                              "common/settings/CMakeLists.txt: links pernsoll"}));
}

TEST_F(PlantedTree, TheConsoleFrameworkIsItsOwnLayerInsideTheConsole) {
  Write("console/framework/tova_order.cpp", "#include \"console/main_window.h\"\n");
  Write("console/main_window.cpp", "#include \"console/framework/tova_order.h\"\n");
  EXPECT_EQ(LayerViolations(root_), std::vector<std::string>{"console/framework/tova_order.cpp:1: includes console/main_window.h"});
}

TEST_F(PlantedTree, AnIncludeReachingALaterRoomOfItsLayerIsNamed) {
  Write("engine/worker/computer_finder.cpp", "#include \"engine/worker/worker_pool.h\"\n");
  Write("engine/scan/scan_phase.cpp",
        "#include \"engine/worker/computer_finder.h\"\n#include \"engine/core/scanning_engine.h\"\n");
  Write("engine/cycle/default_cycle_stages.cpp",
        "#include \"engine/scan/scan_phase.h\"\n#include \"engine/host/heartbeat.h\"\n");
  Write("interface_library/audit/audit_request.cpp", "#include \"interface_library/requests/wmi_session.h\"\n");
  EXPECT_TRUE(LayerViolations(root_).empty());
  Write("engine/worker/worker_pool.cpp", "#include \"engine/core/engine_log.h\"\n");
  Write("engine/events/event_mail.cpp", "#include \"engine/core/engine_log.h\"\n#include \"engine/database/database_save.h\"\n");
  Write("engine/core/scanning_engine.cpp", "#include \"engine/scan/scan_phase.h\"\n");
  Write("engine/host/heartbeat.cpp", "#include \"engine/cycle/engine_host.h\"\n");
  Write("interface_library/wmi/wmi_object.cpp", "#include \"interface_library/providers/wmi_locator.h\"\n");
  Write("console/information/qt/device_information.cpp", "#include \"console/main_window/popup_commands.h\"\n");
  Write("console/reports/qt/graph_window.cpp", "#include \"console/information/graph_pane.h\"\n");
  const std::vector<std::string> found = LayerViolations(root_);
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "console/information/qt/device_information.cpp:1: includes "
                        "console/main_window/popup_commands.h of a later room",
                        "engine/core/scanning_engine.cpp:1: includes engine/scan/scan_phase.h of a later room",
                        "engine/events/event_mail.cpp:2: includes engine/database/database_save.h of a later room",
                        "engine/host/heartbeat.cpp:1: includes engine/cycle/engine_host.h of a later room",
                        "engine/worker/worker_pool.cpp:1: includes engine/core/engine_log.h of a later room",
                        "interface_library/wmi/wmi_object.cpp:1: includes interface_library/providers/wmi_locator.h "
                        "of a later room",
                    }));
}

}  // namespace
}  // namespace qv

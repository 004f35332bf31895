// Every list of the console that has a pop-up menu gets it through
// RowPopUp::Attach (console/framework/qt/row_pop_up.h), which makes a
// right-click choose its row before the menu opens: no console source sets
// a custom or actions context-menu policy itself, and only widgets that
// are not lists (a graph) answer context-menu events of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// The one place that sets a pop-up policy on a list.
constexpr const char* kHelper = "console/framework/qt/row_pop_up.cpp";
// Widgets that are not lists and open a menu of their own: a graph pane
// (its menu chooses graphs; it has no rows).
const std::set<std::string> kNotLists = {"console/information/graph_pane.h", "console/information/graph_pane.cpp"};

// "file:line" of each console source under `root` that opens a pop-up
// menu past the helper.
std::vector<std::string> PopUpsPastTheHelper(const fs::path& root) {
  static const std::regex policy(R"(setContextMenuPolicy\s*\(\s*Qt::(CustomContextMenu|ActionsContextMenu))");
  static const std::regex ownEvent(R"(\bcontextMenuEvent\s*\()");
  std::vector<std::string> found;
  const fs::path console = root / "console";
  if (!fs::is_directory(console)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(console)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string path = fs::relative(entry.path(), root).generic_string();
    if (path == kHelper) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (std::regex_search(line, policy) || (kNotLists.count(path) == 0 && std::regex_search(line, ownEvent))) {
        found.push_back(path + ":" + std::to_string(number));
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(PopUpLists, EveryListWithAPopUpMenuGoesThroughTheHelper) {
  const fs::path root = QV_SOURCE_DIR;
  ASSERT_TRUE(fs::exists(root / kHelper));
  std::string list;
  for (const std::string& line : PopUpsPastTheHelper(root)) list += line + "\n";
  EXPECT_TRUE(list.empty()) << list;
}

TEST(PopUpLists, AListThatOpensItsMenuItselfIsNamed) {
  const fs::path root = fs::temp_directory_path() /
                        ("qv_pop_up_lists_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  const auto write = [&root](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write(kHelper, "view.setContextMenuPolicy(Qt::CustomContextMenu);\n");
  write("console/information/graph_pane.cpp", "void GraphPane::contextMenuEvent(QContextMenuEvent* event) {}\n");
  write("console/tools/qt/good_window.cpp", "RowPopUp::Attach(*view_, Qt::ActionsContextMenu);\n");
  EXPECT_TRUE(PopUpsPastTheHelper(root).empty());
  write("console/tools/qt/bad_window.cpp",
        "// a list\nview_->setContextMenuPolicy( Qt::ActionsContextMenu);\nheader->setContextMenuPolicy(Qt::NoContextMenu);\n");
  write("console/reports/qt/own_menu.h", "  void contextMenuEvent(QContextMenuEvent* event) override;\n");
  EXPECT_EQ(PopUpsPastTheHelper(root),
            (std::vector<std::string>{"console/reports/qt/own_menu.h:1", "console/tools/qt/bad_window.cpp:2"}));
  fs::remove_all(root);
}

}  // namespace
}  // namespace qv

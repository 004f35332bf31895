#include "console/framework/qt/menu_keys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <string>
#include <vector>

#include "console/framework/menu_mnemonics.h"

namespace qv {
namespace {

std::vector<std::string> Texts(const QMenu& menu) {
  std::vector<std::string> texts;
  for (const QAction* action : menu.actions()) {
    if (action->isVisible() && !action->isSeparator()) texts.push_back(action->text().toStdString());
  }
  return texts;
}

// A menu keyed once, then with an item shown (or renamed) later: the keys
// given earlier are given again with it, so the new item takes a letter of
// its own where a neighbour has another, rather than one behind it; the
// keys a caption brings stay, the first of two such keeps its letter.
TEST(MenuKeysTest, ALaterItemTakesALetterOfItsOwnFromANeighbourThatHasOthers) {
  QMenu menu;
  menu.addAction(QStringLiteral("Ping"));
  menu.addAction(QStringLiteral("Tools"));
  QAction* later = menu.addAction(QStringLiteral("Pt"));
  later->setVisible(false);
  GiveMnemonics(menu);
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"&Ping", "&Tools"}));

  later->setVisible(true);
  emit menu.aboutToShow();
  const std::vector<std::string> texts = Texts(menu);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].find('('), std::string::npos) << texts[2];
  std::vector<char> keys;
  for (const std::string& text : texts) keys.push_back(MnemonicOf(text));
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_NE(keys[1], keys[2]);
  EXPECT_NE(keys[0], keys[2]);

  // A caption the program changes keeps its new text's own key.
  menu.actions()[0]->setText(QStringLiteral("Pi&ng again"));
  emit menu.aboutToShow();
  EXPECT_EQ(Texts(menu)[0], "Pi&ng again");

  // Shown as it was keyed and asked again: nothing moves.
  const std::vector<std::string> before = Texts(menu);
  emit menu.aboutToShow();
  EXPECT_EQ(Texts(menu), before);
}

TEST(MenuKeysTest, OfTwoItemsBringingOneKeyTheFirstKeepsIt) {
  QMenu menu;
  menu.addAction(QStringLiteral("&Notifications"));
  menu.addAction(QStringLiteral("&Network search"));
  GiveMnemonics(menu);
  const std::vector<std::string> texts = Texts(menu);
  EXPECT_EQ(texts[0], "&Notifications");
  EXPECT_NE(MnemonicOf(texts[1]), 'n');
  EXPECT_NE(MnemonicOf(texts[1]), '\0');
}

}  // namespace
}  // namespace qv

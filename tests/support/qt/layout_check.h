// The layout check of a console window, as it is drawn at its size:
//  - LayoutFaults lists each visible widget that is smaller than its
//    minimum size hint (its explicit minimum when one is set), each pair of
//    visible siblings that overlap, each widget that reaches out of its
//    parent, each label, button or tab whose text does not fit its width
//    (a label that ignores its size hint, an echo of typed text, excepted; a
//    word-wrapped label: whose lines do not fit its height; a tab bar that
//    does not scroll: whose tabs do not fit it together) and each row of
//    a header-less tree or list whose text its column cuts;
//  - CellFaults (for dialogs, whose lists the user cannot widen) lists each
//    cell of a tree view's rows whose text its column cuts;
//  - FitFaults says when the window, or the least size its layout lets it
//    take, is larger than a desktop of the given size (a long text that
//    widens its window puts the window's buttons off the screen);
//  - VisitEveryPage shows every page the window holds (the pages of its tab
//    widgets and stacked widgets, the pages of a wizard as Next reaches
//    them, nested pages too) and calls `visit` on each.
// The composite controls (spin boxes, combo boxes, item views, editors,
// scroll bars) are checked as one widget: their inner parts are Qt's.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QWizard>
#include <functional>
#include <string>
#include <vector>

namespace qv::test {

namespace layout_check_detail {

// A readable name of a widget: its class, its object name, its text.
inline std::string WidgetName(const QWidget& widget) {
  QString name = QString::fromLatin1(widget.metaObject()->className());
  if (!widget.objectName().isEmpty()) name += QStringLiteral(" '%1'").arg(widget.objectName());
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) text = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) text = button->text();
  if (const auto* group = widget.inherits("QGroupBox") ? &widget : nullptr) text = group->property("title").toString();
  if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(40));
  return name.toStdString();
}

inline std::string Path(const QWidget& widget, const QWidget& top) {
  std::string path = WidgetName(widget);
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &top;
       parent = parent->parentWidget()) {
    if (!parent->objectName().isEmpty() && !parent->objectName().startsWith(QStringLiteral("qt_"))) {
      path = parent->objectName().toStdString() + " > " + path;
    }
  }
  return path;
}

inline std::string SizeText(const QSize& size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Controls whose inner widgets are Qt's own parts: checked whole.
inline bool IsComposite(const QWidget& widget) {
  return qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
         qobject_cast<const QComboBox*>(&widget) != nullptr ||
         (qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr &&
          qobject_cast<const QScrollArea*>(&widget) == nullptr) ||
         qobject_cast<const QLineEdit*>(&widget) != nullptr || qobject_cast<const QTabBar*>(&widget) != nullptr ||
         qobject_cast<const QCalendarWidget*>(&widget) != nullptr ||
         qobject_cast<const QAbstractSlider*>(&widget) != nullptr ||
         qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
         qobject_cast<const QMenuBar*>(&widget) != nullptr || qobject_cast<const QToolBar*>(&widget) != nullptr;
}

// The children of `widget` that the check looks at: visible widgets of the
// same window; a scroll area's content widget in place of its frame parts.
inline std::vector<QWidget*> CheckedChildren(QWidget& widget, const QWidget& top) {
  std::vector<QWidget*> children;
  if (auto* scroll = qobject_cast<QScrollArea*>(&widget)) {
    if (scroll->widget() != nullptr && scroll->widget()->isVisibleTo(&top)) children.push_back(scroll->widget());
    return children;
  }
  if (IsComposite(widget)) return children;
  for (QObject* object : widget.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isWindow() || !child->isVisibleTo(&top)) continue;
    if (qobject_cast<QSizeGrip*>(child) != nullptr || qobject_cast<QSplitterHandle*>(child) != nullptr) continue;
    children.push_back(child);
  }
  return children;
}

// The width a label or button needs for its text on one line.
inline bool TextCut(const QWidget& widget, std::string& why) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    if (label->text().isEmpty() || label->pixmap().isNull() == false) return false;
    // A label that cuts its text on purpose and shows it whole in its tooltip.
    if (label->inherits("qv::ElidedLabel")) return false;
    // A label that takes whatever width it gets (an echo of typed text).
    if (label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) return false;
    const QRect inside = label->contentsRect();
    if (label->wordWrap()) {
      const int needed = label->heightForWidth(label->width());
      if (needed > label->height()) {
        why = "its wrapped text needs " + std::to_string(needed) + " px of height, has " +
              std::to_string(label->height());
        return true;
      }
      return false;
    }
    const QSize needed = label->sizeHint();
    if (needed.width() > label->width() || needed.height() > label->height()) {
      why = "its text needs " + SizeText(needed) + ", has " + SizeText(label->size()) + " (" +
            SizeText(inside.size()) + " inside)";
      return true;
    }
    return false;
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    if (button->text().isEmpty() || widget.inherits("QToolButton")) return false;
    const QSize needed = button->sizeHint();
    if (needed.width() > button->width()) {
      why = "its text needs " + std::to_string(needed.width()) + " px, has " + std::to_string(button->width());
      return true;
    }
    return false;
  }
  return false;
}

// The tabs of a tab bar whose text is elided or that are scrolled away.
inline void CheckTabBar(const QTabBar& bar, const std::string& path, std::vector<std::string>& faults) {
  int total = 0;
  for (int i = 0; i < bar.count(); ++i) {
    if (!bar.isTabVisible(i)) continue;
    QStyleOptionTab option;
    option.initFrom(&bar);
    option.text = bar.tabText(i);
    option.icon = bar.tabIcon(i);
    option.iconSize = bar.iconSize();
    option.shape = bar.shape();
    const int margin = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, &bar);
    const int iconWidth = bar.tabIcon(i).isNull() ? 0 : bar.iconSize().width() + 4;
    QString text = bar.tabText(i);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    const int needed = bar.fontMetrics().horizontalAdvance(text) + iconWidth + margin;
    const QRect rect = bar.tabRect(i);
    const bool vertical = bar.shape() == QTabBar::RoundedWest || bar.shape() == QTabBar::RoundedEast ||
                          bar.shape() == QTabBar::TriangularWest || bar.shape() == QTabBar::TriangularEast;
    const int has = vertical ? rect.height() : rect.width();
    total += has;
    if (needed > has) {
      faults.push_back(path + ": tab \"" + bar.tabText(i).toStdString() + "\" needs " + std::to_string(needed) +
                       " px, has " + std::to_string(has));
    }
  }
  const int length = (bar.shape() == QTabBar::RoundedWest || bar.shape() == QTabBar::RoundedEast) ? bar.height()
                                                                                                    : bar.width();
  if (total > length && !bar.usesScrollButtons()) {
    faults.push_back(path + ": its tabs need " + std::to_string(total) + " px, the bar has " + std::to_string(length));
  }
}

// The rows of a header-less tree or a list (a page index, a list of names)
// whose text its one column cuts.
inline void CheckRows(const QAbstractItemView& view, const std::string& path, std::vector<std::string>& faults) {
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  const bool list = qobject_cast<const QListView*>(&view) != nullptr;
  if (view.model() == nullptr || (tree == nullptr && !list)) return;
  if (tree != nullptr && (!tree->isHeaderHidden() || view.model()->columnCount() > 1)) return;
  if (view.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && tree == nullptr) return;
  const int width = tree != nullptr ? tree->columnWidth(0) : view.viewport()->width();
  std::function<void(const QModelIndex&, int)> rows = [&](const QModelIndex& parent, int depth) {
    const int count = view.model()->rowCount(parent);
    for (int row = 0; row < count && row < 500; ++row) {
      const QModelIndex index = view.model()->index(row, 0, parent);
      const QRect rect = view.visualRect(index);
      if (rect.isValid()) {
        const int needed = view.sizeHintForIndex(index).width();
        const int has = tree != nullptr ? width - depth * tree->indentation() : width;
        if (needed > has) {
          faults.push_back(path + ": row \"" + index.data().toString().toStdString() + "\" needs " +
                           std::to_string(needed) + " px, has " + std::to_string(has));
        }
      }
      if (tree != nullptr && tree->isExpanded(index)) rows(index, depth + 1);
    }
  };
  rows(QModelIndex(), tree != nullptr && tree->rootIsDecorated() ? 1 : 0);
}

inline void CheckWidget(QWidget& widget, const QWidget& top, std::vector<std::string>& faults) {
  const std::vector<QWidget*> children = CheckedChildren(widget, top);
  const bool scrolled = qobject_cast<QScrollArea*>(&widget) != nullptr;
  for (size_t i = 0; i < children.size(); ++i) {
    QWidget& child = *children[i];
    const std::string path = Path(child, top);
    const QSizePolicy policy = child.sizePolicy();
    // A minimum hint above the size hint is Qt's guess for elided texts
    // (a tab bar's), not a need: the smaller of the two counts.
    const QSize hint = child.minimumSizeHint().boundedTo(child.sizeHint().isValid() ? child.sizeHint()
                                                                                     : child.minimumSizeHint());
    const QSize least(child.minimumWidth() > 0 ? child.minimumWidth() : hint.width(),
                      child.minimumHeight() > 0 ? child.minimumHeight() : hint.height());
    if (policy.horizontalPolicy() != QSizePolicy::Ignored && least.width() > 0 && child.width() < least.width()) {
      faults.push_back(path + ": " + std::to_string(child.width()) + " px wide, its minimum is " +
                       std::to_string(least.width()) + " (parent " + SizeText(widget.size()) + ", hint " +
                       SizeText(child.sizeHint()) + ")");
    }
    if (policy.verticalPolicy() != QSizePolicy::Ignored && least.height() > 0 && child.height() < least.height()) {
      faults.push_back(path + ": " + std::to_string(child.height()) + " px high, its minimum is " +
                       std::to_string(least.height()));
    }
    std::string why;
    if (TextCut(child, why)) faults.push_back(path + ": " + why);
    if (!scrolled && !widget.rect().contains(child.geometry()) && !child.geometry().isEmpty()) {
      faults.push_back(path + ": at " + std::to_string(child.x()) + "," + std::to_string(child.y()) + " " +
                       SizeText(child.size()) + " reaches out of its parent (" + SizeText(widget.size()) + ")");
    }
    for (size_t j = i + 1; j < children.size(); ++j) {
      const QRect overlap = child.geometry().intersected(children[j]->geometry());
      if (!overlap.isEmpty()) {
        faults.push_back(path + " overlaps " + WidgetName(*children[j]) + " by " + SizeText(overlap.size()));
      }
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(&child)) CheckTabBar(*bar, path, faults);
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&child)) CheckRows(*view, path, faults);
    CheckWidget(child, top, faults);
  }
}

// The page containers whose nearest page-container ancestor below `scope`
// is none: the tab widgets and the stacked widgets that are not a tab
// widget's or a wizard's own.
inline std::vector<QWidget*> DirectPageHolders(QWidget& scope) {
  const auto isHolder = [](const QWidget& widget) {
    if (qobject_cast<const QTabWidget*>(&widget) != nullptr) return true;
    if (qobject_cast<const QStackedWidget*>(&widget) == nullptr) return false;
    const QWidget* parent = widget.parentWidget();
    return parent == nullptr || (qobject_cast<const QTabWidget*>(parent) == nullptr &&
                                 qobject_cast<const QWizard*>(parent) == nullptr &&
                                 !widget.objectName().startsWith(QStringLiteral("qt_")));
  };
  std::vector<QWidget*> holders;
  for (QWidget* widget : scope.findChildren<QWidget*>()) {
    if (!isHolder(*widget) || widget->isWindow()) continue;
    bool direct = true;
    for (QWidget* parent = widget->parentWidget(); parent != nullptr && parent != &scope;
         parent = parent->parentWidget()) {
      if (isHolder(*parent) || parent->isWindow() || IsComposite(*parent)) direct = false;
    }
    if (direct) holders.push_back(widget);
  }
  return holders;
}

}  // namespace layout_check_detail

inline std::vector<std::string> LayoutFaults(QWidget& top) {
  std::vector<std::string> faults;
  QApplication::processEvents();
  layout_check_detail::CheckWidget(top, top, faults);
  return faults;
}

// The window larger than `desktop`, or unable to shrink to it.
inline std::vector<std::string> FitFaults(QWidget& top, const QSize& desktop) {
  std::vector<std::string> faults;
  QApplication::processEvents();
  const QSize least = top.minimumSize().expandedTo(top.minimumSizeHint());
  if (top.width() > desktop.width() || top.height() > desktop.height()) {
    faults.push_back("the window is " + layout_check_detail::SizeText(top.size()) + ", the desktop " +
                     layout_check_detail::SizeText(desktop));
  }
  if (least.width() > desktop.width() || least.height() > desktop.height()) {
    // The innermost visible widgets that alone want more than the desktop
    // leaves them: the ones to cut or wrap.
    std::string widest;
    const auto tooLarge = [&](const QWidget& widget) {
      const QSize own = widget.minimumSize().expandedTo(widget.minimumSizeHint());
      return own.width() > desktop.width() - 150 || own.height() > desktop.height() - 150;
    };
    for (QWidget* widget : top.findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(&top) || widget->isWindow() || !tooLarge(*widget)) continue;
      bool inner = true;
      for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->isVisibleTo(&top) && !child->isWindow() && tooLarge(*child)) inner = false;
      }
      if (inner) {
        widest += "; " + layout_check_detail::Path(*widget, top) + " wants " +
                  layout_check_detail::SizeText(widget->minimumSize().expandedTo(widget->minimumSizeHint()));
      }
    }
    faults.push_back("the window cannot be smaller than " + layout_check_detail::SizeText(least) +
                     ", the desktop is " + layout_check_detail::SizeText(desktop) + widest);
  }
  return faults;
}

// The cells of the visible tree views in `top` whose text their column
// cuts, every column, header or not: a dialog's list is as wide as the
// dialog makes it.
inline std::vector<std::string> CellFaults(QWidget& top) {
  std::vector<std::string> faults;
  QApplication::processEvents();
  for (QTreeView* tree : top.findChildren<QTreeView*>()) {
    if (!tree->isVisibleTo(&top) || tree->model() == nullptr) continue;
    const std::string path = layout_check_detail::Path(*tree, top);
    QAbstractItemModel& model = *tree->model();
    std::function<void(const QModelIndex&, int)> rows = [&](const QModelIndex& parent, int depth) {
      for (int row = 0; row < model.rowCount(parent) && row < 500; ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
          if (tree->isColumnHidden(column)) continue;
          const QModelIndex index = model.index(row, column, parent);
          const int needed = tree->sizeHintForIndex(index).width();
          const int has = tree->columnWidth(column) - (column == 0 ? depth * tree->indentation() : 0);
          if (needed > has) {
            faults.push_back(path + ": cell \"" + index.data().toString().toStdString() + "\" needs " +
                             std::to_string(needed) + " px, its column has " + std::to_string(has));
          }
        }
        const QModelIndex first = model.index(row, 0, parent);
        if (tree->isExpanded(first)) rows(first, depth + 1);
      }
    };
    rows(QModelIndex(), tree->rootIsDecorated() ? 1 : 0);
  }
  return faults;
}

// Shows each page of the holders below `scope` in turn (and the pages
// nested in it), calls `visit` with the page's name, and shows the page
// that was current again.
inline void VisitPagesBelow(QWidget& scope, const std::string& where,
                            const std::function<void(const std::string&)>& visit) {
  for (QWidget* holder : layout_check_detail::DirectPageHolders(scope)) {
    const std::string holderName = holder->objectName().isEmpty() ? holder->metaObject()->className()
                                                                  : holder->objectName().toStdString();
    if (auto* tabs = qobject_cast<QTabWidget*>(holder)) {
      const int current = tabs->currentIndex();
      for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        const std::string name = where + holderName + " \"" + tabs->tabText(i).toStdString() + "\"";
        visit(name);
        VisitPagesBelow(*tabs->widget(i), name + " / ", visit);
      }
      tabs->setCurrentIndex(current);
      continue;
    }
    auto* stack = qobject_cast<QStackedWidget*>(holder);
    const int current = stack->currentIndex();
    for (int i = 0; i < stack->count(); ++i) {
      stack->setCurrentIndex(i);
      QApplication::processEvents();
      const std::string name = where + holderName + " page " + std::to_string(i);
      visit(name);
      VisitPagesBelow(*stack->widget(i), name + " / ", visit);
    }
    stack->setCurrentIndex(current);
  }
}

// Every page of `top`: the window as it opens, then its pages; a wizard's
// pages in the order Next reaches them from its first.
inline void VisitEveryPage(QWidget& top, const std::function<void(const std::string&)>& visit) {
  if (auto* wizard = qobject_cast<QWizard*>(&top)) {
    wizard->restart();
    for (int step = 0; step < 32 && wizard->currentPage() != nullptr; ++step) {
      QApplication::processEvents();
      const std::string name = "page \"" + wizard->currentPage()->title().toStdString() + "\"";
      visit(name);
      VisitPagesBelow(*wizard->currentPage(), name + " / ", visit);
      const int id = wizard->currentId();
      if (wizard->nextId() == -1) break;
      wizard->next();
      if (wizard->currentId() == id) break;  // Next refused: the page wants input
    }
    return;
  }
  QApplication::processEvents();
  visit("as opened");
  VisitPagesBelow(top, "", visit);
}

}  // namespace qv::test

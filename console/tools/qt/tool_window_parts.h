// Parts that the tool windows share: the registry's factory of a window
// kind, the placement centred on the desktop, and the status bar of three
// panels below the window's controls.
//
// User-interface thread only.
#pragma once

#include <QBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <array>

#include "console/framework/tova_core.h"

namespace qv {

class ClientSetupData;
struct ConsoleServices;

// The factory of kind `Window`, made with (entry, services, settings).
template <class Window>
WindowFactory ToolWindowFactory(ConsoleServices& services, ClientSetupData& settings) {
  return [&services, &settings](TovaActiveEditor& entry) -> TovaWindow* {
    return new Window(entry, services, settings);
  };
}

// A spin box named `name` with its range and value.
QSpinBox* NamedSpin(QWidget* parent, const char* name, int minimum, int maximum, int value);

// Sizes the window and centres it on the primary screen's free area.
void PlaceCentred(QWidget& window, int width, int height);

// A status bar named `name` at the end of `layout` with three panels of
// the given least widths; the last one takes the rest of the width. The
// panels cut a long text and show it whole in their tooltip.
std::array<QLabel*, 3> AddStatusPanels(QBoxLayout& layout, QWidget& owner, const char* name,
                                       const std::array<int, 3>& widths);

}  // namespace qv

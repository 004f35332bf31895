// The precompiled header of every Qt target: the Qt and test headers that
// the console's libraries, programs and tests use most.
#pragma once

#ifdef __cplusplus
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#endif

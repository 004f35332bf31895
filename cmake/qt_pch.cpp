// Builds the shared precompiled header of the Qt targets (cmake/qt_pch.h).

// The leak report's suppressions of a Qt program built with the sanitizers:
// only what fontconfig and Qt's plugin loading keep for the life of the
// process. Include this header in exactly one source file of each Qt
// program (its main); the sanitizer runtime asks for the function by name.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:FcConfig\n"
         "leak:FcPattern\n"
         "leak:QFactoryLoader\n"
         "leak:QLibraryPrivate::load_sys\n"
         "leak:QPluginLoader\n";
}

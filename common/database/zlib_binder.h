// Run-time binding of zlib for the database engine and its writer.
//
// zlib is not linked at build time: it is loaded with dlopen by its SONAME
// "libz.so.1" when a record first needs packing or unpacking, and bound by
// compress2 and uncompress, so that a program without it still starts and
// reads every plain record. The binding is process-wide and stays loaded
// until UnloadZlib (the database engine calls it when it is destroyed).
//
// The name handed to dlopen is a process-wide setting, so that tests can bind
// a library that lacks an entry point, or a name that does not exist.
//
// Thread-safety: the binding is guarded; ZlibCall, UnloadZlib and the name
// setting may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The name handed to dlopen: "libz.so.1" unless changed here. A change
// unloads the library that was bound.
void SetZlibLibraryName(const std::string& name);
std::string ZlibLibraryName();

// Compresses (level 9) or unpacks `sourceLength` bytes of `source` into
// `destination`, whose size comes in `destinationLength` and whose used
// length goes out there. zlib's result: 0 on success, its negative codes on
// failure; -1 when the library does not load or lacks the entry point (the
// library is then unloaded).
int32_t ZlibCall(bool compress, uint64_t sourceLength, const void* source, void* destination,
                 uint64_t& destinationLength);
// Unloads zlib and forgets its entry points; 0.
int32_t UnloadZlib();

}  // namespace qv

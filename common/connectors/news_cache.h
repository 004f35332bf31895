// The news cache: the folder where the news file and the files it names
// (further news files, the port-name list) are kept between runs, the rule
// for the names those files may have, and the fetch that fills the folder.
//
// A file's name comes from its address: the last part of the address's path,
// without query and fragment, taken as it stands (no decoding). Only plain
// names are accepted: letters, digits, ".", "_" and "-", at most 64
// characters, ending in ".xml" in any letter case. So an address taken from a
// downloaded file can name nothing but an XML file inside the cache folder,
// never a file of the program or a path elsewhere.
//
// A fetch reaches the cache folder once (OpenConfiguredFolder from the data
// folder: a symbolic link on the way is followed only when root or this
// program's account owns it, another account's is refused with whose it
// is), writes the document to a temporary file in the folder held open and
// moves it to its name there with one rename, only when the transfer
// succeeded within kMaxNewsFileBytes; an earlier copy stays in place
// otherwise.
//
// All functions touch only files and are safe to call from any thread;
// FetchNewsDocument blocks for the whole transfer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::size_t kMaxNewsNameLength = 64;
inline constexpr std::uintmax_t kMaxNewsFileBytes = 8u * 1024u * 1024u;

// "<data folder>/cache/news".
std::filesystem::path NewsCacheFolder();

// Whether `name` is a plain name as above.
bool IsPlainNewsName(std::string_view name);

// The file name of an http or https address, or an empty text when the
// address names no plain file.
std::string NewsDocumentName(const std::string& address);

// What FetchNewsDocument answers when the cache folder itself was refused (a
// link of another account, or a part that is no folder, on the way): no
// transfer was tried.
inline constexpr int kNewsCacheRefused = -2;

// Fetches the document at `address` into `cacheFolder` (created when
// missing) under NewsDocumentName(address). 1 stored, -1 failed,
// kNewsCacheRefused (why in `error` when given); never throws.
int FetchNewsDocument(const std::string& address, const std::filesystem::path& cacheFolder,
                      std::string* error = nullptr);

}  // namespace qv

#include "interface_library/directory/directory_pickers.h"

#include <algorithm>

#include "common/base/fixed_text.h"
#include "interface_library/requests/com_state.h"

namespace qv {
namespace {

constexpr size_t kOutCharacters = 1024;

DirectoryChooser* registeredChooser = nullptr;

// Copies `text` into the caller's buffer, at most 1,023 characters and the
// terminator.
void CopyOut(char16_t* out, std::u16string_view text) {
  if (out == nullptr) return;
  const size_t length = std::min(text.size(), kOutCharacters - 1);
  text.copy(out, length);
  out[length] = u'\0';
}

std::u16string Entry(const DirectoryChoice& choice, bool withNames) {
  std::u16string entry = u"[" + Utf8ToUtf16(choice.objectClass) + u"|" + Utf8ToUtf16(choice.path);
  if (withNames) entry += u"|" + Utf8ToUtf16(choice.name) + u"|" + Utf8ToUtf16(choice.userPrincipalName);
  return entry + u"]";
}

}  // namespace

void RegisterDirectoryChooser(DirectoryChooser* chooser) { registeredChooser = chooser; }
DirectoryChooser* RegisteredDirectoryChooser() { return registeredChooser; }

std::u16string DirectoryChoiceListText(const std::vector<DirectoryChoice>& choices) {
  std::u16string text;
  for (const DirectoryChoice& choice : choices) {
    if (!text.empty()) text += u';';
    text += Entry(choice, true);
  }
  return text;
}

int32_t RunDirectoryPicker(int32_t kind, char16_t* out, DirectoryBrowser& browser, std::u16string& listText) {
  if (kind < 0 || kind > 2) return -1;
  const int32_t initialised = CoInitializeEx(ComApartment::kApartmentThreaded);
  struct Uninitialise {
    bool active;
    ~Uninitialise() {
      if (active) CoUninitialize();
    }
  } uninitialise{initialised >= 0};
  DirectoryChooser* chooser = registeredChooser;
  switch (kind) {
    case 0: {
      const std::optional<std::string> domain = chooser ? chooser->ChooseDomain(browser) : std::nullopt;
      if (!domain) return -1;
      CopyOut(out, Utf8ToUtf16(*domain));
      return 0;
    }
    case 1: {
      const std::optional<DirectoryChoice> container = chooser ? chooser->ChooseContainer(browser) : std::nullopt;
      if (!container) return 2;
      CopyOut(out, Entry(*container, false));
      return 1;
    }
    default: {
      listText.clear();
      const std::optional<std::vector<DirectoryChoice>> objects =
          chooser ? chooser->ChooseObjects(browser) : std::nullopt;
      if (!objects || objects->empty()) {
        if (out != nullptr) out[0] = u'\0';
        return -1;
      }
      listText = DirectoryChoiceListText(*objects);
      // Whole entries only: stop before the first entry that does not fit.
      std::u16string whole;
      for (const DirectoryChoice& choice : *objects) {
        const std::u16string entry = Entry(choice, true);
        const size_t added = (whole.empty() ? 0 : 1) + entry.size();
        if (whole.size() + added > kOutCharacters - 1) break;
        if (!whole.empty()) whole += u';';
        whole += entry;
      }
      CopyOut(out, whole);
      return 1;
    }
  }
}

}  // namespace qv

#include "console/tools/device_name_list.h"

#include <QString>
#include <algorithm>

#include "common/model/engine_data.h"
#include "common/model/engine_data_name_index.h"
#include "common/records/dynamic_data.h"
#include "platform/ascii_chars.h"

namespace qv {

namespace {

static_assert(kDynamicDataNameSize <= 0xFFFF, "a name's length fits an entry");

unsigned char Lower(unsigned char c) { return static_cast<unsigned char>(AsciiLower(static_cast<char>(c))); }

}  // namespace

int DeviceNameList::CompareIgnoringCase(std::string_view a, std::string_view b) {
  // Up to the first difference, ASCII characters stand for one UTF-16 unit
  // each and fold to their lower case as Qt folds them; a character beyond
  // ASCII before that point leaves the pair to Qt.
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (((ca | cb) & 0x80u) != 0) {
      return QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                              QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive);
    }
    const unsigned char la = Lower(ca);
    const unsigned char lb = Lower(cb);
    if (la != lb) return la < lb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

DeviceNameList::DeviceNameList(const EngineData* model, Order order) {
  if (model == nullptr) return;
  entries_.reserve(model->DeviceCount());
  for (const DynamicData* d = model->FirstDevice(); d != nullptr; d = d->Next()) {
    const std::string_view name = NodeNameIndex::NameOf(*d);
    entries_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint16_t>(name.size()), false,
                        d->recordId});
    text_.append(name);
  }
  const auto view = [this](const Entry& e) { return std::string_view(text_).substr(e.offset, e.length); };
  if (order == Order::kBytes) {
    std::sort(entries_.begin(), entries_.end(), [&view](const Entry& x, const Entry& y) {
      const int c = view(x).compare(view(y));
      return c != 0 ? c < 0 : x.id < y.id;
    });
    return;
  }
  // The names once more with ASCII capitals lowered, and which names are
  // all ASCII: two such names compare by their lowered bytes alone.
  std::string lowered(text_.size(), '\0');
  for (Entry& e : entries_) {
    unsigned char high = 0;
    for (std::uint32_t k = e.offset; k < e.offset + e.length; ++k) {
      const auto c = static_cast<unsigned char>(text_[k]);
      high |= c;
      lowered[k] = static_cast<char>(Lower(c));
    }
    e.ascii = (high & 0x80u) == 0;
  }
  std::sort(entries_.begin(), entries_.end(), [&view, &lowered](const Entry& x, const Entry& y) {
    const std::string_view a = view(x);
    const std::string_view b = view(y);
    int c = x.ascii && y.ascii ? std::string_view(lowered).substr(x.offset, x.length)
                                     .compare(std::string_view(lowered).substr(y.offset, y.length))
                               : CompareIgnoringCase(a, b);
    if (c == 0) c = a.compare(b);
    return c != 0 ? c < 0 : x.id < y.id;
  });
}

std::string_view DeviceNameList::NameAt(int row) const {
  const Entry& e = entries_[static_cast<std::size_t>(row)];
  return std::string_view(text_).substr(e.offset, e.length);
}

int DeviceNameList::RowOf(std::uint32_t id) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  return it != entries_.end() ? static_cast<int>(it - entries_.begin()) : -1;
}

}  // namespace qv

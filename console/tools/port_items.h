// PortItems: the named ports of the ping and port-scan window's
// "Specific ports" list: one item per port, its text "<name> [<port>]" or
// "[<port>]" for a port without a name, kept sorted by text as the list
// shows them, each with its check. PortLabel answers the text of a port's
// item, or the port number where none exists.
//
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class PortMappings;

class PortItems {
 public:
  struct Item {
    uint32_t port = 0;
    std::string text;
    bool checked = false;
  };

  // Adds the item of `port`; an existing item takes a non-empty name.
  void AddPortItem(uint32_t port, const std::string& name);
  // Adds an item of every entry of the table (null: none).
  void AddTable(const PortMappings* table);
  std::string PortLabel(uint32_t port) const;
  // Checks the item of `port`, adding "<port>" first when absent (the
  // ports a monitor test brings).
  void CheckPort(uint32_t port);
  void SetChecked(size_t index, bool checked);
  // The checked ports in list order.
  std::vector<uint32_t> CheckedPorts() const;
  const std::vector<Item>& Items() const { return items_; }

 private:
  Item* Find(uint32_t port);
  const Item* Find(uint32_t port) const;
  void Insert(Item item);

  std::vector<Item> items_;
};

}  // namespace qv

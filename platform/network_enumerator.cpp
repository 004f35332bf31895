#include "platform/network_enumerator.h"

#include <fstream>
#include <thread>

namespace qv {

struct TreeFileNetworkEnumerator::Node {
  NetworkResource resource;
  std::vector<std::shared_ptr<Node>> children;
  uint32_t failOpen = 0;
  uint32_t failNext = 0;
  uint32_t failClose = 0;
  int hangSeconds = 0;
};

namespace {

using Node = TreeFileNetworkEnumerator::Node;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::shared_ptr<Node> Find(const std::shared_ptr<Node>& node, const std::string& remote) {
  for (const auto& child : node->children) {
    if (!child->resource.remoteName.empty() && SameName(child->resource.remoteName, remote)) return child;
    if (auto found = Find(child, remote)) return found;
  }
  return nullptr;
}

class TreeEnumeration final : public NetworkEnumeration {
 public:
  explicit TreeEnumeration(std::shared_ptr<Node> node) : node_(std::move(node)) {}
  NetworkStep Next(std::size_t maximum, std::vector<NetworkResource>& entries) override {
    entries.clear();
    if (node_->hangSeconds > 0 && !hung_) {
      hung_ = true;
      std::this_thread::sleep_for(std::chrono::seconds(node_->hangSeconds));
    }
    if (node_->failNext != 0) return {node_->failNext};
    while (next_ < node_->children.size() && entries.size() < maximum) {
      entries.push_back(node_->children[next_++]->resource);
    }
    return {};
  }
  NetworkStep Close() override { return {node_->failClose}; }

 private:
  std::shared_ptr<Node> node_;
  std::size_t next_ = 0;
  bool hung_ = false;
};

// One "key=value" field of a line into the resource; false for an unknown key.
bool TakeField(const std::string& field, NetworkResource& resource) {
  const std::size_t equals = field.find('=');
  if (equals == std::string::npos) return false;
  const std::string key = field.substr(0, equals);
  const std::string value = field.substr(equals + 1);
  const auto number = [&](uint32_t& out) {
    try {
      out = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  if (key == "display") return number(resource.displayType);
  if (key == "usage") return number(resource.usage);
  if (key == "scope") return number(resource.scope);
  if (key == "type") return number(resource.type);
  if (key == "remote") resource.remoteName = value;
  else if (key == "local") resource.localName = value;
  else if (key == "comment") resource.comment = value;
  else if (key == "provider") resource.provider = value;
  else return false;
  return true;
}

}  // namespace

TreeFileNetworkEnumerator::TreeFileNetworkEnumerator(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    error_ = "cannot read " + path;
    return;
  }
  auto root = std::make_shared<Node>();
  std::vector<std::shared_ptr<Node>> stack{root};  // stack[d] holds depth d's container
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    if (indent == line.size() || line[indent] == '#') continue;
    const std::size_t depth = indent / 2;
    if (indent % 2 != 0 || depth + 1 > stack.size()) {
      error_ = path + ":" + std::to_string(number) + ": indentation";
      return;
    }
    stack.resize(depth + 1);
    const std::string text = line.substr(indent);
    if (text[0] == '!') {
      // A failure of the enclosing container's enumeration.
      const std::size_t blank = text.find(' ');
      const std::string what = text.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      uint32_t value = 0;
      try {
        value = blank == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(text.substr(blank + 1)));
      } catch (const std::exception&) {
        value = 0;
      }
      Node& container = *stack[depth];
      if (what == "fail-open") container.failOpen = value;
      else if (what == "fail-next") container.failNext = value;
      else if (what == "fail-close") container.failClose = value;
      else if (what == "hang") container.hangSeconds = static_cast<int>(value);
      else {
        error_ = path + ":" + std::to_string(number) + ": unknown " + what;
        return;
      }
      continue;
    }
    auto node = std::make_shared<Node>();
    node->resource.scope = kResourceScopeGlobalNet;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = text.find('\t', start);
      const std::string field = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      if (!field.empty() && !TakeField(field, node->resource)) {
        error_ = path + ":" + std::to_string(number) + ": cannot read '" + field + "'";
        return;
      }
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    stack[depth]->children.push_back(node);
    stack.push_back(node);
  }
  root_ = root;
}

TreeFileNetworkEnumerator::~TreeFileNetworkEnumerator() = default;

NetworkStep TreeFileNetworkEnumerator::Open(const NetworkResource* container,
                                            std::unique_ptr<NetworkEnumeration>& enumeration) {
  if (!root_) return {kNetErrorNoNetwork};
  std::shared_ptr<Node> node = root_;
  if (container != nullptr) {
    node = Find(root_, container->remoteName);
    if (!node) return {kNetErrorBadNetPath};
  }
  if (node->failOpen != 0) return {node->failOpen};
  enumeration = std::make_unique<TreeEnumeration>(node);
  return {};
}

}  // namespace qv

// XMLReader: the import of the TCP port-name list into the model.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/base/text_tools.h"
#include "common/connectors/news_cache.h"
#include "common/connectors/xml_reader.h"
#include "common/model/engine_data.h"
#include "common/records/port_mappings.h"

namespace qv {

int XMLReader::UpdatePortNames(std::string_view key, bool refresh) {
  if (!document_ && Load(kNewsFileName) < 0) return -1;

  const std::string k = KeyWithoutBlanks(key);
  const pugi::xml_node portFile = FindPath(Root(), k + "|PortFile");
  if (!portFile) return -2;
  const pugi::xml_node releaseElement = FindPath(portFile, "PortRelease");
  if (!releaseElement) return -3;
  // The address is the PortFile element's own text; PortRelease is its child.
  const std::string address(TextTools::Trim(OwnText(portFile)));
  const int release = LeadingInteger(ElementText(releaseElement));

  if (refresh && release > settings_.KXO_SyncPort()) {
    if (Download(address) < 0) return -4;
    settings_.SetKXO_SyncPort(release);
  }

  Unload();
  const std::string name = NewsDocumentName(address);
  if (name.empty() || Load(name) != 1) return release;

  const pugi::xml_node root = Root();
  EngineData* model = settings_.Model();
  if (model == nullptr || !root.first_child()) return release;
  PortMappings& table = model->EnsurePortTable(kPortMapTcpPorts);

  for (pugi::xml_node port = root.first_child(); port; port = port.next_sibling()) {
    if (port.type() != pugi::node_element || std::string_view(port.name()) != "Port") continue;
    const pugi::xml_node nameElement = FindPath(port, "Name");
    if (!nameElement) continue;
    PortMappingEntry entry;
    entry.key = static_cast<std::uint32_t>(LeadingInteger(TextTools::Trim(OwnText(port))));
    entry.name = OwnText(nameElement);
    entry.definedOnline = true;
    entry.locked = false;
    if (table.Add(entry, true) == 2) model->CommitPortMapping(entry, kPortMapTcpPorts);
  }
  return release;
}

}  // namespace qv

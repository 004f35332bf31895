// qvdiag news: what the console would read from a news file, and from a
// port-name list, without fetching anything and without a database.
#include <iostream>
#include <string>
#include <string_view>

#include "common/base/text_tools.h"
#include "common/connectors/news_settings.h"
#include "common/connectors/xml_reader.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

// Loads FILE into the reader; prints the reason and answers false on failure.
bool LoadFile(qv::XMLReader& reader, const std::string& file, const char* command) {
  if (reader.LoadPath(file) == 1) return true;
  std::cerr << "qvdiag " << command << ": " << reader.LastError() << "\n";
  return false;
}

void PrintItem(pugi::xml_node item, const qv::NewsSettings& settings) {
  using qv::XMLReader;
  const int date = XMLReader::LeadingInteger(XMLReader::ElementText(XMLReader::FindPath(item, "Date")));
  qvdiag::FieldLine()
      .Add("item_date", settings.ShortDateText(qv::DateTime(date)))
      .Add("link", XMLReader::ElementText(XMLReader::FindPath(item, "Link")))
      .Print();
  qvdiag::FieldLine().Add("item", XMLReader::ElementText(XMLReader::FindPath(item, "Headline"))).Print();
}

int News(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string key = "Quorvantis";
  reader.TakeOption("--key", key);
  const std::string file = reader.Positional("FILE");
  reader.Done();

  qv::PlainNewsSettings settings;
  settings.onlineEnabled = false;
  qv::XMLReader xml(settings);
  if (!LoadFile(xml, file, "news")) return 1;

  using qv::XMLReader;
  const pugi::xml_node root = xml.Root();
  const std::string k = XMLReader::KeyWithoutBlanks(key);
  qvdiag::FieldLine().Add("root", root.name()).Print();

  bool available = false;
  std::string title, message;
  const int answer = xml.CheckForUpdate(key, available, title, message, false);
  if (answer >= 0) {
    const int major = XMLReader::LeadingInteger(XMLReader::ElementText(XMLReader::FindPath(root, k + "|VersionMajor")));
    const int minor = XMLReader::LeadingInteger(XMLReader::ElementText(XMLReader::FindPath(root, k + "|VersionMinor")));
    qvdiag::FieldLine()
        .Add("key", k)
        .Add("release", std::to_string(major) + "." + std::to_string(minor))
        .Add("update", available ? 1 : 0)
        .Print();
  } else {
    qvdiag::FieldLine().Add("key", k).Add("release", "none").Add("update", "0").Print();
  }

  int items = 0;
  if (const pugi::xml_node item = XMLReader::FindPath(root, k + "|News")) {
    PrintItem(item, settings);
    ++items;
  }
  // A further news file holds its items directly below the root.
  for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
    if (item.type() != pugi::node_element || std::string_view(item.name()) != "News") continue;
    PrintItem(item, settings);
    ++items;
  }
  qvdiag::FieldLine().Add("items", items).Print();

  const std::string newsFile = XMLReader::ElementText(XMLReader::FindPath(root, k + "|NewsFile"));
  if (!newsFile.empty()) qvdiag::FieldLine().Add("newsfile", newsFile).Print();
  std::string notes;
  xml.GetReleaseNotes(key, notes);
  qvdiag::FieldLine().Add("notes_bytes", notes.size()).Print();
  if (const pugi::xml_node portFile = XMLReader::FindPath(root, k + "|PortFile")) {
    const pugi::xml_node release = XMLReader::FindPath(portFile, "PortRelease");
    qvdiag::FieldLine()
        .Add("portrelease",
             (release ? std::to_string(XMLReader::LeadingInteger(XMLReader::ElementText(release))) : "none"))
        .Add("portfile", qv::TextTools::Trim(XMLReader::OwnText(portFile)))
        .Print();
  }
  return 0;
}

int NewsPorts(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string file = reader.Positional("FILE");
  reader.Done();

  qv::PlainNewsSettings settings;
  settings.onlineEnabled = false;
  qv::XMLReader xml(settings);
  if (!LoadFile(xml, file, "news-ports")) return 1;

  using qv::XMLReader;
  int count = 0;
  for (pugi::xml_node port = xml.Root().first_child(); port; port = port.next_sibling()) {
    if (port.type() != pugi::node_element || std::string_view(port.name()) != "Port") continue;
    const pugi::xml_node name = XMLReader::FindPath(port, "Name");
    if (!name) continue;
    qvdiag::FieldLine()
        .Add("port", XMLReader::LeadingInteger(qv::TextTools::Trim(XMLReader::OwnText(port))))
        .Add("name", XMLReader::OwnText(name))
        .Print();
    ++count;
  }
  qvdiag::FieldLine().Add("ports", count).Print();
  return 0;
}

QVDIAG_COMMAND("news", "[--key KEY] FILE", News);
QVDIAG_COMMAND("news-ports", "FILE", NewsPorts);

}  // namespace

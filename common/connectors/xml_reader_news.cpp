// XMLReader: the news page.
#include <memory>
#include <string>
#include <utility>

#include "common/base/rich_text.h"
#include "common/connectors/news_cache.h"
#include "common/connectors/xml_reader.h"

namespace qv {

int XMLReader::ShowNews(const std::vector<std::string>& keys, bool mainOnly, RichTextSink& richText) {
  if (!document_) return -1;
  for (const std::string& key : keys) {
    const std::string k = KeyWithoutBlanks(key);
    WriteNewsItem(richText, FindPath(Root(), k + "|News"));
    if (mainOnly) continue;

    const std::string address = ElementText(FindPath(Root(), k + "|NewsFile"));
    if (address.empty() || Download(address) != 1) continue;
    // The news file is set aside while the further file is read, and taken
    // back afterwards whatever happened.
    std::unique_ptr<pugi::xml_document> newsFile = std::move(document_);
    if (Load(NewsDocumentName(address)) == 1) {
      for (pugi::xml_node item = Root().first_child(); item; item = item.next_sibling()) {
        if (item.type() == pugi::node_element && std::string_view(item.name()) == "News") {
          WriteNewsItem(richText, item);
        }
      }
    }
    document_ = std::move(newsFile);
  }
  return 1;
}

void XMLReader::WriteNewsItem(RichTextSink& richText, pugi::xml_node item) {
  if (!item) return;
  const int date = LeadingInteger(ElementText(FindPath(item, "Date")));
  const std::string headline = ElementText(FindPath(item, "Headline"));
  const std::string text = ElementText(FindPath(item, "Text"));
  const std::string link = ElementText(FindPath(item, "Link"));

  const RichTextStyle style = richText.Style();
  const int height = richText.PointSize();
  const RichColour colour = richText.Colour();

  RichTextStyle headlineStyle = style;
  headlineStyle.bold = true;
  richText.SetStyle(headlineStyle);
  richText.SetPointSize(height + 2);
  richText.AddLine(headline);
  richText.AddLine(text);

  richText.SetPointSize(height);
  richText.SetColour(RichColour::Gray());
  richText.AddLine("Date: " + settings_.ShortDateText(DateTime(date)));

  if (!link.empty()) {
    richText.SetPointSize(height - 2);
    richText.SetColour(RichColour::Blue());
    richText.AddLine(link);
  }

  richText.AddLine("");
  richText.SetStyle(style);
  richText.SetPointSize(height);
  richText.SetColour(colour);
}

}  // namespace qv

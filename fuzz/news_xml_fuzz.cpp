// A news file made of the input, read as the console reads "kxsoftware.xml":
// the update check, the release notes and the news page, which follows the
// file's further news file (the transfer fetches nothing: a named file is
// read when it is in the cache folder already, which the input itself is).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/base/rich_text.h"
#include "common/connectors/news_settings.h"
#include "common/connectors/xml_reader.h"
#include "fuzz/fuzz_scratch.h"

namespace {

// A rich-text control that keeps only the formatting state the news page
// reads back.
class NullRichText : public qv::RichTextSink {
 public:
  void SetStyle(qv::RichTextStyle style) override { style_ = style; }
  qv::RichTextStyle Style() const override { return style_; }
  void SetFirstIndent(int) override {}
  void SetBulletNumbering(bool) override {}
  void SetColour(qv::RichColour colour) override { colour_ = colour; }
  qv::RichColour Colour() const override { return colour_; }
  void SetPointSize(int points) override { points_ = points; }
  int PointSize() const override { return points_; }
  void SetFontName(std::string_view) override {}
  void AddLine(std::string_view) override {}

 private:
  qv::RichTextStyle style_{};
  qv::RichColour colour_{};
  int points_ = 10;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string cache = "cache";
  std::filesystem::create_directories(qv::fuzz::ScratchFolder() + "/" + cache);
  const std::string path = qv::fuzz::WriteScratchFile(cache + "/" + qv::kNewsFileName, data, size);

  qv::PlainNewsSettings settings;
  settings.programFolder = qv::fuzz::ScratchFolder() + "/program";
  settings.xmlDoc = "https://news.invalid/";
  qv::XMLReader reader(settings);
  reader.SetCacheFolder(qv::fuzz::ScratchFolder() + "/" + cache);
  reader.SetTransfer([](const std::string&, const std::filesystem::path&, std::string*) { return 1; });
  if (reader.LoadPath(path) != 1) return 0;

  bool available = false;
  std::string title, message, notes;
  reader.CheckForUpdate("Quorvantis", available, title, message, false);
  reader.GetReleaseNotes("Quorvantis", notes);
  NullRichText richText;
  reader.ShowNews(settings.KXO_Conn(), false, richText);
  return 0;
}

// A port-name list made of the input, imported into a model as the console
// does after the news file names it: a fixed news file in the cache folder
// names "ports.xml", which holds the input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/connectors/news_settings.h"
#include "common/connectors/xml_reader.h"
#include "common/model/engine_data.h"
#include "fuzz/fuzz_scratch.h"

namespace {

constexpr std::string_view kNewsFile =
    "<kxsoftware><Quorvantis>"
    "<PortFile>https://news.invalid/ports.xml<PortRelease>5</PortRelease></PortFile>"
    "</Quorvantis></kxsoftware>\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string cache = qv::fuzz::ScratchFolder() + "/cache";
  static const bool prepared = [&] {
    std::filesystem::create_directories(cache);
    qv::fuzz::WriteScratchFile(std::string("cache/") + qv::kNewsFileName,
                               reinterpret_cast<const uint8_t*>(kNewsFile.data()), kNewsFile.size());
    return true;
  }();
  (void)prepared;
  qv::fuzz::WriteScratchFile("cache/ports.xml", data, size);

  qv::EngineData model;
  // The names the import commits go nowhere.
  model.location.commitFile = qv::fuzz::ScratchFolder() + "/absent/model_commit.bdat";
  qv::PlainNewsSettings settings;
  settings.programFolder = qv::fuzz::ScratchFolder() + "/program";
  settings.onlineEnabled = false;
  settings.model = &model;
  qv::XMLReader reader(settings);
  reader.SetCacheFolder(cache);
  reader.UpdatePortNames("Quorvantis", false);
  return 0;
}

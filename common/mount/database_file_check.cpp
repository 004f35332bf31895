#include "common/mount/database_file_check.h"

#include <utility>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/mount/database_loader.h"
#include "platform/file_system.h"

namespace qv {
namespace {

std::string OpenFailureReason(const YDB_DataBaseEngine& engine, int32_t code) {
  const auto withError = [&engine](std::string text) {
    if (!engine.ErrorText().empty()) text += " (" + engine.ErrorText() + ")";
    return text;
  };
  switch (code) {
    case -30:
      return withError("the file could not be opened");
    case -29:
      return withError("the file could not be read");
    case -26:
      return "the file is too short to be a database";
    case -27: {
      const DB_Info* info = engine.Info();
      const uint32_t status = info ? info->status : 1;
      if (status == 2) return "the database is older than this program reads";
      if (status == 6) return "the database needs a newer program";
      return "the file is not a Quorvantis database";
    }
    default:
      return "the database's table list is damaged (#" + std::to_string(code) + ")";
  }
}

}  // namespace

DatabaseFileCheck CheckDatabaseFile(const std::string& path, std::shared_ptr<FileSystem> fileSystem) {
  YDB_DataBaseEngine engine(fileSystem ? std::move(fileSystem) : PosixFileSystem());
  DatabaseFileCheck check;
  const int32_t opened = engine.Open(path, false);
  if (opened <= 0) {
    check.code = opened < 0 ? opened : -26;
    check.reason = OpenFailureReason(engine, check.code);
    return check;
  }
  bool tracked = false;
  for (int generation : {1, 2, 3}) {
    if (engine.FindTable(std::string(YdbGenerationPrefix(generation)) + "Tracking information") >= 0) tracked = true;
  }
  engine.Close(true);
  if (!tracked) {
    check.code = kLoadNoTrackingTable;
    check.reason = "the file holds no database tables";
    return check;
  }
  check.code = 1;
  return check;
}

}  // namespace qv

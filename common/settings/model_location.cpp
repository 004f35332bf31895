#include "common/settings/model_location.h"

namespace qv {

ModelLocation ModelLocationFrom(const FileConnectionControl& connection) {
  ModelLocation location;
  // The path as given, not the lower-cased one: on Linux that is the file's name.
  location.databasePath = connection.GivenPath();
  location.commitFile = connection.CommitFileName();
  location.secondCommitFile = connection.SecondCommitFileName();
  location.server = connection.Server();
  return location;
}

}  // namespace qv

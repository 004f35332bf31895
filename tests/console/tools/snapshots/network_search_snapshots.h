// The network search's scenarios of console_snapshot: a service search and
// a file search on the recorded machine "finder" (run through the batch
// engine and the built interface library), and the parameter dialog asking
// for a service's startup type or for the folder a found file is copied to.
#pragma once

#include <QPixmap>

namespace qv::test {

enum class NetworkSearchSnapshot { kServices, kFiles, kSelectDataStartup, kSelectDataCopy };

QPixmap NetworkSearchWindowSnapshot(NetworkSearchSnapshot which);

}  // namespace qv::test

// The response editor's scenarios of console_snapshot: a database written by
// the engine's writer with a mail response (two addresses, the default
// server) and a program response paired with a device, mounted by the
// console's settings object and shown by the editor editing one of them on
// its Email page ("response-editor-email") or its Process page
// ("response-editor-process").
#pragma once

#include <QPixmap>

namespace qv::test {

enum class ResponseSnapshot { kEmail, kProcess };

QPixmap ResponseEditorSnapshot(ResponseSnapshot scenario);

}  // namespace qv::test

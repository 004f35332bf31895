// The setup wizard's snapshot scenarios: its Welcome page on a fresh
// machine, its service account page, its client page for the console alone
// (with "Detect database location automatically" and the browse button), and
// its Finish page after a setup that completed (services installed and
// started through a recording manager).
#pragma once

#include <QPixmap>

namespace qv::test {

enum class SetupWizardSnapshot { kWelcome, kAccount, kClient, kFinish };

QPixmap SetupWizardSnapshotOf(SetupWizardSnapshot which);

}  // namespace qv::test

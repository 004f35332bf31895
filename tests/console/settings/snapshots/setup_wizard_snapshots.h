// The setup wizard's snapshot scenarios: its Welcome page on a fresh
// machine, its service account page, and its Finish page after a setup that
// completed (services installed and started through a recording manager).
#pragma once

#include <QPixmap>

namespace qv::test {

enum class SetupWizardSnapshot { kWelcome, kAccount, kFinish };

QPixmap SetupWizardSnapshotOf(SetupWizardSnapshot which);

}  // namespace qv::test

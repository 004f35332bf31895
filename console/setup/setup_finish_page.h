// What the setup wizard's Finish page says once its steps have run, without
// widgets: the page's subtitle and the text above the log, chosen by what
// the run did. A run with "Apply settings" cleared changed nothing and says
// so; a failed run says it is incomplete; a complete run on a database the
// console has mounted says so, and only a run whose database is not yet
// there tells that a database is mounted after the initial scan.
//
// Plain functions; any thread.
#pragma once

#include <string>

namespace qv {

class SetupCommit;

inline constexpr char kFinishComplete[] = "Installation complete";
inline constexpr char kFinishIncomplete[] = "Installation incomplete";
inline constexpr char kFinishSkipped[] = "Settings not applied";

// The text of a complete run whose database the console has not mounted.
inline constexpr char kMemoFinish[] =
    "The Wizard is now complete, and Quorvantis is now ready to use.\nFurther changes can be made in "
    "'Settings'.\n\nPlease note that a database cannot be mounted before the initial scan is complete.\n\nScan "
    "progress can be seen in the status panel in the main page.";
inline constexpr char kMemoFinishMounted[] =
    "The Wizard is now complete, and Quorvantis is now ready to use.\nFurther changes can be made in "
    "'Settings'.\n\nThe database is mounted in this console.\n\nScan progress can be seen in the status panel in "
    "the main page.";
inline constexpr char kMemoIncomplete[] =
    "The Wizard could not complete the setup: the log below says which step failed and why.\n\nCorrect the cause "
    "and run the Setup Wizard again (Help -> Setup wizard).";
inline constexpr char kMemoSkipped[] =
    "\"Apply settings\" was cleared: the Wizard changed nothing on this machine.\n\nThe settings can be applied "
    "by running the Setup Wizard again (Help -> Setup wizard).";

struct SetupFinishPage {
  std::string subtitle;
  std::string memo;
};

// The Finish page after `commit` has run all its steps.
SetupFinishPage FinishPageOf(const SetupCommit& commit);

}  // namespace qv

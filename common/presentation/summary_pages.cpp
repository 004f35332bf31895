#include "common/presentation/summary_pages.h"

#include <string>

#include "common/base/comma_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

// One line with the given formatting; size 0 keeps the current size.
void Line(RichTextSink& edit, std::string_view text, bool bold = false, bool italic = false, bool underline = false) {
  RichTextStyle style;
  style.bold = bold;
  style.italic = italic;
  style.underline = underline;
  edit.SetStyle(style);
  edit.AddLine(text);
}

void Heading(RichTextSink& edit, std::string_view text) { Line(edit, text, true); }

void ListOn(RichTextSink& edit) {
  edit.SetFirstIndent(10);
  edit.SetBulletNumbering(true);
}

void ListOff(RichTextSink& edit) {
  edit.SetBulletNumbering(false);
  edit.SetFirstIndent(0);
}

// Members of the domain whose monitors are enabled and inherited from it.
int CountInheritingMembers(const EngineData& model, std::int16_t domainId) {
  int count = 0;
  for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (node->IsDeleted() || static_cast<std::int16_t>(node->basic.domainId) != domainId) continue;
    if ((node->optionsA & kDdOptionMonitors) != 0 && (node->flags & kDdInheritMonitors) != 0) ++count;
  }
  return count;
}

}  // namespace

bool ResponseFitsNode(const ResponseObject& response, const DynamicData& node) {
  if (response.HasOption(kResponseDeleted) || response.HasOption(kResponseTemplate) ||
      response.HasOption(kResponsePaused)) {
    return false;
  }
  if (node.IsUser()) return !response.HasOption(kResponseIgnoreUserEvents);
  return !response.HasOption(kResponseIgnoreDeviceEvents);
}

int WriteResponseSummary(const ResponseObject* response, RichTextSink& edit, bool triggered,
                         const EngineData* model) {
  if (response == nullptr) return 0;
  edit.Clear();
  edit.SetPointSize(10);
  edit.SetColour(RichColour::Black());
  if (response->HasOption(kResponsePaused)) {
    edit.SetBackground({RichBackgroundRole::kButtonFace, {}});
    edit.SetColour(RichColour::Red());
    Line(edit, "[Response paused]", true);
  } else {
    edit.SetBackground({RichBackgroundRole::kWindow, {}});
  }
  if (triggered) {
    edit.SetPointSize(10);
    edit.SetColour(RichColour::Red());
    Line(edit, "[Response triggered]", true);
  }
  edit.SetPointSize(12);
  edit.SetColour(RichColour::Blue());
  std::string name = response->GetName();
  if (response->HasOption(kResponseTemplate)) {
    name += " [Template]";
    edit.SetBackground(RichBackground::FromColourValue(kTemplateBackground));
  }
  Line(edit, name, true);
  edit.SetPointSize(10);
  edit.SetColour(RichColour::Black());
  Line(edit, " " + ResponseKindName(response->Kind()) + "\n");

  Heading(edit, "Trigger conditions");
  ListOn(edit);
  for (const std::string& part : TextTools::Split(response->TriggerDescription(false), ".")) {
    if (!part.empty()) Line(edit, part);
  }
  if (response->HasOption(kResponseApprovedPairsOnly)) {
    Line(edit, "The response can only be triggered from approved monitors");
  }
  ListOff(edit);
  Line(edit, "");

  const bool ignoreDevices = response->HasOption(kResponseIgnoreDeviceEvents);
  const bool ignoreUsers = response->HasOption(kResponseIgnoreUserEvents);
  if (ignoreDevices || ignoreUsers) {
    Heading(edit, "Ignore");
    ListOn(edit);
    if (ignoreDevices) Line(edit, "Device events");
    if (ignoreUsers) Line(edit, "User events");
    ListOff(edit);
    Line(edit, "");
  }

  if (response->Kind() == kResponseKindMail) {
    Heading(edit, "Send to");
    ListOn(edit);
    for (const std::string& recipient : ParseCommaText(response->Targets())) Line(edit, recipient);
    ListOff(edit);
    if (response->HasOption(kResponseOwnMailServer)) {
      Heading(edit, "\nCustom mailserver");
      edit.SetFirstIndent(10);
      Line(edit, "Server: " + response->MailServerName() + ". Port: " + std::to_string(response->Image().mailPort));
      Line(edit, "Sender: " + response->MailSender());
      if (model != nullptr) {
        if (const SecurityObject* login =
                model->FindSecurityObject(static_cast<std::int32_t>(response->Image().loginId))) {
          Line(edit, "Use alternative login credentials (" + login->Description() + ")");
        }
      }
      edit.SetFirstIndent(0);
    }
  } else if (response->Kind() == kResponseKindProcess) {
    const std::vector<std::string> items = ParseCommaText(response->Targets());
    const auto item = [&items](std::size_t i) { return i < items.size() ? items[i] : std::string(); };
    Heading(edit, "Run");
    edit.SetFirstIndent(10);
    Line(edit, item(0));
    edit.SetFirstIndent(0);
    if (!item(1).empty()) {
      Heading(edit, "\nStartup directory");
      edit.SetFirstIndent(10);
      Line(edit, item(1));
      edit.SetFirstIndent(0);
    }
    if (!item(2).empty()) {
      Heading(edit, "\nProcess parameters");
      edit.SetFirstIndent(10);
      Line(edit, item(2));
      if (response->Image().maxParameterLength != 0) {
        Line(edit, "(Max " + std::to_string(response->Image().maxParameterLength) + " characters after formatting)",
             false, true);
      }
      edit.SetFirstIndent(0);
    }
  }
  Line(edit, "");
  ListOff(edit);
  Line(edit, "");
  edit.ScrollToTop();
  return 1;
}

int WriteAssignedTargets(RichTextSink& edit, std::string_view caption, const std::vector<std::int32_t>* targets,
                         EngineData& model) {
  if (targets == nullptr) return -1;
  const std::size_t count =
      targets->empty() ? 0 : std::min<std::size_t>(static_cast<std::size_t>(std::max((*targets)[0], 0)), targets->size() - 1);
  Heading(edit, caption);
  edit.SetFirstIndent(10);
  bool heading = false;
  for (std::size_t i = 1; i <= count; ++i) {
    const auto id = static_cast<std::uint32_t>((*targets)[i]);
    if ((id & 0x80000000u) != 0) continue;
    // The whole record id (bits 0-30): ids above 32767 find their own node.
    const DynamicData* node = model.FindNode(nullptr, id & 0x7FFFFFFFu, true);
    if (node == nullptr) continue;
    if (!heading) {
      edit.SetBulletNumbering(false);
      Heading(edit, "\nDevices and users");
      heading = true;
    }
    edit.SetBulletNumbering(true);
    Line(edit, node->Name());
  }
  edit.SetBulletNumbering(false);
  heading = false;
  for (std::size_t i = 1; i <= count; ++i) {
    const auto id = static_cast<std::uint32_t>((*targets)[i]);
    if ((id & 0x80000000u) == 0) continue;
    const auto domainId = static_cast<std::int16_t>(id & 0xFFFF);
    if (domainId == 0) continue;
    const DomainWorkGroup* domain = model.FindDomain(domainId);
    if (domain == nullptr) continue;
    if (!heading) {
      edit.SetBulletNumbering(false);
      Heading(edit, "\nDomains");
      heading = true;
    }
    edit.SetBulletNumbering(true);
    Line(edit, domain->FullName() + " (" + std::to_string(CountInheritingMembers(model, domainId)) +
                   " devices and users)");
  }
  edit.SetBulletNumbering(false);
  edit.SetFirstIndent(0);
  Line(edit, "");
  return 1;
}

}  // namespace qv

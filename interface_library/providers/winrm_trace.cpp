#include "interface_library/providers/winrm_trace.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

#include "interface_library/wmi/wmi_calls_log.h"
#include "platform/ascii_chars.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/syslog_writer.h"
#include "platform/trusted_link.h"

namespace qv {
namespace {

constexpr const char* kHidden = "***";

bool HoldsIgnoringCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }) != text.end();
}

bool IsCredentialName(std::string_view name) {
  const std::size_t colon = name.find(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  return IsWmiSecretParameter(local) || HoldsIgnoringCase(local, "credential") || HoldsIgnoringCase(local, "secret");
}

void Redact(pugi::xml_node node) {
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    if (IsCredentialName(attribute.name())) attribute.set_value(kHidden);
  }
  if (node.type() == pugi::node_element && IsCredentialName(node.name())) {
    while (node.first_child()) node.remove_child(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(kHidden);
    return;
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) Redact(child);
}

}  // namespace

std::string RedactedEnvelope(std::string_view envelope) {
  pugi::xml_document document;
  if (!document.load_buffer(envelope.data(), envelope.size(), pugi::parse_full)) {
    for (std::string_view word : {"password", "credential", "secret"}) {
      if (HoldsIgnoringCase(envelope, word)) {
        return "<!-- not well-formed XML of " + std::to_string(envelope.size()) +
               " bytes, not traced: it may hold a credential -->";
      }
    }
    return std::string(envelope);
  }
  Redact(document);
  std::ostringstream out;
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

void WinrmTrace::Refuse(std::string why) {
  if (refusal_ == why) return;
  refusal_ = std::move(why);
  static const SyslogWriter syslog("pernsoll");
  syslog.Write(SyslogSeverity::kWarning, "WinRM trace: " + refusal_);
}

void WinrmTrace::Write(int n, std::string_view kind, std::string_view text) {
  if (folder_.empty() || stopped_) return;
  if (!held_.IsOpen()) {
    auto opened = OpenConfiguredFolder(folder_, DataFolder().string(), false);
    if (!opened) {
      stopped_ = true;
      Refuse(opened.GetStatus().Text());
      return;
    }
    held_ = std::move(*opened);
  }
  const std::string name = std::to_string(n) + "-" + std::string(kind) + ".xml";
  AtomicFileOptions options;
  options.folder = held_.Get();
  std::string error;
  if (WriteFileAtomically(folder_ + "/" + name, RedactedEnvelope(text), &error, options) != AtomicFileStatus::kOk) {
    Refuse(error);
  }
}

}  // namespace qv

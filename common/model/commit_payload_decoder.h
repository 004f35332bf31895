// The payload of a commit record read back field by field, so that a tool
// can show what a console sent (qvdiag commit-list --decode).
//
// There is one decoder per kind (commit_record.h). Where a payload is a
// plain record or a slice of one, its decoder is a table of fields (name,
// offset in the payload, width, type) built from the record layouts, so a
// field is named as in its record; a monitor's setup area, a pairing block
// and a port-mapping word have a little logic of their own on top of such
// tables. Secrets never come out in the clear: a login's password block
// decodes as "set" or "empty".
//
// Every read stays inside the payload given: a field that does not fit is
// left out, so a short or damaged payload decodes as far as its bytes go.
// Texts are returned as they are stored (up to the first zero); showing them
// safely is the caller's business. Stateless; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct CommitPayloadField {
  std::string name;   // "name", "monitorIds", "pairs[3].responseId"
  std::string value;  // numbers in decimal, words as 0x..., texts as stored
};

// The fields of a payload of `kind` (compared ignoring ASCII case); none for
// a kind that is not a commit kind. Bytes after the kind's payload that hold
// a field mark (commit_field_mark.h) add the field "changed": the marked
// fields by name, or "all (...)" for a damaged mark. An id delta
// (commit_id_delta.h) adds "monitorIds.added", "responseIds.removed",
// "pairs.added" and so on, "ids=unchanged" for an empty one and "ids=all
// (...)" for a damaged one. A "_Database" record shows the identity of the
// database the record after it was made against ("database", in decimal).
std::vector<CommitPayloadField> DecodeCommitPayload(std::string_view kind, std::span<const std::uint8_t> payload);

// Where a field of a payload lies: what a field mark is computed over.
struct CommitPayloadSpan {
  std::string name;
  std::size_t offset = 0;  // in the payload
  std::size_t size = 0;
  bool flagWord = false;  // a word of up to 4 bytes whose bits are separate settings
  bool partial = false;   // a few bits of a word, named on their own ("devaluationPercent")
};
// The named fields of a payload of `kind`, in table order; they may overlap
// (a word and the bits it holds). Bytes of no field are not listed.
std::vector<CommitPayloadSpan> CommitPayloadSpans(std::string_view kind, std::span<const std::uint8_t> payload);

}  // namespace qv

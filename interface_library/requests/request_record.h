// Operations of the interface library on a WMI request record (WMI_Interface):
// its log, its result list, the access-text check, the limits of a request,
// the library's objects held in the record and the release of what the
// library and the caller's handed-over buffers left in it.
//
// The record is the caller's; the library allocates the log, the result list
// and the out-parameter text (malloc, see interface_boundary.h) and its own
// objects (session, locator, services, enumerator, class object, identity,
// kept in the record's untyped slots and typed only here), and releases them
// in ReleaseRequest, which CleanMemory runs. A failure to allocate a text
// never throws: the log simply stays as it was and the function answers
// false.
//
// Thread-safety: a record is used by one thread at a time; its COM
// initialisation belongs to that thread (com_state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/connectors/interface_boundary.h"

namespace qv {

class WmiSession;
class WmiProvider;
class WmiConnection;
class WmiClassDefinition;
struct WmiIdentity;

// The answer of a request beyond the limits below, which is refused whole
// (nothing is cut that would change whom or what it reaches).
inline constexpr int32_t kRequestBeyondLimits = -5;
// The longest namespace path taken ("\\" + host + "\root\cimv2"; callers
// build it in buffers of 1,024 characters).
inline constexpr size_t kMaxNamespaceLength = 1024;
// The longest user name and password taken (both shorter than 255).
inline constexpr size_t kMaxCredentialLength = 254;
// At most ten method parameters, each name shorter than 100 characters.
inline constexpr int32_t kMaxMethodParameters = 10;
inline constexpr size_t kMaxParameterNameLength = 99;
// The longest executable path of a service created.
inline constexpr size_t kMaxExecutablePathLength = 1023;
// Method, class and object-path names are cut to this many characters.
inline constexpr size_t kMethodNameCut = 100;

// The characters of a caller's wide text before its terminator, counted up
// to `limit` + 1 at most (so a long text is never read further than needed
// to tell that it is too long); 0 for null.
size_t BoundedWideLength(const char16_t* text, size_t limit);

// Why the record's namespace path, user name or password is beyond the
// limits (a note for the log, never the password itself); nullopt when all
// three are within them.
std::optional<std::string> RequestBeyondLimits(const WMI_Interface& request);

// Appends `note` and "\r\n" to the record's log when its logging byte is set
// (else nothing, true). The first note allocates 128 characters; a note that
// does not fit grows the capacity by its own length plus 128. Sets
// kLibraryLog. False when out of memory (the log is unchanged).
bool AppendRequestLog(WMI_Interface& request, std::u16string_view note);
bool AppendRequestLog(WMI_Interface& request, std::string_view note);  // UTF-8
// One note: `text`, ": " and `code` in signed decimal.
bool AppendRequestLogCode(WMI_Interface& request, std::string_view text, int32_t code);
// The request-log line of hresult_text.h for `hr`, as one note.
bool AppendRequestError(WMI_Interface& request, int32_t hr);

// Replaces the library's log with a copy of `text` (UTF-8; the logging byte
// is not asked: QueryWMI always hands back its log); an empty text leaves no
// log. False when out of memory (the log is then empty).
bool SetRequestLogText(WMI_Interface& request, std::string_view text);

// Puts a node holding a copy of `text` in front of `list`; false when out of
// memory (the list is unchanged).
bool PushResultNode(ResultNode*& list, std::string_view text);
// Frees every node of `list` and its text, and empties it.
void FreeResultList(ResultNode*& list);

// Checks the record's access text and brings COM up for it:
// -2 no access-text buffer; -1 the buffer's first 15 characters are not
// kAccessText and its terminator (a longer text differs in its 15th); in both
// cases state bit 30 is clear and nothing else changes. Otherwise releases
// what earlier calls left (ReleaseRequest(request, false, false)), sets bit
// 30, and unless bit 31 is set already initialises COM in the record's
// apartment model: the answer goes to `result`; S_FALSE sets
// comInitialisedBefore; any other failure notes its error text and answers
// -1; success sets bit 31. Answers 1 when the request may go on.
int32_t CheckAccessCode(WMI_Interface& request);

// The library's objects in the record; null when the slot is empty. Each
// Set releases what the slot held before (null empties it).
WmiSession* RequestSession(const WMI_Interface& request);
void SetRequestSession(WMI_Interface& request, std::unique_ptr<WmiSession> session);
WmiProvider* RequestLocator(const WMI_Interface& request);
void SetRequestLocator(WMI_Interface& request, std::shared_ptr<WmiProvider> locator);
WmiConnection* RequestServices(const WMI_Interface& request);
void SetRequestServices(WMI_Interface& request, std::unique_ptr<WmiConnection> services);
WmiClassDefinition* RequestClassObject(const WMI_Interface& request);
void SetRequestClassObject(WMI_Interface& request, std::unique_ptr<WmiClassDefinition> classObject);
WmiIdentity* RequestIdentity(const WMI_Interface& request);
void SetRequestIdentity(WMI_Interface& request, std::unique_ptr<WmiIdentity> identity);

// Releases the library's objects (the session with its connections and COM
// initialisations, the locator, the services, the enumerator, the class
// object and the identity), clears their slots and the state bits that
// said the record was connected (28) and had set the call security (29).
void ReleaseRequestObjects(WMI_Interface& request);

// Uninitialises the record's COM when the library initialised it (bit 31)
// and the thread did not have COM before the record (byte 2 clear); clears
// bit 31 then.
void UninitialiseRequestCom(WMI_Interface& request);

// What CleanMemory does. Always: the handed-over query text (kOwnsQueryText),
// the handed-over Variant arrays with their counts (kOwnsValues,
// kOwnsSecondValues: each Variant cleared, then the array), the result list,
// the library's log and out-parameter text; each ownership bit cleared with
// its buffer, the released pointers and counts cleared. With
// `releaseComObjects`: ReleaseRequestObjects. With `uninitialiseCom`:
// UninitialiseRequestCom. Answers 1 (a null record included); -1 when
// releasing the texts raised an exception, and 4 less when releasing the
// objects raised one.
int32_t ReleaseRequest(WMI_Interface* request, bool releaseComObjects, bool uninitialiseCom);

}  // namespace qv

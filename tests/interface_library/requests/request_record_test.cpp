#include "interface_library/requests/request_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/base/fixed_text.h"
#include "interface_library/requests/com_state.h"

namespace qv {
namespace {

std::string LogText(const WMI_Interface& request) { return Utf16ToUtf8(WideTextView(request.log)); }

TEST(RequestLog, GrowsByTheNoteAndAStepAndIsTheLibrarys) {
  WMI_Interface request{};
  EXPECT_TRUE(AppendRequestLog(request, std::string_view("ignored")));
  EXPECT_EQ(request.log, nullptr) << "logging is off";
  EXPECT_EQ(request.ownership, 0u);

  request.logging = 1;
  ASSERT_TRUE(AppendRequestLog(request, std::string_view("CreateWMIConnection")));
  EXPECT_EQ(request.logCapacity, 128u);
  EXPECT_EQ(request.ownership, kLibraryLog);
  ASSERT_TRUE(AppendRequestLogCode(request, "Error: Get WMI object failed", -2147217406));
  EXPECT_EQ(request.logCapacity, 128u);
  const std::string longNote(200, 'x');
  ASSERT_TRUE(AppendRequestLog(request, std::string_view(longNote)));
  EXPECT_EQ(request.logCapacity, 128u + 202u + 128u);
  ASSERT_TRUE(AppendRequestError(request, static_cast<int32_t>(0x80041003u)));
  EXPECT_EQ(LogText(request), "CreateWMIConnection\r\nError: Get WMI object failed: -2147217406\r\n" + longNote +
                                  "\r\nThe current or specified user name and password were not valid or authorized "
                                  "to make the connection.\r\n");
  // A wide note keeps its characters.
  ASSERT_TRUE(AppendRequestLog(request, std::u16string_view(u"Benutzer M\u00fcller")));
  EXPECT_NE(LogText(request).find("Benutzer M\xc3\xbcller\r\n"), std::string::npos);

  EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
  EXPECT_EQ(request.log, nullptr);
  EXPECT_EQ(request.logCapacity, 0u);
  EXPECT_EQ(request.ownership, 0u);
}

TEST(RequestLog, ACallersOwnLogIsNeitherWrittenNorFreed) {
  char16_t callers[64] = u"caller's";
  WMI_Interface request{};
  request.logging = 1;
  request.log = callers;
  request.logCapacity = 64;
  ASSERT_TRUE(AppendRequestLog(request, std::string_view("note")));
  EXPECT_NE(request.log, callers);
  EXPECT_EQ(LogText(request), "note\r\n");
  EXPECT_EQ(std::u16string(callers), u"caller's");
  ReleaseRequest(&request, false, false);
  request.log = callers;  // no kLibraryLog: forgotten, not freed
  ReleaseRequest(&request, false, false);
  EXPECT_EQ(request.log, nullptr);
}

TEST(ResultList, NewestFirstAndReleasedWhole) {
  WMI_Interface request{};
  for (const char* text : {"instance of A", "instance of B", "instance of C"}) {
    ASSERT_TRUE(PushResultNode(request.results, text));
  }
  ASSERT_NE(request.results, nullptr);
  EXPECT_STREQ(request.results->text, "instance of C");
  EXPECT_STREQ(request.results->next->next->text, "instance of A");
  EXPECT_EQ(request.results->next->next->next, nullptr);
  EXPECT_EQ(ReleaseRequest(&request, false, false), 1);
  EXPECT_EQ(request.results, nullptr);
}

struct AccessCase {
  const char* name;
  const char16_t* text;  // null: no buffer
  int32_t answer;
};

TEST(AccessCode, OnlyTheExactTextWithItsTerminatorIsAccepted) {
  const std::u16string exact(kAccessText);
  const std::u16string longer = exact + u"X";
  const std::u16string shorter = exact.substr(0, 13);
  std::u16string lastDiffers = exact;
  lastDiffers[13] = lastDiffers[13] == u'1' ? u'2' : u'1';
  const AccessCase cases[] = {
      {"no buffer", nullptr, -2},
      {"empty", u"", -1},
      {"shorter", shorter.c_str(), -1},
      {"one character longer", longer.c_str(), -1},
      {"last character differs", lastDiffers.c_str(), -1},
      {"exact", exact.c_str(), 1},
  };
  for (const AccessCase& c : cases) {
    std::thread([&] {
      WMI_Interface request{};
      request.state = kStateAccessAccepted;  // left from an earlier call: cleared first
      request.accessText = c.text;
      EXPECT_EQ(CheckAccessCode(request), c.answer) << c.name;
      EXPECT_EQ((request.state & kStateAccessAccepted) != 0, c.answer == 1) << c.name;
      EXPECT_EQ((request.state & kStateComInitialised) != 0, c.answer == 1) << c.name;
      EXPECT_EQ(ComInitialisationCount(), c.answer == 1 ? 1 : 0) << c.name;
      ReleaseRequest(&request, true, true);
      EXPECT_EQ(ComInitialisationCount(), 0) << c.name;
    }).join();
  }
}

TEST(AccessCode, ReleasesWhatEarlierCallsLeftAndInitialisesComOnce) {
  std::thread([] {
    WMI_Interface request{};
    request.accessText = kAccessText;
    request.logging = 1;
    ASSERT_TRUE(AppendRequestLog(request, std::string_view("from the last call")));
    ASSERT_TRUE(PushResultNode(request.results, "instance of X"));
    ASSERT_EQ(CheckAccessCode(request), 1);
    EXPECT_EQ(request.log, nullptr);
    EXPECT_EQ(request.results, nullptr);
    EXPECT_EQ(request.result, kSOk);
    EXPECT_EQ(request.comInitialisedBefore, 0);
    EXPECT_EQ(ComThreadApartment(), ComApartment::kMultiThreaded);
    // A second call on the record finds COM up and initialises nothing.
    ASSERT_EQ(CheckAccessCode(request), 1);
    EXPECT_EQ(ComInitialisationCount(), 1);
    EXPECT_EQ(ReleaseRequest(&request, true, false), 1);
    EXPECT_EQ(ComInitialisationCount(), 1) << "without the second flag COM stays";
    EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
    EXPECT_EQ(ComInitialisationCount(), 0);
    EXPECT_EQ(request.state & kStateComInitialised, 0u);
  }).join();
}

TEST(AccessCode, AThreadWithComBeforeKeepsIt) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(ComApartment::kApartmentThreaded), kSOk);
    WMI_Interface request{};
    request.accessText = kAccessText;
    request.apartmentThreaded = 1;
    ASSERT_EQ(CheckAccessCode(request), 1);
    EXPECT_EQ(request.result, kSFalse);
    EXPECT_EQ(request.comInitialisedBefore, 1);
    ReleaseRequest(&request, true, true);
    EXPECT_NE(request.state & kStateComInitialised, 0u) << "never uninitialised by the record";
    EXPECT_EQ(ComThreadApartment(), ComApartment::kApartmentThreaded);
  }).join();
}

TEST(AccessCode, TheOtherApartmentModelFailsWithItsErrorText) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(ComApartment::kMultiThreaded), kSOk);
    WMI_Interface request{};
    request.accessText = kAccessText;
    request.apartmentThreaded = 1;
    request.logging = 1;
    EXPECT_EQ(CheckAccessCode(request), -1);
    EXPECT_EQ(request.result, kRpcEChangedMode);
    EXPECT_EQ(request.state & kStateComInitialised, 0u);
    EXPECT_EQ(LogText(request), "Cannot change thread mode after it is set.: -2147417850\r\n");
    EXPECT_EQ(ComInitialisationCount(), 1);
    ReleaseRequest(&request, true, true);
    CoUninitialize();
  }).join();
}

TEST(ReleaseRequest, AZeroFilledRecordStaysAsItIs) {
  WMI_Interface request{};
  WMI_Interface before{};
  EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
  EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0);
  EXPECT_EQ(ReleaseRequest(nullptr, true, true), 1);
}

TEST(ReleaseRequest, HandedOverBuffersGoOnlyWithTheirBits) {
  const auto makeValues = [](int count) {
    auto* values = static_cast<Variant*>(std::calloc(static_cast<size_t>(count), sizeof(Variant)));
    for (int i = 0; i < count; ++i) MakeVariantText(values[i], u"value");
    return values;
  };
  WMI_Interface request{};
  request.queryOrPath = AllocWideText(u"SELECT * FROM Win32_Service");
  request.values = makeValues(4);
  request.valueCount = 4;
  request.secondValues = makeValues(2);
  request.secondCount = 2;
  request.outParameters = AllocWideText(u"instance of __PARAMETERS\n{\n\tReturnValue = 0;\n};");
  request.ownership = kOwnsQueryText | kOwnsValues | kOwnsSecondValues | kLibraryOutParameters;
  EXPECT_EQ(ReleaseRequest(&request, false, false), 1);
  EXPECT_EQ(request.queryOrPath, nullptr);
  EXPECT_EQ(request.values, nullptr);
  EXPECT_EQ(request.valueCount, 0);
  EXPECT_EQ(request.secondValues, nullptr);
  EXPECT_EQ(request.secondCount, 0);
  EXPECT_EQ(request.outParameters, nullptr);
  EXPECT_EQ(request.ownership, 0u);

  // Without the bits the caller's buffers are only lent: they stay.
  const char16_t* query = u"Win32_Process";
  Variant lent[4] = {};
  request.queryOrPath = query;
  request.values = lent;
  request.valueCount = 4;
  EXPECT_EQ(ReleaseRequest(&request, true, true), 1);
  EXPECT_EQ(request.queryOrPath, query);
  EXPECT_EQ(request.values, lent);
  EXPECT_EQ(request.valueCount, 4);
}

}  // namespace
}  // namespace qv

#include "common/base/format_tools.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <limits>

#include "common/base/time_tag.h"

namespace qv {
namespace {

using namespace FormatTools;

class FormatToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentLocaleSeparators();
    SetLocaleSeparators({",", "."});
  }
  void TearDown() override { SetLocaleSeparators(saved_); }

 private:
  LocaleSeparators saved_;
};

TEST_F(FormatToolsTest, ReleaseStatus) {
  EXPECT_EQ(ReleaseStatusText(0, 0), "Final");
  EXPECT_EQ(ReleaseStatusText(0, -3), "Final");
  EXPECT_EQ(ReleaseStatusText(0, 2), "SR 2");
  EXPECT_EQ(ReleaseStatusText(1, 0), "Release Candidate 1");
  EXPECT_EQ(ReleaseStatusText(2, 1), "Beta 2");
  EXPECT_EQ(ReleaseStatusText(3, 4), "Alpha 5");
  EXPECT_EQ(ReleaseStatusText(4, 9), "Preview Release");
  EXPECT_EQ(ReleaseStatusText(5, 9), "Test Build");
  EXPECT_EQ(ReleaseStatusText(9, 0), "Unknown status");
  EXPECT_EQ(ReleaseStatusText(-1, 0), "Unknown status");
  EXPECT_EQ(ReleaseStatusText(1, std::numeric_limits<int>::max()), "Release Candidate 2147483648");
}

TEST_F(FormatToolsTest, Percentages) {
  double out = -7;
  EXPECT_EQ(PercentText(1, 3, 1, &out), "33.3 %");
  EXPECT_DOUBLE_EQ(out, 100.0 / 3.0);
  out = -7;
  EXPECT_EQ(PercentText(1, 0, 1, &out), "<n/a>");
  EXPECT_EQ(out, -7);
  EXPECT_EQ(PercentText(1, 8, 0), "12 %");  // an exact half rounds to even, as printf does
  EXPECT_EQ(Percent(5, 0), 0.0);
  EXPECT_EQ(Percent(1, 4), 25.0);
  // A result that overflows follows the math policy: 0.
  EXPECT_EQ(Percent(1e308, 1e-308), 0.0);
  EXPECT_EQ(DecimalText(2.5, 2, " GB"), "2.50 GB");
  EXPECT_EQ(DecimalText(2.5, -1, "x"), "2x");
}

TEST_F(FormatToolsTest, FileSizesShowBytesWholeAndLargerUnitsWithADecimal) {
  EXPECT_EQ(FileSizeText(0), "0 Bytes");
  EXPECT_EQ(FileSizeText(429), "429 Bytes");
  EXPECT_EQ(FileSizeText(10240), "10240 Bytes");
  EXPECT_EQ(FileSizeText(10241), "10.0 KB");
  EXPECT_EQ(FileSizeText(13107200), "12.5 MB");
}

TEST_F(FormatToolsTest, ByteSizes) {
  EXPECT_EQ(ByteSizeText(4, 0, 10240), "10240 Bytes");
  EXPECT_EQ(ByteSizeText(4, 0, 10241), "10 KB");
  EXPECT_EQ(ByteSizeText(4, 2, -2048), "-2048.00 Bytes");
  EXPECT_EQ(ByteSizeText(4, 1, -20480), "-20.0 KB");
  EXPECT_EQ(ByteSizeText(2, 1, 512), "512.0 MB");
  EXPECT_EQ(ByteSizeText(2, 2, 20480), "20.00 GB");
  EXPECT_EQ(ByteSizeText(4, 0, 1e15 - 1), "909 TB");
  EXPECT_EQ(ByteSizeText(0, 0, 999999), "999999 TB");
  EXPECT_EQ(ByteSizeText(5, 0, 1), "<n/a>");
  EXPECT_EQ(ByteSizeText(-1, 0, 1), "<n/a>");
  EXPECT_EQ(ByteSizeText(4, 0, 1e15), "<n/a>");
  EXPECT_EQ(ByteSizeText(4, 0, -1e15), "<n/a>");
  EXPECT_EQ(ByteSizeText(4, 0, std::numeric_limits<double>::quiet_NaN()), "<n/a>");
}

TEST_F(FormatToolsTest, FrequenciesAndBitRates) {
  EXPECT_EQ(FrequencyText(2, 0, 3000), "3000 MHz");
  EXPECT_EQ(FrequencyText(2, 2, 20480), "20.00 GHz");
  EXPECT_EQ(FrequencyText(4, 0, -20480), "-20 KHz");
  EXPECT_EQ(BitRateText(3, 0, 100000), "100 MBit");
  EXPECT_EQ(BitRateText(3, 0, 10000), "10000 KBit");
  EXPECT_EQ(BitRateText(4, 1, 10001), "10.0 KBit");
  // The largest unit is never passed.
  const std::string huge = FrequencyText(2, 0, 1e20);
  EXPECT_EQ(huge.substr(huge.size() - 4), " THz") << huge;
  EXPECT_EQ(BitRateText(0, 0, 20000), "20000 TBit");
  EXPECT_EQ(BitRateText(3, 0, 1e30).substr(0, 1), "1");
  EXPECT_EQ(FrequencyText(7, 0, 1), "<n/a>");
  EXPECT_EQ(BitRateText(-1, 0, 1), "<n/a>");
}

TEST_F(FormatToolsTest, ElapsedTimes) {
  struct Case {
    int decimals;
    int64_t ns;
    const char* text;
  } cases[] = {
      {0, 1500, "1500ns"},
      {0, 2000, "2000ns"},  // must exceed twice the step
      {0, 2001, "2us"},
      {0, 1500000, "1500us"},
      {0, 2500000, "2ms"},
      {0, 90000000000, "90s"},
      {0, 121000000000, "2m"},
      {0, 120000000000, "120s"},
      {2, 0, "0.00ns"},
      {0, -5000, "-5us"},
      {0, 500LL * 3600 * 1000000000, "500h"},
      {1, 7200LL * 1000000000, "120.0m"},
      {1, 7260LL * 1000000000, "2.0h"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElapsedTimeText(c.decimals, c.ns), c.text) << c.ns;
  const std::string most = ElapsedTimeText(0, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(most.substr(0, 1), "-");
  EXPECT_EQ(most.back(), 'h');
}

TEST_F(FormatToolsTest, Durations) {
  EXPECT_EQ(DurationText(0), " 0s. ");
  EXPECT_EQ(DurationText(-60), "-1m. ");
  EXPECT_EQ(DurationText(93784), "1d. 2h. 3m. 4s. ");
  EXPECT_EQ(DurationText(3600), "1h. ");
  EXPECT_EQ(DurationText(86400 + 5), "1d. 5s. ");
  EXPECT_EQ(DurationText(std::numeric_limits<int>::min()), "-24855d. 3h. 14m. 8s. ");
}

TEST_F(FormatToolsTest, GroupedNumbers) {
  EXPECT_EQ(GroupedNumberText(1234567.5), "1,234,567.50");
  EXPECT_EQ(GroupedNumberText(999), "999.00");
  EXPECT_EQ(GroupedNumberText(0.25), "0.25");
  EXPECT_EQ(GroupedNumberText(1234.05), "1,234.05");
  EXPECT_EQ(GroupedNumberText(123456), "123,456.00");
  EXPECT_EQ(GroupedNumberText(1000), "1,000.00");
  EXPECT_EQ(GroupedNumberText(999.999), "1,000.00");  // the carry reaches the whole part
  EXPECT_EQ(GroupedNumberText(0), "0.00");
  EXPECT_EQ(GroupedNumberText(0, "&nbsp;"), "&nbsp;");
  EXPECT_EQ(GroupedNumberText(5, "&nbsp;"), "5.00");
  EXPECT_EQ(GroupedNumberText(-1234.5), "-1,234.50");

  SetLocaleSeparators({".", ","});
  EXPECT_EQ(GroupedNumberText(1234567.5), "1.234.567,50");
  EXPECT_EQ(GroupedNumberText(0), "0,00");
  SetLocaleSeparators({"\u202f", ","});
  EXPECT_EQ(GroupedNumberText(1234567.5), "1\u202f234\u202f567,50");
}

TEST_F(FormatToolsTest, LocaleSeparatorsOfTheCLocaleAreTheDefaults) {
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "C", 1);
  const auto separators = InitLocaleSeparators();
  EXPECT_EQ(separators.thousands, ",");
  EXPECT_EQ(separators.decimal, ".");
  EXPECT_EQ(CurrentLocaleSeparators().thousands, ",");
  if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}

TEST_F(FormatToolsTest, LocaleSeparatorsOfAGermanLocale) {
  locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  freelocale(german);
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const auto separators = InitLocaleSeparators();
  EXPECT_EQ(separators.thousands, ".");
  EXPECT_EQ(separators.decimal, ",");
  // Only the grouped text uses them.
  EXPECT_EQ(DecimalText(1234.5, 1, ""), "1234.5");
  if (old) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
}

TEST_F(FormatToolsTest, ByteSizeKeys) {
  EXPECT_EQ(ParseByteSize("10 KB"), 10240);
  EXPECT_EQ(ParseByteSize("2048.00 Bytes"), 2048);
  EXPECT_EQ(ParseByteSize("-2048.00 Bytes"), -2048);
  EXPECT_EQ(ParseByteSize("3 GiB"), 3LL << 30);
  EXPECT_EQ(ParseByteSize("1.9 TB"), 1LL << 40);
  EXPECT_EQ(ParseByteSize("20 mb"), 20LL << 20);
  EXPECT_EQ(ParseByteSize("n/a"), 0);
  EXPECT_EQ(ParseByteSize(""), 0);
  EXPECT_EQ(ParseByteSize("99999999999999999999 TB"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ParseByteSize("9000000 TB"), std::numeric_limits<int64_t>::max());
  EXPECT_LT(ParseByteSize("10240 Bytes"), ParseByteSize("11 KB"));
}

TEST_F(FormatToolsTest, FrequencyKeys) {
  EXPECT_EQ(ParseFrequency("3000"), 2);
  EXPECT_EQ(ParseFrequency("-1"), -1);  // rounds toward minus infinity
  EXPECT_EQ(ParseFrequency("5 KHz"), 5);
  EXPECT_EQ(ParseFrequency("3000 MHz"), 3000000);
  EXPECT_EQ(ParseFrequency("20.00 GHz"), 20000000);
  EXPECT_EQ(ParseFrequency("7 THz"), 7000000000);
  EXPECT_EQ(ParseFrequency("7 Hertz"), 7000000000);
  EXPECT_LT(ParseFrequency("3000 MHz"), ParseFrequency("20.00 GHz"));
}

TEST_F(FormatToolsTest, DurationKeysSortInTheOrderOfTheTexts) {
  EXPECT_EQ(ParseDuration("1500ns"), 1500);
  EXPECT_EQ(ParseDuration("900us"), 9000000);
  EXPECT_EQ(ParseDuration("15ms"), 150000000);
  EXPECT_EQ(ParseDuration("2s"), 20000000000);
  EXPECT_EQ(ParseDuration("3m"), 1800000000000);
  EXPECT_EQ(ParseDuration("2h"), 72000000000000);
  EXPECT_EQ(ParseDuration("42"), 42);
  EXPECT_LT(ParseDuration("900us"), ParseDuration("15ms"));
  EXPECT_LT(ParseDuration("15ms"), ParseDuration("2s"));
  EXPECT_LT(ParseDuration("2000ns"), ParseDuration("2us"));
  EXPECT_LT(ParseDuration("120s"), ParseDuration("2m") + 1);
  // A 32-bit count of hours does not overflow the key.
  EXPECT_EQ(ParseDuration("99999999999h"), std::numeric_limits<int64_t>::max());
}

TEST_F(FormatToolsTest, MinuteAndSecondDifferences) {
  EXPECT_EQ(MinutesBetween(DateTime(1.5), DateTime(1.0)), 720);
  EXPECT_EQ(MinutesBetween(DateTime(1.0), DateTime(1.5)), -720);
  EXPECT_EQ(SecondsBetween(DateTime(2.0), DateTime(1.0)), 86400);
  const DateTime a = DateTime::FromCivil({2024, 3, 5, 13, 7, 59, 0}).value();
  const DateTime b = DateTime::FromCivil({2024, 3, 5, 13, 6, 1, 0}).value();
  EXPECT_EQ(MinutesBetween(a, b), 1);
  EXPECT_EQ(SecondsBetween(a, b), 118);
  EXPECT_EQ(MinutesBetween(DateTime(std::numeric_limits<double>::quiet_NaN()), DateTime(0)), 0);
}

TEST_F(FormatToolsTest, TimeTagsFromDatesAndNumbers) {
  const DateTime t = DateTime::FromCivil({2024, 3, 5, 13, 7, 59, 0}).value();
  EXPECT_EQ(ToTimeTag(t), 0x0B12C313u);
  EXPECT_EQ(TimeTagFromYmd(20240305), 0x0B12C000u);
  EXPECT_EQ(TimeTag::FromRaw(TimeTagFromYmd(19000101)).DateText(), "1900-01-01");
  for (const uint32_t bad : {20240230u, 20241301u, 20240300u, 2024035u, 0u, 202403051u, 99999999u}) {
    EXPECT_THROW(TimeTagFromYmd(bad), DateConversionError) << bad;
    EXPECT_THROW(TimeTagFromYmd(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace qv

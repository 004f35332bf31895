#include "common/base/mac_address.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace SystemTools;

TEST(MacAddress, Texts) {
  EXPECT_EQ(MacText(0), "<n/a>");
  EXPECT_EQ(MacText(0, "none"), "none");
  EXPECT_EQ(MacText(0, ""), "");
  EXPECT_EQ(MacText(0xFFFFE), "<Error>");
  EXPECT_EQ(MacText(1, "none"), "<Error>");
  EXPECT_EQ(MacText(-5), "<Error>");
  EXPECT_EQ(MacText(0xFFFFF), "00-00-00-0F-FF-FF");
  EXPECT_EQ(MacText(0x000C29123456), "00-0C-29-12-34-56");
  EXPECT_EQ(MacText(0x001C420ABB01), "00-1C-42-0A-BB-01");
  EXPECT_EQ(MacText(0xFFFFFFFFFFFF), "FF-FF-FF-FF-FF-FF");
  EXPECT_EQ(MacText(0x7F00000C29123456), "00-0C-29-12-34-56");  // only the low 48 bits
}

TEST(MacAddress, Parsing) {
  MacMask mask = 123;
  EXPECT_EQ(ParseMac("00:0c:29:12:34:5*", &mask), 0x000C29123450);
  EXPECT_EQ(mask, 0xFFFFFFFFFFF0u);
  EXPECT_EQ(ParseMac("00-0C-29-12-34-56", &mask), 0x000C29123456);
  EXPECT_EQ(mask, 0xFFFFFFFFFFFFu);
  EXPECT_EQ(ParseMac("000c.2912.3456"), 0x000C29123456);
  EXPECT_EQ(ParseMac(" #00 0C 29 12 34 56 "), 0x000C29123456);
  EXPECT_EQ(ParseMac("?" "?-0C-29-*2-34-56", &mask), 0x000C29023456);
  EXPECT_EQ(mask, 0x00FFFF0FFFFFu);
  EXPECT_EQ(ParseMac("FF-FF-FF-FF-FF-FF"), 0xFFFFFFFFFFFF);
  mask = 7;
  EXPECT_EQ(ParseMac("00-0C-29-12-34", &mask), kMacWrongLength);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(ParseMac("00-0C-29-12-34-56-78"), kMacWrongLength);
  EXPECT_EQ(ParseMac(""), kMacWrongLength);
  mask = 7;
  EXPECT_EQ(ParseMac("00-0C-29-12-34-5G", &mask), kMacWrongCharacter);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(ParseMac("000C_29_1234"), kMacWrongCharacter);  // 12 characters, "_" is not a digit
  EXPECT_EQ(ParseMac("0x0C29123456"), kMacWrongCharacter);
}

TEST(MacAddress, RoundTrip) {
  for (const int64_t mac : {0x000C29123456LL, 0x0800270A0B0CLL, 0xFEDCBA987654LL, 0x00000FFFFFLL}) {
    EXPECT_EQ(ParseMac(MacText(mac)), mac);
  }
}

TEST(MacAddress, VirtualMachineVendors) {
  struct Case {
    int64_t mac;
    const char* vendor;
  } cases[] = {
      {0x005056000001, "VMware"},    {0x000C29123456, "VMware"}, {0x005068FFFFFF, "VMware"},
      {0x000569000000, "VMware"},    {0x0003FF112233, "Microsoft"}, {0x00155D010203, "Hyper-V"},
      {0x001C420ABB01, "Parallells"}, {0x000F4B000000, "Virtual Iron"}, {0x00163E000000, "Xen"},
      {0x080027000000, "Sun"},       {0x001122334455, ""},       {0, ""},
      {0x0C2912345600, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualMachineVendor(c.mac), c.vendor) << std::hex << c.mac;
    EXPECT_EQ(IsVirtualMachineMac(c.mac), *c.vendor != '\0') << std::hex << c.mac;
  }
}

}  // namespace
}  // namespace qv

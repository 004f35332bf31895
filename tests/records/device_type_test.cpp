#include "common/records/device_type.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DeviceType, NamesAndImageBases) {
  struct Case {
    int code;
    const char* name;
    int base;
  } cases[] = {
      {0, "User", 115},          {1, "Computer", 59},          {2, "Laptop", 67},
      {3, "Server", 75},         {4, "Virtual server", 119},   {5, "Database server", 83},
      {6, "Mail server", 99},    {7, "LDAP server", 95},       {8, "File server", 87},
      {9, "Terminal server", 123}, {10, "Network device", 79}, {11, "Printer", 71},
      {12, "Router", 103},       {13, "Switch", 107},          {14, "Firewall", 63},
      {15, "Hub", 91},           {16, "", 79},                 {19, "", 79},
      {20, "Web server", 130},   {21, "", 79},                 {28, "", 79},
      {99, "Special purpose", 79}, {100, "Volatile device", 79}, {125, "Domain", 79},
      {126, "Device list", 79},  {127, "Renegade", 79},        {128, "", 79},
      {255, "", 79},             {-1, "", 79},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceTypeName(c.code), c.name) << c.code;
    EXPECT_EQ(DeviceTypeImageIndex(c.code, false, false, false, false), c.base) << c.code;
  }
}

TEST(DeviceType, StateOffsetsInOrderOfPrecedence) {
  EXPECT_EQ(DeviceTypeImageIndex(kDeviceComputer, false, false, false, false), 59);
  EXPECT_EQ(DeviceTypeImageIndex(kDeviceComputer, false, false, false, true), 60);
  EXPECT_EQ(DeviceTypeImageIndex(kDeviceComputer, false, true, false, true), 61);
  EXPECT_EQ(DeviceTypeImageIndex(kDeviceComputer, true, true, false, true), 62);
  EXPECT_EQ(DeviceTypeImageIndex(kDeviceLaptop, true, true, false, false), 70);
  // Domain membership of a user changes nothing.
  EXPECT_EQ(DeviceTypeImageIndex(kDeviceUser, false, true, true, false),
            DeviceTypeImageIndex(kDeviceUser, false, true, false, false));
}

TEST(DeviceType, ServerAndWindowsKinds) {
  for (int code = -1; code <= 256; ++code) {
    const bool server = (code >= 3 && code <= 9) || (code >= 20 && code <= 28);
    EXPECT_EQ(IsServerKind(code), server) << code;
    EXPECT_EQ(IsWindowsMachineKind(code), server || code == 1 || code == 2) << code;
  }
  EXPECT_EQ(DeviceTypeName(21), "");
  EXPECT_TRUE(IsServerKind(21));
}

}  // namespace
}  // namespace qv

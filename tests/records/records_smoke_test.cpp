#include <gtest/gtest.h>

TEST(Records, LibraryLinks) { SUCCEED(); }

// One real slapd (tests/support/slapd_server.h) shared by the tests of one
// program: started before its first test, stopped after its last.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/slapd_server.h"

namespace qv::test {

class SlapdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (server_ != nullptr) return;
    server_ = SlapdServer::StartShared(SlapdServer::Options(), &startError_);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_, nullptr) << startError_; }

  static SlapdServer& Server() { return *server_; }

  static inline SlapdServer* server_ = nullptr;
  static inline std::string startError_;
};

}  // namespace qv::test

// A model (EngineData) for the batch engine's tests, built in its own source
// file: the model's headers and the interface library's boundary records
// share audit names, so a test that sees the engine does not see the model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qv {
class EngineData;
}

namespace qv::test {

class BatchTestModel {
 public:
  BatchTestModel();
  ~BatchTestModel();
  BatchTestModel(const BatchTestModel&) = delete;
  BatchTestModel& operator=(const BatchTestModel&) = delete;

  EngineData* Get() { return model_.get(); }
  void SetProbeTimeout(uint32_t milliseconds);
  void SetPreferIPv6(bool prefer);
  // A login with the id, user, password, flag word (kLoginNotFor... bits)
  // and description, and a device of the name that uses it.
  void AddDeviceWithLogin(const std::string& name, uint32_t nodeId, int32_t loginId, const std::string& user,
                          const std::string& password, uint32_t loginFlags, const std::string& description = "");

 private:
  std::unique_ptr<EngineData> model_;
};

// The kLoginNotFor... bits of the login record.
uint32_t LoginNotForWmi();
uint32_t LoginNotForSnmp();
uint32_t LoginNotForSmtp();

}  // namespace qv::test

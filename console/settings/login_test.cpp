#include "console/settings/login_test.h"

#include <chrono>

#include "common/base/fixed_text.h"
#include "common/base/system_texts.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/host_text.h"
#include "console/settings/login_editor.h"

namespace qv {

LoginTest::LoginTest(ClientSetupData& settings, Clock& clock, BatchWorkerOptions options)
    : settings_(settings), clock_(clock), options_(std::move(options)) {}

LoginTest::~LoginTest() { Abandon(); }

void LoginTest::Prepare(const std::string& deviceText, std::int32_t loginId) {
  device_ = deviceText;
  loginId_ = loginId;
  generation_ = settings_.Mount().MountGeneration();
  setup_.clear();
  status_.clear();
  setup_.push_back("Device: '" + (deviceText == "." ? std::string("Localhost") : deviceText) + "'");
  if (loginId == -1) {
    setup_.push_back("Anonymous login");
    return;
  }
  // A disabled login, or one not meant for these uses, can still be tested.
  std::u16string user;
  if (EngineData* model = settings_.Model()) {
    model->loginCheckBypass = 1;
    model->ResolveSecurityObject(loginId, kLoginKindNoEngineDefault, false, false, false, nullptr, &user, nullptr);
  }
  setup_.push_back("Username: '" + std::string(TextTools::Trim(Utf16ToUtf8(user))) + "'");
}

void LoginTest::Start(bool wmi, bool snmp) {
  if (Running()) return;
  status_.clear();
  if (wmi) pending_.push_back(kWmi);
  if (snmp) pending_.push_back(kSnmp);
  while (!pending_.empty()) {
    const int kind = pending_.front();
    pending_.pop_front();
    if (StartJob(kind)) break;
  }
}

bool LoginTest::StartJob(int kind) {
  if (!IsHostTarget(device_)) {
    Finish(kind, kInternalError, kLoginTestNotAHostText);
    return false;
  }
  EngineData* model = settings_.Model();
  if (model == nullptr || settings_.Mount().MountGeneration() != generation_) {
    Finish(kind, kRemounted, kLoginTestRemountedText);
    return false;
  }
  auto job = std::make_unique<BatchThread>(options_);
  BatchThread::Settings& setup = job->Setup();
  setup.mode = kind;
  setup.host = device_;
  std::u16string user;
  std::u16string password;
  if (const SecurityObject* login = loginId_ > 0 ? model->FindSecurityObject(loginId_) : nullptr) {
    user = login->UserName();
    password = login->GetPassword();
  }
  // SNMP takes the user name as its community when it is longer than one
  // character; the job uses "public" for an empty one.
  if (kind == kSnmp && user.size() <= 1) user.clear();
  job->SetCredentials(user, password);
  WipeText(password);
  job->Start();
  job_ = std::move(job);
  jobKind_ = kind;
  started_ = clock_.Steady();
  return true;
}

bool LoginTest::Poll() {
  if (job_ != nullptr) {
    if (job_->Busy()) {
      if (clock_.Steady() - started_ < std::chrono::seconds(kTimeoutSeconds)) return true;
      job_->Abandon();
      job_.reset();
      Finish(jobKind_, -1, kLoginTestTimeoutText);
    } else {
      job_->Join();
      const int result = job_->Result();
      const std::string text = job_->Message();
      job_.reset();
      Finish(jobKind_, result, text);
    }
  }
  while (job_ == nullptr && !pending_.empty()) {
    const int kind = pending_.front();
    pending_.pop_front();
    StartJob(kind);
  }
  return Running();
}

void LoginTest::Abandon() {
  pending_.clear();
  if (job_ == nullptr) return;
  job_->Abandon();
  job_.reset();
}

void LoginTest::Finish(int kind, int result, const std::string& text) {
  lastResult_ = result;
  lastText_ = text;
  const bool wmi = kind == kWmi;
  if (result < 0) {
    status_.push_back(wmi ? "WMI error!" : "SNMP error!");
    if (result == kInternalError) {
      status_.push_back("Internal error: " + text);
    } else if (result == kRemounted) {
      status_.push_back(text);
    } else if (wmi && result == -1) {
      status_.push_back(text);
    } else if (wmi) {
      status_.push_back("WMI test: Error: " + SystemTools::HResultText(static_cast<std::uint32_t>(result)));
    } else if (result == -3) {
      status_.push_back(text);
    }
  } else {
    status_.push_back(wmi ? "WMI success!" : "SNMP success!");
  }
  status_.push_back(wmi ? "------------" : "-------------");
}

}  // namespace qv

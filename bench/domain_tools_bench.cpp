// The domains window's fills over a large model: 1,000 domains, 50,000
// devices and 100,000 users held by a console's settings object.
//
// Figures, each the best of the rounds:
//  - tree_ms: FillDomainTree (every domain with its online members counted
//    in one walk over the nodes, the rows built), against tree_plain_ms: a
//    plain pass in the same run that walks the same nodes counting online
//    members per domain in an array and builds each domain's caption as a
//    string; ratio_tree = tree / plain (goal within 3);
//  - members_ms: FillMembers and the member tree of the largest domain,
//    against members_plain_ms: a plain walk over the nodes picking the
//    domain's members and building their display names; ratio_members
//    (goal within 3).
//
// Run: build/bench/domain_tools_bench [rounds]  (default 3). Smaller
// models: QV_BENCH_DEVICES, QV_BENCH_USERS, QV_BENCH_DOMAINS.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/domains/domain_information.h"
#include "console/domains/domain_tree.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/row_tree.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

int EnvOr(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

void FillModel(qv::EngineData& model, int domains, int devices, int users) {
  for (int d = 1; d <= domains; ++d) {
    auto domain = std::make_unique<qv::DomainWorkGroup>("domain" + std::to_string(d), static_cast<int16_t>(d), nullptr);
    if (d % 3 == 0) domain->flags |= qv::kDwgUserDefined;
    model.AppendDomain(std::move(domain));
  }
  const auto add = [&](int i, uint8_t type, const std::string& name) {
    auto node = std::make_unique<qv::DynamicData>(type);
    node->recordId = static_cast<uint32_t>(i + 1);
    node->SetName(name);
    // Domain 1 holds a tenth of everything; the rest spread.
    node->basic.domainId = static_cast<uint16_t>(i % 10 == 0 ? 1 : 1 + i % domains);
    node->basic.pingResult = i % 4 == 0 ? 0x8001 : 1;
    model.AppendNode(std::move(node));
  };
  for (int i = 0; i < devices; ++i) add(i, static_cast<uint8_t>(1 + i % 12), "pc" + std::to_string(i));
  for (int i = 0; i < users; ++i) add(devices + i, 0, "user" + std::to_string(i));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int domains = EnvOr("QV_BENCH_DOMAINS", 1000);
  const int devices = EnvOr("QV_BENCH_DEVICES", 50000);
  const int users = EnvOr("QV_BENCH_USERS", 100000);
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  qv::EngineData& model = settings.ModelRef();
  FillModel(model, domains, devices, users);

  double tree = 1e300, treePlain = 1e300, members = 1e300, membersPlain = 1e300;
  std::size_t rows = 0, memberRows = 0, sink = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::RowTree rowTree;
    auto start = Clock::now();
    qv::FillDomainTree(rowTree, model, 0xFFFFFFFFu, 0);
    tree = std::min(tree, Ms(start));
    rows = rowTree.Size();

    start = Clock::now();
    std::vector<int> online(65536, 0);
    for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
      if ((n->basic.pingResult & 0x8000) == 0) ++online[n->basic.domainId];
    }
    for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
      if ((n->basic.pingResult & 0x8000) == 0) ++online[n->basic.domainId];
    }
    std::vector<std::string> captions;
    for (const qv::DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
      captions.push_back(d->FullName() + (online[static_cast<uint16_t>(d->id)] > 0 ? "+" : "-"));
    }
    treePlain = std::min(treePlain, Ms(start));
    sink += captions.size();

    qv::DomainInformation info(settings);
    info.Select(1);
    qv::RowTree memberTree;
    start = Clock::now();
    info.FillMembers();
    info.FillMemberTree(memberTree, qv::MemberFilter::kAll);
    members = std::min(members, Ms(start));
    memberRows = memberTree.Size();

    start = Clock::now();
    std::vector<std::string> names;
    for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
      if (n->basic.domainId == 1 && n->basic.deviceType <= 28) names.push_back(qv::Utf16ToUtf8(n->DisplayName(1)));
    }
    for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
      if (n->basic.domainId == 1) names.push_back(qv::Utf16ToUtf8(n->DisplayName(1)));
    }
    membersPlain = std::min(membersPlain, Ms(start));
    sink += names.size();
  }
  std::printf("domains=%d devices=%d users=%d rounds=%d\n", domains, devices, users, rounds);
  std::printf("tree_ms=%.2f tree_plain_ms=%.2f ratio_tree=%.2f rows=%zu\n", tree, treePlain, tree / treePlain, rows);
  std::printf("members_ms=%.2f members_plain_ms=%.2f ratio_members=%.2f rows=%zu\n", members, membersPlain,
              members / membersPlain, memberRows);
  std::printf("sink=%zu\n", sink);
  settings.Shutdown(true);
  return 0;
}

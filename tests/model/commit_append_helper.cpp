// Appends numbered records to a commit file the way a console does, for the
// commit writer's multi-process test: commit_append_helper PATH SENDER COUNT.
// Each record is "DD_Values2" with a 36-byte payload: the running number, the
// number's complement and a fill derived from both, so that a reader can tell
// a whole record from a torn one. Exits 0 when every append succeeded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: commit_append_helper PATH SENDER COUNT\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string sender = argv[2];
  const long count = std::strtol(argv[3], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    std::uint8_t payload[qv::kNodeValues2PayloadSize];
    const auto number = static_cast<std::uint32_t>(i);
    const std::uint32_t complement = ~number;
    std::memcpy(payload, &number, 4);
    std::memcpy(payload + 4, &complement, 4);
    for (std::size_t b = 8; b < sizeof(payload); ++b) payload[b] = static_cast<std::uint8_t>(number + b);
    const auto record = qv::BuildCommitRecord(qv::kCommitNodeValues2, sender, payload);
    const auto result = qv::AppendToCommitFile(path, record);
    if (result.code != qv::kCommitAppended) {
      std::fprintf(stderr, "record %ld: %d %s\n", i, result.code, result.message.c_str());
      return 1;
    }
  }
  return 0;
}

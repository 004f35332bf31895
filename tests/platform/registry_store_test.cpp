#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "platform/atomic_file.h"
#include "platform/forwarding_file_system.h"
#include "platform/registry.h"
#include "platform/registry_machines.h"
#include "platform/registry_values.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/name_exchange.h"
#include "tests/support/named_pipe.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::ReadFile;
using test::WriteFile;

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// ---------------------------------------------------------------------------
// The values file

TEST(RegistryValuesFile, EveryTypeRoundTripsExactly) {
  RegistryValues values;
  values.Set("Empty", RegistryValue::String(""));
  values.Set("Blanks", RegistryValue::String("  a b  "));
  values.Set("Specials", RegistryValue::String("100% = \"x\"\r\n\ttab\x7f"));
  values.Set("Template", RegistryValue::String("Devices\\[%D]\\"));
  values.Set("Utf8", RegistryValue::String("M\xC3\xBCller \xE2\x82\xAC"));
  values.Set("Name with = and %", RegistryValue::String("v"));
  values.Set("IntMin", RegistryValue::Int32(std::numeric_limits<int32_t>::min()));
  values.Set("IntMax", RegistryValue::Int32(std::numeric_limits<int32_t>::max()));
  values.Set("QMin", RegistryValue::Int64(std::numeric_limits<int64_t>::min()));
  values.Set("QMax", RegistryValue::Int64(std::numeric_limits<int64_t>::max()));
  values.Set("NoBytes", RegistryValue::Binary({}));
  values.Set("Bytes", RegistryValue::Binary({0x00, 0xFF, 0x10, 0x0A}));
  values.Set("When", RegistryValue::DateTimeDays(45356.546527777777));
  values.Set("Before", RegistryValue::DateTimeDays(-1.25));
  values.Set("Tiny", RegistryValue::DateTimeDays(1e-300));

  const std::string text = EncodeRegistryValues(values);
  RegistryValues back;
  std::string error;
  ASSERT_TRUE(DecodeRegistryValues(text, back, error)) << error << "\n" << text;
  ASSERT_EQ(back.Size(), values.Size());
  for (size_t i = 0; i < values.Size(); ++i) {
    EXPECT_EQ(back.Entries()[i].first, values.Entries()[i].first);
    EXPECT_TRUE(back.Entries()[i].second == values.Entries()[i].second) << values.Entries()[i].first;
  }
  // One value a line: no raw line break or blank-ended line leaks out.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.Size()) + 2);
}

// A locale whose numbers use a decimal comma, built for the test with
// localedef (only its LC_NUMERIC matters); empty when it cannot be built.
std::string CommaLocale(const std::filesystem::path& folder) {
  const std::filesystem::path localedef = "/usr/bin/localedef";
  if (!std::filesystem::exists(localedef)) return {};
  WriteFile(folder / "comma.src",
            "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
            "grouping 3\nEND LC_NUMERIC\n");
  test::RunCommand(localedef, {"-c", "-i", (folder / "comma.src").string(), "-f", "ANSI_X3.4-1968",
                               (folder / "qv_comma").string()});
  if (!std::filesystem::exists(folder / "qv_comma" / "LC_NUMERIC")) return {};
  return "qv_comma";
}

// Several processes share a values file: a console whose locale writes
// "45000,5" must not leave a file that an engine in the "C" locale (or the
// other way round) reads as damaged.
TEST(RegistryValuesFile, DateTimesDoNotDependOnTheLocale) {
  test::TempFolder folder;
  const std::string name = CommaLocale(folder.Path());
  if (name.empty()) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  ::setenv("LOCPATH", folder.Path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_NUMERIC, name.c_str()), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);

  RegistryValues values;
  values.Set("When", RegistryValue::DateTimeDays(45000.5));
  values.Set("Before", RegistryValue::DateTimeDays(-1.25));
  const std::string text = EncodeRegistryValues(values);
  RegistryValues back;
  std::string error;
  const bool decoded = DecodeRegistryValues(text, back, error);
  RegistryValues fromC;
  const bool decodedC =
      DecodeRegistryValues("quorvantis-registry 1\nd When=45000.5\nd Before=-1.25\nend 2\n", fromC, error);

  std::setlocale(LC_NUMERIC, "C");
  ::unsetenv("LOCPATH");
  ASSERT_STREQ(probe, "0,5") << "the test locale did not take effect";
  EXPECT_NE(text.find("d When=45000.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("d Before=-1.25\n"), std::string::npos) << text;
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(back.Find("When")->dateTime, 45000.5);
  ASSERT_TRUE(decodedC) << error;
  EXPECT_EQ(fromC.Find("When")->dateTime, 45000.5);
  EXPECT_EQ(fromC.Find("Before")->dateTime, -1.25);
}

TEST(RegistryValuesFile, NamesAreCaseInsensitiveAndKeepTheirCase) {
  RegistryValues values;
  values.Set("DatabaseName", RegistryValue::String("a"));
  values.Set("databasename", RegistryValue::String("b"));
  ASSERT_EQ(values.Size(), 1u);
  EXPECT_EQ(values.Entries()[0].first, "DatabaseName");
  ASSERT_NE(values.Find("DATABASENAME"), nullptr);
  EXPECT_EQ(values.Find("DATABASENAME")->text, "b");
  EXPECT_TRUE(values.Erase("dataBASEname"));
  EXPECT_TRUE(values.Empty());
}

TEST(RegistryValuesFile, DamageIsReportedWithItsLine) {
  const std::string header = "quorvantis-registry 1\n";
  struct Case {
    const char* what;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"empty file", "", "empty file"},
      {"foreign header", "something else\ns a=b\nend 1\n", "line 1"},
      {"newer version", "quorvantis-registry 2\nend 0\n", "line 1"},
      {"no end line", header + "s a=b\n", "line 2: no end line"},
      {"cut inside a line", header + "s a=b\ns c=d", "line 3"},
      {"end count wrong", header + "s a=b\nend 2\n", "line 3"},
      {"text after end", header + "end 0\ns a=b\n", "line 3"},
      {"unknown type", header + "x a=b\nend 1\n", "line 2: unknown value type"},
      {"no name", header + "s =b\nend 1\n", "line 2"},
      {"no equals", header + "s ab\nend 1\n", "line 2"},
      {"bad integer", header + "i a=12x\nend 1\n", "line 2: bad integer"},
      {"32-bit overflow", header + "i a=2147483648\nend 1\n", "line 2: bad integer"},
      {"64-bit overflow", header + "q a=9223372036854775808\nend 1\n", "line 2: bad integer"},
      {"odd hex", header + "b a=abc\nend 1\n", "line 2: odd number"},
      {"bad hex", header + "b a=zz\nend 1\n", "line 2: bad hex"},
      {"bad date-time", header + "d a=soon\nend 1\n", "line 2: bad date-time"},
      {"bad escape", header + "s a=50%\nend 1\n", "line 2: bad escape"},
      {"duplicate name", header + "s a=1\ns A=2\nend 2\n", "line 3: value \"A\" appears twice"},
  };
  for (const auto& c : cases) {
    RegistryValues values;
    values.Set("stale", RegistryValue::Int32(1));
    std::string error;
    EXPECT_FALSE(DecodeRegistryValues(c.text, values, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(values.Empty()) << c.what;
  }
}

TEST(RegistryValuesFile, FlippedOrCutBytesNeverCrashTheReader) {
  RegistryValues values;
  values.Set("Text", RegistryValue::String("hello world"));
  values.Set("Number", RegistryValue::Int32(-17));
  values.Set("Bytes", RegistryValue::Binary({1, 2, 3}));
  const std::string good = EncodeRegistryValues(values);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    RegistryValues out;
    std::string error;
    EXPECT_FALSE(DecodeRegistryValues(good.substr(0, cut), out, error)) << cut;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    for (const char flip : {'\0', '\n', '%', '=', 'z', '\xff'}) {
      std::string bad = good;
      bad[i] = flip;
      RegistryValues out;
      std::string error;
      DecodeRegistryValues(bad, out, error);  // any answer, but an answer
    }
  }
}

// ---------------------------------------------------------------------------
// Keys, names and files

class RegistryStoreTest : public ::testing::Test {
 protected:
  // The service key of `store`, holding "Kept" = "old".
  static bool OpenWithOneValue(const RegistryStore& store, std::optional<RegistryKey>& key) {
    return store.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true, key).Ok() &&
           key->Write("Kept", RegistryValue::String("old")).Ok();
  }
  // "Kept" becomes "new" and "Added" 7 in one update.
  static RegistryStatus UpdateKeptAndAdded(RegistryKey& key) {
    return key.Update([](RegistryValues& values) {
      values.Set("Kept", RegistryValue::String("new"));
      values.Set("Added", RegistryValue::Int32(7));
      return true;
    });
  }

  test::TempFolder folder_;
  RegistryStore store_{folder_.Path() / "registry"};

  RegistryKey Open(std::string_view key) {
    std::optional<RegistryKey> out;
    const auto status = store_.OpenKey(key, true, out);
    EXPECT_TRUE(status.Ok()) << status.message;
    return *out;
  }
};

TEST_F(RegistryStoreTest, KeyNamesAreChecked) {
  struct Case {
    std::string key;
    bool ok;
  };
  const Case cases[] = {
      {"\\Software\\KX Software\\Quorvantis Pro\\Service", true},
      {"Software\\KX Software", true},
      {"", true},
      {"\\", true},
      {"\\\\Software", false},
      {"Software\\\\KX", false},
      {"Software\\", false},
      {"Software\\..\\..\\etc", false},
      {"..", false},
      {".", false},
      {"Software\\.values", false},
      {"Software\\a/b", false},
      {"/etc/passwd", false},
      {std::string(256, 'k'), false},
      {std::string(255, 'k'), true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> parts;
    EXPECT_EQ(SplitRegistryKeyPath(c.key, parts).Ok(), c.ok) << c.key;
    std::optional<RegistryKey> key;
    const auto status = store_.OpenKey(c.key, true, key);
    EXPECT_EQ(status.Ok(), c.ok) << c.key << ": " << status.message;
    if (!c.ok) {
      EXPECT_EQ(status.error, RegistryError::kBadName) << c.key;
    }
  }
  // Nothing was created outside the store's folder.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "etc"));
  std::vector<std::string> parts;
  ASSERT_TRUE(SplitRegistryKeyPath("\\A\\B c\\D", parts).Ok());
  EXPECT_EQ(parts, (std::vector<std::string>{"A", "B c", "D"}));
}

TEST_F(RegistryStoreTest, OpeningWithoutCreateFindsOnlyExistingKeys) {
  std::optional<RegistryKey> key;
  EXPECT_EQ(store_.OpenKey("\\Software\\KX Software", false, key).error, RegistryError::kNotFound);
  EXPECT_FALSE(key.has_value());
  EXPECT_FALSE(std::filesystem::exists(store_.Root()));
  Open("\\Software\\KX Software");
  EXPECT_TRUE(store_.KeyExists("Software\\KX Software"));
  EXPECT_TRUE(store_.OpenKey("\\Software\\KX Software", false, key).Ok());
}

TEST_F(RegistryStoreTest, KeyPartsMatchWhateverCaseExists) {
  Open("\\Software\\Wow6432Node\\KX Software");
  const auto lower = Open("\\software\\wow6432node\\kx software");
  EXPECT_EQ(lower.Folder(), store_.Root() / "Software" / "Wow6432Node" / "KX Software");
  ASSERT_TRUE(lower.Write("Value", RegistryValue::Int32(5)).Ok());
  RegistryValue value;
  EXPECT_TRUE(Open("\\SOFTWARE\\WOW6432NODE\\KX SOFTWARE").Read("value", value).Ok());
  EXPECT_EQ(value.number, 5);
}

TEST_F(RegistryStoreTest, FilesAndFoldersAreGroupOnly) {
  const mode_t old = ::umask(022);
  const auto key = Open("\\Software\\KX Software\\Quorvantis Pro");
  ASSERT_TRUE(key.Write("A", RegistryValue::String("x")).Ok());
  ::umask(old);
  EXPECT_EQ(ModeOf(store_.Root()), 02770u);
  EXPECT_EQ(ModeOf(store_.Root() / "Software"), 02770u);
  EXPECT_EQ(ModeOf(key.Folder()), 02770u);
  EXPECT_EQ(ModeOf(key.Folder() / ".values"), 0660u);
  EXPECT_EQ(ModeOf(key.Folder() / ".lock"), 0660u);
}

TEST_F(RegistryStoreTest, SymbolicLinksOutOfTheRootAreRefused) {
  test::TempFolder outside;
  Open("\\Software");
  std::filesystem::create_directory_symlink(outside.Path(), store_.Root() / "Software" / "Escape");
  std::optional<RegistryKey> key;
  EXPECT_EQ(store_.OpenKey("\\Software\\Escape", true, key).error, RegistryError::kBadName);
  EXPECT_EQ(store_.OpenKey("\\Software\\Escape\\Below", true, key).error, RegistryError::kBadName);
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
}

TEST(RegistryStoreFolder, ALinkInPlaceOfTheStoreIsFollowedOnlyWhenRootOrThisAccountOwnsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  test::TempHome home;
  test::TempFolder outside;
  const auto link = home.Path() / "registry";
  std::filesystem::create_directory_symlink(outside.Path(), link);
  ASSERT_EQ(::lchown(link.c_str(), 4321, static_cast<gid_t>(-1)), 0);
  std::optional<RegistryKey> key;
  for (const bool create : {true, false}) {
    const auto status = RegistryStore::Local().OpenKey("\\Software\\KX Software", create, key);
    EXPECT_EQ(status.error, RegistryError::kIo) << create;
    EXPECT_NE(status.message.find("owned by uid 4321"), std::string::npos) << status.message;
    EXPECT_NE(status.message.find(link.string()), std::string::npos) << status.message;
  }
  EXPECT_FALSE(RegistryStore::Local().KeyExists(""));
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
  // Root's own link is the administrator's: followed.
  ASSERT_EQ(::lchown(link.c_str(), 0, static_cast<gid_t>(-1)), 0);
  ASSERT_TRUE(RegistryStore::Local().OpenKey("\\Software\\KX Software", true, key).Ok());
  ASSERT_TRUE(key->Write("A", RegistryValue::Int32(1)).Ok());
  EXPECT_TRUE(std::filesystem::exists(outside.Path() / "Software" / "KX Software" / ".values"));
}

TEST_F(RegistryStoreTest, DamagedValuesFileIsAClearErrorAndIsNeverOverwritten) {
  const auto key = Open("\\Software\\KX Software");
  ASSERT_TRUE(key.Write("A", RegistryValue::String("keep me")).Ok());
  const auto file = key.Folder() / ".values";
  std::string damaged = ReadFile(file);
  damaged.resize(damaged.size() - 4);  // the end line cut off
  WriteFile(file, damaged);

  RegistryValues values;
  const auto load = key.Load(values);
  EXPECT_EQ(load.error, RegistryError::kDamaged);
  EXPECT_NE(load.message.find(file.string()), std::string::npos) << load.message;
  EXPECT_NE(load.message.find("line 3"), std::string::npos) << load.message;

  EXPECT_EQ(key.Write("B", RegistryValue::Int32(1)).error, RegistryError::kDamaged);
  EXPECT_EQ(ReadFile(file), damaged);

  // The open-key object opens the key and answers the damage on every read.
  Registry registry(store_.Root());
  ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software", false));
  std::string text;
  EXPECT_EQ(registry.ReadString("A", text).error, RegistryError::kDamaged);
  EXPECT_FALSE(registry.ValueExists("A"));
  EXPECT_EQ(registry.WriteInteger("B", 1).error, RegistryError::kDamaged);

  // Binary garbage and a file that is not a file are damage as well.
  WriteFile(file, std::string("\0\x01\x02garbage", 10));
  EXPECT_EQ(key.Load(values).error, RegistryError::kDamaged);
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_NE(key.Load(values).error, RegistryError::kNone);
}

TEST_F(RegistryStoreTest, UpdateChangesOnlyWhatItTouchesAndClearsStaleTemporaries) {
  const auto key = Open("\\K");
  ASSERT_TRUE(key.Write("A", RegistryValue::Int32(1)).Ok());
  // Left by writers of earlier builds that died (the names these wrote).
  WriteFile(key.Folder() / ".values.tmp.dead01", "left by a writer that died");
  WriteFile(key.Folder() / ".values.tmp-4242-0-77", "left by a writer that died");
  ASSERT_TRUE(key.Write("B", RegistryValue::Int64(2)).Ok());
  EXPECT_FALSE(std::filesystem::exists(key.Folder() / ".values.tmp.dead01"));
  EXPECT_FALSE(std::filesystem::exists(key.Folder() / ".values.tmp-4242-0-77"));
  RegistryValues values;
  ASSERT_TRUE(key.Load(values).Ok());
  ASSERT_EQ(values.Size(), 2u);
  EXPECT_EQ(values.Find("a")->number, 1);
  EXPECT_EQ(values.Find("b")->type, RegistryValueType::kInt64);

  // A change that declines writes nothing.
  const auto before = ReadFile(key.Folder() / ".values");
  ASSERT_TRUE(key.Update([](RegistryValues& v) {
                   v.Clear();
                   return false;
                 }).Ok());
  EXPECT_EQ(ReadFile(key.Folder() / ".values"), before);

  EXPECT_EQ(key.DeleteValue("missing").error, RegistryError::kNotFound);
  EXPECT_TRUE(key.DeleteValue("A").Ok());
  ASSERT_TRUE(key.Load(values).Ok());
  EXPECT_EQ(values.Size(), 1u);
}

// Each write, flush and rename of an update fails in turn: the answer is a
// failure, the values file is never torn and no temporary file is left. Up to
// the rename the old set stays; when only the folder's final flush failed the
// new set is in place (and the failure is still reported).
TEST_F(RegistryStoreTest, AFailureAtAnyStepOfAnUpdateKeepsTheValuesWhole) {
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  const RegistryStore store(store_.Root(), faulty);
  std::optional<RegistryKey> key;
  ASSERT_TRUE(OpenWithOneValue(store, key));
  const auto file = key->Folder() / ".values";
  const std::string old = ReadFile(file);
  const auto update = [&] { return UpdateKeptAndAdded(*key); };
  faulty->Reset();
  ASSERT_TRUE(update().Ok());
  const std::string renewed = ReadFile(file);
  const int n = faulty->Operations();
  EXPECT_EQ(n, 4) << "a write, a flush, a rename and the folder's flush";
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(::testing::Message() << "failing operation " << k << ": " << ::testing::PrintToString(faulty->Log()));
    WriteFile(file, old);
    faulty->Reset();
    faulty->FailAt(k);
    const RegistryStatus status = update();
    EXPECT_EQ(status.error, RegistryError::kIo);
    EXPECT_FALSE(status.message.empty());
    EXPECT_EQ(ReadFile(file), k == n - 1 ? renewed : old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(key->Folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".lock", ".values"})) << "no temporary file is left";
  }
  faulty->FailAt(-1);
  RegistryValues values;
  ASSERT_TRUE(key->Load(values).Ok());
}

// A power cut at any step of an update (keeping only what was flushed, of
// the files and of the folders' names) leaves the old values or the new
// ones, whole; after an update that answered success, the new ones.
TEST_F(RegistryStoreTest, APowerCutDuringAnUpdateLeavesTheOldValuesOrTheNew) {
  using Unsynced = test::FaultyFileSystem::Unsynced;
  auto faulty = std::make_shared<test::FaultyFileSystem>();
  const RegistryStore store(store_.Root(), faulty);
  std::optional<RegistryKey> key;
  ASSERT_TRUE(OpenWithOneValue(store, key));
  const auto file = key->Folder() / ".values";
  const std::string old = ReadFile(file);
  const auto update = [&] { return UpdateKeptAndAdded(*key); };
  faulty->Reset();
  ASSERT_TRUE(update().Ok());
  const std::string renewed = ReadFile(file);
  const int n = faulty->Operations();
  for (const Unsynced unsynced : {Unsynced::kLost, Unsynced::kZeros}) {
    for (int k = -1; k < n; ++k) {
      SCOPED_TRACE(::testing::Message() << "power cut after failing operation " << k);
      WriteFile(file, old);
      faulty->TrackPowerCuts(store_.Root().string());
      faulty->Reset();
      faulty->FailAt(k);
      const bool answered = update().Ok();
      faulty->FailAt(-1);
      faulty->CutPower(unsynced);
      const std::string after = ReadFile(file);
      EXPECT_TRUE(after == old || after == renewed) << after;
      if (answered) { EXPECT_EQ(after, renewed); }
      RegistryValues values;
      EXPECT_TRUE(key->Load(values).Ok());
    }
  }
}

// A named pipe in place of a key's values file would make every reader of
// the key (the service settings, the engine status) wait for a writer that
// never comes; a link there could lead anywhere. Both are refused at once as
// damage, and a pipe in place of the lock file stops an update the same way.
TEST_F(RegistryStoreTest, ANamedPipeOrALinkInPlaceOfTheStoreFilesIsRefusedAtOnce) {
  const auto key = Open("\\Software\\KX Software\\Quorvantis Pro\\Service");
  {
    test::NamedPipe pipe(key.Folder() / ".values");
    RegistryValues values;
    const RegistryStatus load = key.Load(values);
    EXPECT_EQ(load.error, RegistryError::kDamaged);
    EXPECT_NE(load.message.find("named pipe"), std::string::npos) << load.message;
    EXPECT_NE(load.message.find(".values"), std::string::npos) << load.message;
    EXPECT_EQ(key.Write("A", RegistryValue::Int32(1)).error, RegistryError::kDamaged);
    Registry registry(store_.Root());
    ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", false));
    EXPECT_EQ(registry.ValuesStatus().error, RegistryError::kDamaged);
    EXPECT_FALSE(pipe.Released()) << "a reader waited for a writer of the pipe";
  }
  {
    test::TempFolder outside;
    WriteFile(outside.Path() / "values", "quorvantis-registry 1\ns A=x\nend 1\n");
    std::filesystem::create_symlink(outside.Path() / "values", key.Folder() / ".values");
    RegistryValues values;
    const RegistryStatus load = key.Load(values);
    EXPECT_EQ(load.error, RegistryError::kDamaged);
    EXPECT_NE(load.message.find("symbolic link"), std::string::npos) << load.message;
    EXPECT_EQ(key.Write("A", RegistryValue::Int32(1)).error, RegistryError::kDamaged);
    EXPECT_EQ(ReadFile(outside.Path() / "values"), "quorvantis-registry 1\ns A=x\nend 1\n");
    std::filesystem::remove(key.Folder() / ".values");
  }
  {
    std::filesystem::remove(key.Folder() / ".lock");
    test::NamedPipe pipe(key.Folder() / ".lock");
    const RegistryStatus write = key.Write("A", RegistryValue::Int32(1));
    EXPECT_EQ(write.error, RegistryError::kIo);
    EXPECT_NE(write.message.find("it is a named pipe, not a file"), std::string::npos) << write.message;
    EXPECT_NE(write.message.find((key.Folder() / ".lock").string()), std::string::npos) << write.message;
    EXPECT_FALSE(std::filesystem::exists(key.Folder() / ".values"));
    EXPECT_FALSE(pipe.Released());
  }
}

TEST_F(RegistryStoreTest, DeletingAKeyRemovesEverythingBelowIt) {
  Open("\\Software\\KX Software\\Quorvantis Pro\\Service").Write("X", RegistryValue::Int32(1));
  Open("\\Software\\KX Software\\Quorvantis Pro\\Commit").Write("Y", RegistryValue::Int32(1));
  EXPECT_EQ(Open("\\Software\\KX Software\\Quorvantis Pro").SubKeyNames(),
            (std::vector<std::string>{"Commit", "Service"}));
  EXPECT_TRUE(store_.DeleteKey("\\software\\kx software\\quorvantis pro").Ok());
  EXPECT_FALSE(store_.KeyExists("\\Software\\KX Software\\Quorvantis Pro"));
  EXPECT_TRUE(store_.KeyExists("\\Software\\KX Software"));
  EXPECT_TRUE(std::filesystem::is_empty(store_.Root() / "Software" / "KX Software"));
  EXPECT_EQ(store_.DeleteKey("\\Software\\KX Software\\Quorvantis Pro").error, RegistryError::kNotFound);
  EXPECT_EQ(store_.DeleteKey("\\").error, RegistryError::kBadName);
}

TEST_F(RegistryStoreTest, WritingToAKeyDeletedMeanwhileFails) {
  const auto key = Open("\\Software\\Gone");
  ASSERT_TRUE(store_.DeleteKey("\\Software\\Gone").Ok());
  EXPECT_FALSE(key.Write("A", RegistryValue::Int32(1)).Ok());
  RegistryValues values;
  EXPECT_EQ(key.Load(values).error, RegistryError::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(key.Folder()));
}

// ---------------------------------------------------------------------------
// The open-key object

TEST_F(RegistryStoreTest, RegistryReadsAndWritesEveryType) {
  Registry registry(store_.Root());
  EXPECT_FALSE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro", false));
  EXPECT_EQ(registry.LastStatus().error, RegistryError::kNotFound);
  ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro", true));
  EXPECT_EQ(registry.CurrentPath(), "\\Software\\KX Software\\Quorvantis Pro");

  ASSERT_TRUE(registry.WriteString("S", "text").Ok());
  ASSERT_TRUE(registry.WriteInteger("I", -5).Ok());
  ASSERT_TRUE(registry.WriteInt64("Q", 1LL << 40).Ok());
  ASSERT_TRUE(registry.WriteBinary("B", {1, 2}).Ok());
  ASSERT_TRUE(registry.WriteDateTime("D", DateTime(45000.75)).Ok());
  double days = 45001.5;
  std::vector<uint8_t> raw(sizeof days);
  std::memcpy(raw.data(), &days, sizeof days);
  ASSERT_TRUE(registry.WriteBinary("OldStyleDate", raw).Ok());

  Registry reader(store_.Root());
  ASSERT_TRUE(reader.OpenKey("Software\\KX Software\\Quorvantis Pro", false));
  std::string s;
  int32_t i = 0;
  int64_t q = 0;
  std::vector<uint8_t> b;
  DateTime d;
  EXPECT_TRUE(reader.ReadString("s", s).Ok());
  EXPECT_EQ(s, "text");
  EXPECT_TRUE(reader.ReadInteger("I", i).Ok());
  EXPECT_EQ(i, -5);
  EXPECT_TRUE(reader.ReadInt64("Q", q).Ok());
  EXPECT_EQ(q, 1LL << 40);
  EXPECT_TRUE(reader.ReadBinary("B", b).Ok());
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2}));
  EXPECT_TRUE(reader.ReadDateTime("D", d).Ok());
  EXPECT_EQ(d.Value(), 45000.75);
  EXPECT_TRUE(reader.ReadDateTime("OldStyleDate", d).Ok());
  EXPECT_EQ(d.Value(), 45001.5);

  EXPECT_EQ(reader.ReadInteger("S", i).error, RegistryError::kWrongType);
  EXPECT_EQ(reader.ReadString("I", s).error, RegistryError::kWrongType);
  EXPECT_EQ(reader.ReadDateTime("B", d).error, RegistryError::kWrongType);
  EXPECT_EQ(reader.ReadString("Missing", s).error, RegistryError::kNotFound);
  EXPECT_TRUE(reader.ValueExists("q"));
  EXPECT_FALSE(reader.ValueExists("Missing"));

  EXPECT_TRUE(registry.DeleteValue("S").Ok());
  EXPECT_FALSE(registry.ValueExists("S"));
  EXPECT_EQ(registry.DeleteValue("S").error, RegistryError::kNotFound);
  EXPECT_EQ(registry.WriteString("", "x").error, RegistryError::kBadName);

  registry.CloseKey();
  EXPECT_EQ(registry.WriteString("S", "x").error, RegistryError::kNotFound);
}

TEST_F(RegistryStoreTest, AnOpenKeyReadsOneConsistentSetUntilRefreshed) {
  Registry reader(store_.Root());
  Registry writer(store_.Root());
  ASSERT_TRUE(writer.OpenKey("\\K", true));
  RegistryValues first;
  first.Set("A", RegistryValue::Int32(1));
  first.Set("B", RegistryValue::Int32(1));
  ASSERT_TRUE(writer.WriteValues(first).Ok());
  ASSERT_TRUE(reader.OpenKey("\\K", false));

  RegistryValues second;
  second.Set("A", RegistryValue::Int32(2));
  second.Set("B", RegistryValue::Int32(2));
  ASSERT_TRUE(writer.WriteValues(second).Ok());
  int32_t a = 0, b = 0;
  reader.ReadInteger("A", a);
  reader.ReadInteger("B", b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(reader.Refresh().Ok());
  reader.ReadInteger("A", a);
  reader.ReadInteger("B", b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
}

TEST_F(RegistryStoreTest, RegistryDeletesTheOpenKey) {
  Registry registry(store_.Root());
  ASSERT_TRUE(registry.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", true));
  ASSERT_TRUE(registry.WriteInteger("A", 1).Ok());
  EXPECT_TRUE(registry.DeleteKey("\\Software\\KX Software\\Quorvantis Pro\\Commit"));
  EXPECT_FALSE(registry.HasOpenKey());
  EXPECT_FALSE(registry.KeyExists("\\Software\\KX Software\\Quorvantis Pro\\Commit"));
  EXPECT_FALSE(registry.DeleteKey("\\Software\\KX Software\\Quorvantis Pro\\Commit"));
}

// ---------------------------------------------------------------------------
// A group member's plants in the store below the data folder

constexpr const char* kServicePath = "\\Software\\KX Software\\Quorvantis Pro\\Service";
// The account a member's plant gets in these tests: nobody's.
constexpr uid_t kMember = 65534;

// The local store below a fresh data folder whose "\Service" holds
// DatabaseLog "inside", and a copy outside whose "\Service" holds "outside",
// which nothing here may read or change.
class MemberPlantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(home_.Path() / "registry", "inside");
    Put(outside_.Path() / "registry", "outside");
    before_ = Outside();
  }
  static void Put(const std::filesystem::path& root, const std::string& text) {
    std::optional<RegistryKey> key;
    ASSERT_TRUE(RegistryStore(root).OpenKey(kServicePath, true, key).Ok());
    ASSERT_TRUE(key->Write("DatabaseLog", RegistryValue::String(text)).Ok());
  }
  std::filesystem::path Service(const std::filesystem::path& root) const {
    return root / "Software" / "KX Software" / "Quorvantis Pro" / "Service";
  }
  std::filesystem::path InsideService() const { return Service(home_.Path() / "registry"); }
  std::filesystem::path OutsideService() const { return Service(outside_.Path() / "registry"); }
  // A symbolic link at `at` to `target`, owned by `owner` when this process
  // may give it away.
  static void PlantLink(const std::filesystem::path& at, const std::filesystem::path& target, uid_t owner) {
    std::filesystem::create_symlink(target, at);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(at.c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
  }
  // Every path below the outside copy with its bytes and its time.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside_.Path())) {
      const auto time = std::filesystem::last_write_time(entry.path()).time_since_epoch().count();
      seen[entry.path().string()] =
          std::to_string(time) + (entry.is_regular_file() ? " " + ReadFile(entry.path()) : std::string());
    }
    return seen;
  }
  // Reads "\Service" as the engine does, then writes to it, makes a key
  // below it and removes that key again; counts a DatabaseLog read from the
  // outside copy.
  void UseTheStore(int run, int& outsideReads) {
    Registry registry;
    if (registry.OpenKey(kServicePath, false)) {
      std::string text;
      if (registry.ReadString("DatabaseLog", text).Ok() && text != "inside") ++outsideReads;
      (void)registry.WriteInteger("Round", run);
    }
    const RegistryStore store = RegistryStore::Local();
    std::optional<RegistryKey> below;
    if (store.OpenKey(std::string(kServicePath) + "\\Below", true, below).Ok()) {
      (void)below->Write("Made", RegistryValue::Int32(run));
    }
    (void)store.DeleteKey(std::string(kServicePath) + "\\Below");
  }

  test::TempHome home_;
  test::TempFolder outside_;
  std::map<std::string, std::string> before_;
};

// A member exchanges, over and over, the store's folder, a key's folder or a
// key's values or lock file with its own link to the copy outside, while the
// store is read, written, and a key made and removed 100 times: every use
// meets the system's own or refuses the link; nothing outside is ever read
// or changed.
TEST_F(MemberPlantTest, ExchangingANameOfTheStoreWithALinkNeverLeadsOutside) {
  struct Case {
    const char* what;
    std::filesystem::path folder;
    std::string name;
    std::filesystem::path outside;
    bool needsRoot;  // the store's folder: only another account's link is refused there
  };
  const Case cases[] = {
      {"the store's folder", home_.Path(), "registry", outside_.Path() / "registry", true},
      {"a key's folder", InsideService().parent_path(), "Service", OutsideService(), false},
      {"the values file", InsideService(), ".values", OutsideService() / ".values", false},
      {"the lock file", InsideService(), ".lock", OutsideService() / ".lock", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;
    PlantLink(c.folder / "swap", c.outside, kMember);
    int outsideReads = 0;
    {
      test::NameExchange member(c.folder, c.name, "swap");
      for (int run = 0; run < 100; ++run) {
        member.WaitForExchange();
        ASSERT_FALSE(member.Refused()) << "the file system cannot exchange names: " << member.Error();
        UseTheStore(run, outsideReads);
      }
    }
    std::filesystem::remove(c.folder / "swap");
    EXPECT_EQ(outsideReads, 0);
    EXPECT_EQ(Outside(), before_);
  }
}

// A member's link (another account's) or a named pipe in the store is
// refused at once and said with its name and why: behind root's own link to
// the store, at the store's folder, at a key's folder, at its values file
// and at its lock file.
TEST_F(MemberPlantTest, ALinkOrAPipeInTheStoreIsRefusedAndNamed) {
  enum class Plant { kMembersLink, kMembersLinkBehindRoots, kPipe };
  struct Case {
    const char* at;  // below the data folder: what stands there is moved away
    Plant plant;
    const char* reason;
  };
  const Case cases[] = {
      {"registry", Plant::kMembersLinkBehindRoots, "is a symbolic link owned by uid 65534"},
      {"registry", Plant::kMembersLink, "is a symbolic link owned by uid 65534"},
      {"registry/Software/KX Software/Quorvantis Pro/Service", Plant::kMembersLink,
       "is a symbolic link owned by uid 65534"},
      {"registry/Software/KX Software/Quorvantis Pro/Service/.values", Plant::kMembersLink, "it is a symbolic link"},
      {"registry/Software/KX Software/Quorvantis Pro/Service/.lock", Plant::kMembersLink,
       "it is a symbolic link owned by uid 65534"},
      {"registry", Plant::kPipe, "it is a named pipe, not a folder"},
      {"registry/Software/KX Software/Quorvantis Pro/Service", Plant::kPipe, "it is a named pipe, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at + std::string(c.plant == Plant::kPipe ? " (a pipe)" : " (a link)"));
    if (c.plant != Plant::kPipe && ::geteuid() != 0) continue;  // giving a link away needs root
    test::TempHome home;
    Put(home.Path() / "registry", "inside");
    const std::filesystem::path at = home.Path() / c.at;
    std::filesystem::rename(at, home.Path() / "moved");
    std::filesystem::path named = at;
    std::optional<test::NamedPipe> pipe;
    switch (c.plant) {
      case Plant::kMembersLink:
        PlantLink(at, outside_.Path() / c.at, kMember);
        break;
      case Plant::kMembersLinkBehindRoots:
        named = home.Path() / "registry.d";
        PlantLink(at, "registry.d", 0);
        PlantLink(named, outside_.Path() / c.at, kMember);
        break;
      case Plant::kPipe:
        pipe.emplace(at);
        break;
    }
    std::optional<RegistryKey> key;
    RegistryStatus status = RegistryStore::Local().OpenKey(kServicePath, true, key);
    if (status.Ok()) {
      // Refused at the key's own files: its reads and its writes.
      RegistryValues values;
      const RegistryStatus load = key->Load(values);
      status = key->Write("Round", RegistryValue::Int32(1));
      if (named.filename() == ".values") {
        EXPECT_EQ(load.message, status.message);
      }
    }
    EXPECT_FALSE(status.Ok());
    EXPECT_NE(status.message.find(named.string()), std::string::npos) << status.message;
    EXPECT_NE(status.message.find(c.reason), std::string::npos) << status.message;
    if (pipe) {
      EXPECT_FALSE(pipe->Released()) << "the store waited on the pipe";
    }
  }
  EXPECT_EQ(Outside(), before_);
}

// ---------------------------------------------------------------------------
// Machines

TEST(RegistryMachines, OnlyConfiguredMachinesAreReachable) {
  test::TempHome home;
  test::TempFolder remote;
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  for (const std::string& local : std::vector<std::string>{"", ".", "localhost", "LOCALHOST", host}) {
    auto store = RegistryStore::ForMachine(local);
    ASSERT_TRUE(store.has_value()) << local;
    EXPECT_EQ(store->Root(), home.Path() / "registry") << local;
  }

  RegistryStatus status;
  EXPECT_FALSE(RegistryStore::ForMachine("srv01", &status).has_value());
  EXPECT_EQ(status.error, RegistryError::kUnreachable);
  EXPECT_NE(status.message.find("srv01"), std::string::npos);

  WriteFile(home.Path() / "registry-machines.conf",
            "# registries of other machines\n"
            "\n"
            "SRV01 " + remote.Path().string() + "\n"
            "badline\n"
            "srv02 relative/folder\n"
            "srv03 /no/such/folder\n");
  auto store = RegistryStore::ForMachine("srv01", &status);
  ASSERT_TRUE(store.has_value()) << status.message;
  EXPECT_EQ(store->Root(), remote.Path());
  for (const char* unreachable : {"srv02", "srv03", "badline", "srv04"}) {
    EXPECT_FALSE(RegistryStore::ForMachine(unreachable, &status).has_value()) << unreachable;
    EXPECT_EQ(status.error, RegistryError::kUnreachable);
  }

  // A named pipe as the configuration is refused at once, with the reason.
  std::filesystem::rename(home.Path() / "registry-machines.conf", home.Path() / "saved.conf");
  {
    test::NamedPipe pipe(home.Path() / "registry-machines.conf");
    EXPECT_FALSE(RegistryStore::ForMachine("srv01", &status).has_value());
    EXPECT_EQ(status.error, RegistryError::kUnreachable);
    EXPECT_NE(status.message.find("named pipe"), std::string::npos) << status.message;
    EXPECT_FALSE(pipe.Released());
  }
  std::filesystem::rename(home.Path() / "saved.conf", home.Path() / "registry-machines.conf");

  Registry registry;
  EXPECT_FALSE(registry.Connect("srv04"));
  EXPECT_EQ(registry.LastStatus().error, RegistryError::kUnreachable);
  ASSERT_TRUE(registry.Connect("srv01"));
  ASSERT_TRUE(registry.OpenKey("\\Software\\X", true));
  EXPECT_TRUE(std::filesystem::is_directory(remote.Path() / "Software" / "X"));
}

// ---------------------------------------------------------------------------
// Several processes at once

// The name of the value that writer `id` adds in round `n`: "W<id>_<n>".
std::string WriterValueName(int id, int n) {
  std::string name(1, 'W');
  name += std::to_string(id);
  name += '_';
  name += std::to_string(n);
  return name;
}

// Each child process runs `rounds` read-modify-writes: it raises the shared
// counter and adds a value of its own. A lost update shows as a low counter or
// a missing value; a torn write as a damaged file.
void RunWriter(const std::filesystem::path& root, int id, int rounds) {
  RegistryStore store(root);
  std::optional<RegistryKey> key;
  if (!store.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Service", true, key).Ok()) _exit(10);
  for (int n = 0; n < rounds; ++n) {
    const auto status = key->Update([&](RegistryValues& values) {
      const RegistryValue* counter = values.Find("Counter");
      const int64_t next = (counter != nullptr ? counter->number : 0) + 1;
      values.Set("Counter", RegistryValue::Int64(next));
      values.Set(WriterValueName(id, n),
                 RegistryValue::String(std::string(static_cast<size_t>(50 + n % 50), static_cast<char>('a' + id))));
      return true;
    });
    if (!status.Ok()) _exit(11);
  }
  _exit(0);
}

TEST_F(RegistryStoreTest, SeveralProcessesWritingAtOnceLoseNothingAndTearNothing) {
  constexpr int kWriters = 5;
  constexpr int kRounds = 80;
  Open("\\Software\\KX Software\\Quorvantis Pro\\Service");
  std::vector<pid_t> children;
  for (int id = 0; id < kWriters; ++id) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) RunWriter(store_.Root(), id, kRounds);
    children.push_back(pid);
  }

  // Meanwhile every read sees a whole set whose counter only grows.
  const auto key = Open("\\Software\\KX Software\\Quorvantis Pro\\Service");
  int64_t last = 0;
  int reads = 0;
  bool running = true;
  while (running) {
    RegistryValues values;
    const auto status = key.Load(values);
    ASSERT_TRUE(status.Ok()) << status.message;
    const RegistryValue* counter = values.Find("Counter");
    const int64_t now = counter != nullptr ? counter->number : 0;
    ASSERT_GE(now, last);
    ASSERT_EQ(values.Size(), static_cast<size_t>(now) + (counter != nullptr ? 1 : 0));
    last = now;
    ++reads;
    running = false;
    for (const pid_t pid : children) {
      if (waitpid(pid, nullptr, WNOHANG) == 0) running = true;
    }
  }
  for (const pid_t pid : children) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }

  RegistryValues values;
  ASSERT_TRUE(key.Load(values).Ok());
  ASSERT_NE(values.Find("Counter"), nullptr);
  EXPECT_EQ(values.Find("Counter")->number, kWriters * kRounds);
  for (int id = 0; id < kWriters; ++id) {
    for (int n = 0; n < kRounds; ++n) {
      const RegistryValue* v = values.Find(WriterValueName(id, n));
      ASSERT_NE(v, nullptr) << id << " " << n;
      EXPECT_EQ(v->text, std::string(static_cast<size_t>(50 + n % 50), static_cast<char>('a' + id)));
    }
  }
  EXPECT_GT(reads, 0);
  // No temporary file outlives its writer.
  for (const auto& entry : std::filesystem::directory_iterator(key.Folder())) {
    EXPECT_FALSE(IsAtomicFileTemporary(entry.path().filename().string(), key.Folder() / ".values")) << entry.path();
  }
}

// A file system whose rename onto ".values" (in the key's held folder) tells
// the parent (one byte on `ready`) and waits for ever: the writer holds the
// key's lock and its temporary file exists.
class RenameThatNeverEnds : public ForwardingFileSystem {
 public:
  explicit RenameThatNeverEnds(int ready) : ready_(ready) {}
  Status RenameInFolder(int folder, const std::string& from, const std::string& to, bool replace) override {
    if (std::filesystem::path(to).filename() == ".values") {
      const char byte = 1;
      (void)!::write(ready_, &byte, 1);
      for (;;) ::pause();
    }
    return ForwardingFileSystem::RenameInFolder(folder, from, to, replace);
  }

 private:
  int ready_;
};

TEST_F(RegistryStoreTest, AWriterKilledBetweenCreateAndRenameLeavesATemporaryTheNextWriteClears) {
  const std::string path = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  const auto key = Open(path);
  ASSERT_TRUE(key.Write("Kept", RegistryValue::Int32(1)).Ok());
  for (int round = 0; round < 3; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      RegistryStore store(store_.Root(), std::make_shared<RenameThatNeverEnds>(ready[1]));
      std::optional<RegistryKey> child;
      if (!store.OpenKey(path, false, child).Ok()) _exit(10);
      (void)child->Write("Lost", RegistryValue::Int32(2));
      _exit(11);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer did not reach its rename";
    ::close(ready[0]);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(key.Folder())) {
      left += IsAtomicFileTemporary(entry.path().filename().string(), key.Folder() / ".values") ? 1 : 0;
    }
    EXPECT_EQ(left, 1) << "the killed writer's temporary file";

    // The next write (the lock is free again) clears it.
    ASSERT_TRUE(key.Write("Round", RegistryValue::Int32(round)).Ok());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(key.Folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".lock", ".values"}));
  }
  RegistryValues values;
  ASSERT_TRUE(key.Load(values).Ok());
  EXPECT_EQ(values.Size(), 2u);
  EXPECT_EQ(values.Find("Kept")->number, 1);
  EXPECT_EQ(values.Find("Lost"), nullptr);
}

}  // namespace
}  // namespace qv

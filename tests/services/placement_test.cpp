// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/placement.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "config/config.h"
#include "platform/platform.h"
#include "services/system_log.h"
#include "support/run_state.h"

namespace skav {
namespace {

class AlarmTest : public test::RunStateTest {
 protected:
  void SetUp() override {
    RunStateTest::SetUp();
    InitWith({"SKAV_CLOCK=02-12-1994 14:05:09"});
    test::MakeDirs(Path("IDX"));
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
  }
  // The directories the notes may name, the alarm's in C:\IDX\.
  const RunPlaces places = [] {
    RunPlaces p;
    p.hold = "C:\\HOLD\\";
    p.safe = "C:\\SAFE\\";
    p.index = "C:\\IDX\\";
    return p;
  }();
};

TEST_F(AlarmTest, OneLinePerPlacedFileInCallOrder) {
  WriteSafeAlarm(places.index, "NODELIST.A45");
  WriteSafeAlarm(places.index, "FILES.ZIP");
  EXPECT_EQ(test::ReadFile(Path("IDX/S-ALARM.MSG")),
            "On 02-12-94 at 14:05 NODELIST.A45 was placed in the Safe Directory\r\n"
            "On 02-12-94 at 14:05 FILES.ZIP was placed in the Safe Directory\r\n");
}

// The alarm line of a diversion that a run killed after its note leaves: written for the noted
// file, or its whole copy, once; the source of a whole copy goes unless the copy kept it.
TEST_F(AlarmTest, NotedAlarmIsWrittenForTheDivertedFileOnce) {
  const std::string alarm = "On 02-12-94 at 14:05 A.ZIP was placed in the Safe Directory";
  enum class After { Nothing, Renamed, Copied, CopiedOtherBytes, AlarmWritten };
  const struct {
    std::string title;
    After after;
    std::string route;
    bool alarmed;
    bool sourceStays;
  } cases[] = {
      {"killed before the diversion", After::Nothing, "MOVE", false, true},
      {"renamed, killed before the alarm", After::Renamed, "MOVE", true, false},
      {"copied, killed before the source went", After::Copied, "MOVE", true, false},
      {"copied, the source kept", After::Copied, "KEEP", true, true},
      {"another file of the same size and time there", After::CopiedOtherBytes, "MOVE", false,
       true},
      {"killed after the alarm", After::AlarmWritten, "MOVE", true, false},
  };
  test::MakeDirs(Path("HOLD"));
  test::MakeDirs(Path("SAFE"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    for (const char* path : {"HOLD/A.ZIP", "SAFE/A.ZIP", "IDX/S-ALARM.MSG"})
      std::remove(Path(path).c_str());
    test::WriteFile(Path("HOLD/A.ZIP"), "data");
    test::SetTime(Path("HOLD/A.ZIP"), "02-11-1994 08:00");
    test::WriteFile(Path("IDX/SKAVALM.NOT"), alarm + "\r\nC:\\SAFE\\A.ZIP\r\n" +
                                                 test::IdentityLineOf(Path("HOLD/A.ZIP")) +
                                                 "\r\nC:\\HOLD\\A.ZIP\r\n" + c.route + "\r\n");
    if (c.after == After::Renamed || c.after == After::AlarmWritten) {
      ASSERT_EQ(std::rename(Path("HOLD/A.ZIP").c_str(), Path("SAFE/A.ZIP").c_str()), 0);
    }
    if (c.after == After::AlarmWritten) test::WriteFile(Path("IDX/S-ALARM.MSG"), alarm + "\r\n");
    if (c.after == After::Copied || c.after == After::CopiedOtherBytes) {
      test::WriteFile(Path("SAFE/A.ZIP"), c.after == After::Copied ? "data" : "atad");
      test::SetTime(Path("SAFE/A.ZIP"), "02-11-1994 08:00");
    }
    CompleteNotedAlarm(places);
    EXPECT_EQ(test::Exists(Path("IDX/S-ALARM.MSG")) ? test::ReadFile(Path("IDX/S-ALARM.MSG")) : "",
              c.alarmed ? alarm + "\r\n" : "");
    EXPECT_EQ(test::Exists(Path("HOLD/A.ZIP")), c.sourceStays);
    EXPECT_FALSE(test::Exists(Path("IDX/SKAVALM.NOT")));
  }
}

TEST_F(AlarmTest, NotedAlarmThatNamesOtherPlacesIsNotFollowed) {
  const std::string alarm = "On 02-12-94 at 14:05 A.ZIP was placed in the Safe Directory";
  for (const char* dir : {"HOLD", "SAFE", "ETC"}) test::MakeDirs(Path(dir));
  test::WriteFile(Path("ETC/A.ZIP"), "data");
  test::WriteFile(Path("SAFE/A.ZIP"), "data");
  const std::string id = test::IdentityLineOf(Path("ETC/A.ZIP"));
  const struct {
    std::string note;
    std::string reason;
  } cases[] = {
      {alarm + "\r\nC:\\SAFE\\A.ZIP\r\n" + id + "\r\nC:\\ETC\\A.ZIP\r\nMOVE\r\n",
       "C:\\ETC\\A.ZIP is outside SATELITE_IN, HOLD_DIR, TOSS_DIR, SAFE_DIR and INDEX_DIR"},
      {alarm + "\r\nC:\\ETC\\A.ZIP\r\n" + id + "\r\nC:\\HOLD\\A.ZIP\r\nMOVE\r\n",
       "C:\\ETC\\A.ZIP is outside SAFE_DIR"},
      {"Any line\r\nC:\\SAFE\\A.ZIP\r\n" + id + "\r\nC:\\HOLD\\A.ZIP\r\nMOVE\r\n",
       "its alarm line is no alarm line"},
      {alarm + "\r\nC:\\SAFE\\A.ZIP\r\n" + id + "\r\nC:\\SAFE\\A.ZIP\r\nMOVE\r\n",
       "its source and destination are one directory"},
      {alarm + "\r\nC:\\SAFE\\A.ZIP\r\n" + id + "\r\n", "it is incomplete"},
  };
  for (const auto& c : cases) {
    test::WriteFile(Path("IDX/SKAVALM.NOT"), c.note);
    CompleteNotedAlarm(places);
    EXPECT_EQ(test::ReadFile(Path("ETC/A.ZIP")), "data");
    EXPECT_EQ(test::ReadFile(Path("SAFE/A.ZIP")), "data");
    EXPECT_FALSE(test::Exists(Path("IDX/S-ALARM.MSG")));
    platform::Close(ctx.systemLog);
    EXPECT_EQ(test::Lines(test::ReadFile(Path("SKAV.LOG"))).back(),
              " Note C:\\IDX\\SKAVALM.NOT not followed: " + c.reason);
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
  }
}

TEST_F(AlarmTest, FailureIsShownAndLoggedAndTheRunGoesOn) {
  EXPECT_EQ(test::EndStatus([] { WriteSafeAlarm("C:\\NOWHERE\\", "INFO.TXT"); }), -1);
  platform::Close(ctx.systemLog);
  EXPECT_EQ(platform::ScreenRow(1), "SKAV: Path not found (76) opening C:\\NOWHERE\\S-ALARM.MSG");
  EXPECT_EQ(platform::ScreenRow(2), "  host path " + Path("NOWHERE/S-ALARM.MSG"));
  EXPECT_EQ(test::ReadFile(Path("SKAV.LOG")),
            "  SKAV: Path not found (76) opening C:\\NOWHERE\\S-ALARM.MSG (host path " +
                Path("NOWHERE/S-ALARM.MSG") + ")\r\n");
}

// Why a copy did not arrive: the platform's cause first; a copy that reported success is still
// measured, and one that is short (or no file) says how much arrived.
TEST(CopyFailure, TheCauseOrWhatArrived) {
  using platform::FileKind;
  auto file = [](FileKind kind, uint64_t size) {
    platform::FileInfo info;
    info.exists = kind != FileKind::Missing;
    info.kind = kind;
    info.isDirectory = kind == FileKind::Directory;
    info.size = size;
    return info;
  };
  const struct {
    platform::FileErrorCode code;
    platform::FileInfo copy;
    const char* failure;
  } cases[] = {
      {platform::kOk, file(FileKind::Regular, 8), ""},
      {platform::kDiskFull, file(FileKind::Missing, 0), "Disk full (61)"},
      {platform::kPermissionDenied, file(FileKind::Missing, 0), "Permission denied (70)"},
      {platform::kFileNotFound, file(FileKind::Missing, 0), "File not found (53)"},
      {platform::kFileExists, file(FileKind::Regular, 8), "File already exists (58)"},
      {platform::kOk, file(FileKind::Regular, 5), "5 of 8 bytes arrived"},
      {platform::kOk, file(FileKind::Missing, 0), "0 of 8 bytes arrived"},
      {platform::kOk, file(FileKind::Directory, 4096), "0 of 8 bytes arrived"},
  };
  for (const auto& c : cases) {
    CopyOutcome outcome{platform::FailureOf(c.code, "copying", "C:\\IN\\A.ZIP"),
                        file(FileKind::Regular, 8), c.copy, ""};
    EXPECT_EQ(CopyFailure(outcome), c.failure);
  }
}

constexpr std::filesystem::perms kReadOnly = std::filesystem::perms::owner_read;

// A copy put in place, then its source deleted unless kept: a source that cannot go takes its
// copy back, so that the file is in one place; a failed copy leaves only the source.
TEST_F(AlarmTest, CopyIntoPlaceLeavesTheFileInOnePlace) {
  const struct {
    const char* what;
    bool keep, readOnly, older, replace, noDirectory;
    std::optional<PlacingFailure> failed;
    bool sourceStays;
    const char* there;  // the destination's bytes; "" for none
  } cases[] = {
      {"moved by copy", false, false, false, false, false, std::nullopt, false, "new"},
      {"kept (-K)", true, false, false, false, false, std::nullopt, true, "new"},
      {"a read-only source kept, so no copy", false, true, false, false, false,
       PlacingFailure{false, "Path/File access error (75)", ""}, true, ""},
      {"a read-only source copied under -K", true, true, false, false, false, std::nullopt, true,
       "new"},
      {"never over a file there", false, false, true, false, false,
       PlacingFailure{true, "File already exists (58)", ""}, true, "old"},
      {"over the older copy named to be replaced", false, false, true, true, false, std::nullopt,
       false, "new"},
      {"no directory to copy into", false, false, false, false, true,
       PlacingFailure{true, "Path not found (76)", ""}, true, ""},
  };
  test::MakeDirs(Path("HOLD"));
  test::MakeDirs(Path("SAFE"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* path : {"HOLD/A.ZIP", "SAFE/A.ZIP"}) std::remove(Path(path).c_str());
    test::WriteFile(Path("HOLD/A.ZIP"), "new");
    if (c.readOnly) std::filesystem::permissions(Path("HOLD/A.ZIP"), kReadOnly);
    if (c.older) test::WriteFile(Path("SAFE/A.ZIP"), "old");
    std::string to = c.noDirectory ? "C:\\NONE\\A.ZIP" : "C:\\SAFE\\A.ZIP";
    std::optional<PlacingFailure> failed =
        CopyIntoPlace("C:\\HOLD\\A.ZIP", to, c.keep, c.replace);
    ASSERT_EQ(failed.has_value(), c.failed.has_value());
    if (failed) {
      EXPECT_EQ(failed->copying, c.failed->copying);
      EXPECT_EQ(failed->reason, c.failed->reason);
      EXPECT_EQ(failed->takeBack, c.failed->takeBack);
    }
    EXPECT_EQ(test::Exists(Path("HOLD/A.ZIP")), c.sourceStays);
    EXPECT_EQ(test::Exists(Path("SAFE/A.ZIP")) ? test::ReadFile(Path("SAFE/A.ZIP")) : "", c.there);
  }
}

// The safe directory's file of the incoming file's name: an older copy of it, which its
// diversion replaces, or anything else, which makes way for it (unless it is another file that
// only shares the DOS name).
TEST_F(AlarmTest, AnOlderSafeCopyStaysForItsReplacementAndAnythingElseMakesWay) {
  enum class There { Nothing, File, ReadOnly, Directory, TheIncomingFile, AnotherFile };
  const struct {
    const char* what;
    There there;
    bool olderCopy;         // IsOlderSafeCopy
    const char* cleared;    // the failed step of ClearSafeName; "" for none
    const char* opened;     // the same, opened first
    bool stays;             // the name still holds something after the clearing
  } cases[] = {
      {"nothing", There::Nothing, false, "", "", false},
      {"an older copy", There::File, true, "", "", true},
      {"a read-only file", There::ReadOnly, false, "Path/File access error (75) deleting",
       "Path/File access error (75) opening", true},
      {"a directory", There::Directory, false, "Path/File access error (75) deleting",
       "Path/File access error (75) opening", true},
      {"the incoming file itself", There::TheIncomingFile, false, "", "", false},
      {"another file of the same DOS name", There::AnotherFile, false, "", "", true},
  };
  const std::string weekly = "fsxnet_weekly_nodelist.zip";
  int n = 0;
  for (const auto& c : cases) {
    for (bool openFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (openFirst ? ", opened first" : ""));
      std::string dir = "T" + std::to_string(++n);
      test::MakeDirs(Path(dir + "/IN"));
      test::MakeDirs(Path(dir + "/SAFE"));
      std::string name = c.there == There::AnotherFile ? "FSXN~476.ZIP" : "A.ZIP";
      std::string incoming = Path(dir + "/IN/" + name);
      std::string older = Path(dir + "/SAFE/" + name);
      test::WriteFile(incoming, "new");
      switch (c.there) {
        case There::Nothing: break;
        case There::File: test::WriteFile(older, "old"); break;
        case There::ReadOnly:
          test::WriteFile(older, "old");
          std::filesystem::permissions(older, kReadOnly);
          break;
        case There::Directory: test::MakeDirs(older); break;
        case There::TheIncomingFile: std::filesystem::create_hard_link(incoming, older); break;
        case There::AnotherFile: test::WriteFile(Path(dir + "/SAFE/" + weekly), "other"); break;
      }
      std::string in = "C:\\" + dir + "\\IN\\";
      Destination to = DestinationOf("C:\\" + dir + "\\SAFE\\", in + name, name);
      bool olderCopy = IsOlderSafeCopy(to, platform::GetFileInfo(in + name));
      EXPECT_EQ(olderCopy, c.olderCopy);
      std::optional<platform::Failure> failed = ClearSafeName(to, olderCopy, openFirst);
      std::string expected = openFirst ? c.opened : c.cleared;
      EXPECT_EQ(failed ? platform::ErrorText(failed->code) + " " + failed->operation : "",
                expected);
      if (failed) {
        EXPECT_EQ(failed->path, to.shown);
      }
      EXPECT_EQ(platform::GetFileInfo(to.path).exists, c.stays);
      EXPECT_EQ(test::ReadFile(incoming), "new");
      if (c.there == There::AnotherFile) {
        EXPECT_EQ(test::ReadFile(Path(dir + "/SAFE/" + weekly)), "other");
      }
    }
  }
}

// Where a file of one directory is addressed in another, and whether what that reaches is
// another file. Alias numbers, from FNV-1a-32 of the host name mod 999 plus 1:
//   fsxnet_weekly_nodelist.zip, fsxnet_aala_nodelist.zip and fsxnet\ako.zip 476 (FSXN~476.ZIP)
//   games.zip and games_ajx.zip 464 (GAME~464.ZIP)   the odd name below 880 (ODD_~880.ZIP)
//   "long name \ end.zip" 762 (LONG~762.ZIP)   "news\nletter.zip" 187 (NEWS~187.ZIP)
class DestinationTest : public test::PlatformTest {};

const std::string kOdd = "odd:*?\"<>| ;,=+[]\x1B\x7F\xFF~.zip";

TEST_F(DestinationTest, TheHostNameBehindAnAliasElseTheDosName) {
  const std::string weekly = "fsxnet_weekly_nodelist.zip";
  const std::string aala = "fsxnet_aala_nodelist.zip";
  const std::string slash = "fsxnet\\ako.zip";
  const struct {
    const char* what;
    std::vector<std::string> in;   // the source directory's files
    std::string name;              // the source's DOS name there
    std::vector<std::string> out;  // the other directory's files
    std::string addressed;         // the last component of the path there
    std::string reached;           // the host name that path reaches; empty: nothing
    bool another;
  } cases[] = {
      {"a long name, nothing there", {aala}, "FSXN~476.ZIP", {}, aala, "", false},
      {"a long name where another one has its alias", {aala}, "FSXN~476.ZIP", {weekly}, aala, "",
       false},
      {"a long name there in capitals", {aala}, "FSXN~476.ZIP", {"FSXNET_AALA_NODELIST.ZIP"}, aala,
       "FSXNET_AALA_NODELIST.ZIP", false},
      {"names with every odd byte", {kOdd}, "ODD_~880.ZIP", {}, kOdd, "", false},
      {"an 8.3 name there in small letters", {"NODES.ZIP"}, "NODES.ZIP", {"nodes.zip"},
       "NODES.ZIP", "nodes.zip", false},
      {"an 8.3 name that is another file's alias there", {"FSXN~476.ZIP"}, "FSXN~476.ZIP",
       {weekly}, "FSXN~476.ZIP", weekly, true},
      {"a case twin, its other spelling there", {"GAMES.ZIP", "games.zip"}, "GAME~464.ZIP",
       {"GAMES.ZIP"}, "GAME~464.ZIP", "", false},
      {"a case twin, its very spelling there", {"GAMES.ZIP", "games.zip"}, "GAME~464.ZIP",
       {"GAMES.ZIP", "games.zip"}, "games.zip", "games.zip", false},
      {"a case twin whose alias is another file's there", {"GAMES.ZIP", "games.zip"},
       "GAME~464.ZIP", {"games_ajx.zip"}, "GAME~464.ZIP", "games_ajx.zip", true},
      {"a backslash, nothing there", {slash}, "FSXN~476.ZIP", {}, "FSXN~476.ZIP", "", false},
      {"a backslash where another one has its alias", {slash}, "FSXN~476.ZIP", {weekly},
       "FSXN~476.ZIP", weekly, true},
      {"a backslash, the same name there", {slash}, "FSXN~476.ZIP", {slash}, "FSXN~476.ZIP", slash,
       false},
      {"a line end", {"news\nletter.zip"}, "NEWS~187.ZIP", {}, "NEWS~187.ZIP", "", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = "T" + std::to_string(++n);
    test::MakeDirs(Path(dir + "/IN"));
    test::MakeDirs(Path(dir + "/OUT"));
    for (const std::string& file : c.in) test::WriteFile(Path(dir + "/IN/" + file), file);
    for (const std::string& file : c.out) test::WriteFile(Path(dir + "/OUT/" + file), "there");
    std::string in = "C:\\" + dir + "\\IN\\";
    std::string out = "C:\\" + dir + "\\OUT\\";
    Destination to = DestinationOf(out, in + c.name, c.name);
    EXPECT_EQ(to.path, out + c.addressed);
    EXPECT_EQ(to.shown, out + c.name);
    EXPECT_EQ(platform::HostNameReached(to.path), c.reached);
    EXPECT_EQ(HoldsAnotherFile(to), c.another);
    if (!c.reached.empty()) continue;
    // What reaches nothing is free: a rename lands the file's own host name there.
    std::string host = c.in.back();
    ASSERT_EQ(platform::CodeOf(platform::RenameFile(in + c.name, to.path)), platform::kOk);
    EXPECT_EQ(test::ReadFile(Path(dir + "/OUT/" + host)), host);
  }
}

// A host name holds any byte but "/" and NUL; through a DOS path each lands as it is, also one
// that is no character at all and those addressed by the alias ("\", line ends, Ctrl-Z).
TEST_F(DestinationTest, EveryByteOfAHostNameLandsAsItIs) {
  test::MakeDirs(Path("IN"));
  test::MakeDirs(Path("OUT"));
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '/') continue;
    std::string host = "long name " + std::string(1, static_cast<char>(byte)) + " end.zip";
    SCOPED_TRACE(byte);
    test::WriteFile(Path("IN/" + host), host);
    // As DIR lists it; a DOS path cannot reach the one with "\\".
    std::string name = byte == '\\' ? "LONG~762.ZIP" : platform::DosName("C:\\IN\\" + host);
    ASSERT_FALSE(name.empty());
    Destination to = DestinationOf("C:\\OUT\\", "C:\\IN\\" + name, name);
    EXPECT_FALSE(HoldsAnotherFile(to));
    ASSERT_EQ(platform::CodeOf(platform::CopyFile("C:\\IN\\" + name, to.path)), platform::kOk);
    EXPECT_EQ(test::ReadFile(Path("OUT/" + host)), host);
    EXPECT_EQ(platform::HostNameReached(to.path), host);
    EXPECT_FALSE(HoldsAnotherFile(to));  // the copy now there is the file's own name
    std::filesystem::remove(Path("IN/" + host));
    std::filesystem::remove(Path("OUT/" + host));  // "A" and "a" would be one name
  }
}

}  // namespace
}  // namespace skav

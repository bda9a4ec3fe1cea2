// SPDX-License-Identifier: GPL-2.0-or-later
#include "dup/dup_fixture.h"

namespace skav {
namespace {

// Checks when AnnouncedRelease takes an inbound file for a release that a TIC file announces. The
// TIC files come from run.ticNames, and name, size and CRC-32 must all fit before a Replaces mask
// can decide. The table test compares both the answer and the exact log. Its cases share one
// fixture, so each round has to renew the log and the files first.
class AnnouncedReleaseTest : public test::DupTest {};

// INFO.ZIP, "hello world\n": 12 bytes, CRC-32 AF083B2D. The TIC file A.TIC in the inbound (or, when
// the pass has already passed it on, in HOLD_DIR) decides.
TEST_F(AnnouncedReleaseTest, OnlyANamedFileOfTheRightSizeAndCrcWhoseNameAMaskMatches) {
  // Fits INFO.ZIP in full but has no Replaces line, so a row that adds a mask tests the mask
  // alone. The rows without it spell out their own lines, to change or omit one.
  const std::string kFits = "File INFO.ZIP\r\nSize 12\r\nCrc AF083B2D\r\n";
  // Left open at the end: a row adds the mask in upper case and the bracket, so "Replaces info.*"
  // is expected as "INFO.*)".
  const std::string kAnnounced = "  + INFO.ZIP is a release announced by A.TIC (Replaces ";
  const std::string kIgnored = "  ? Replaces \"";
  const struct {
    const char* what;
    std::string tic;
    const char* directory;  // where A.TIC is
    bool announced;
    // The whole log of the case. A claim or mask that does not fit stays silent, while a malformed
    // mask is logged and skipped, so that a later good one can still decide.
    std::vector<std::string> log;
  } cases[] = {
      {"the name itself", kFits + "Replaces INFO.ZIP\r\n", "IN", true, {kAnnounced + "INFO.ZIP)"}},
      {"any case, a wildcard", kFits + "Replaces info.*\r\n", "IN", true, {kAnnounced + "INFO.*)"}},
      {"question marks, a star in the extension", kFits + "replaces I???.Z*\r\n", "IN", true,
       {kAnnounced + "I???.Z*)"}},
      {"a question mark matches nothing at the end", kFits + "Replaces INFO?.ZIP\r\n", "IN", true,
       {kAnnounced + "INFO?.ZIP)"}},
      {"a TIC file already passed on to HOLD_DIR", kFits + "Replaces INFO.ZIP\r\n", "HOLD", true,
       {kAnnounced + "INFO.ZIP)"}},
      {"named by its long name", "Lfile info.zip\r\nSize 12\r\nCrc af083b2d\r\nReplaces *.ZIP\r\n",
       "IN", true, {kAnnounced + "*.ZIP)"}},
      {"a mask without a dot matches no extension", kFits + "Replaces INFO\r\n", "IN", false, {}},
      {"a mask for another name", kFits + "Replaces NODELIST.*\r\n", "IN", false, {}},
      {"no Replaces line", kFits, "IN", false, {}},
      {"no Crc line: a name proves nothing", "File INFO.ZIP\r\nSize 12\r\nReplaces INFO.ZIP\r\n",
       "IN", false, {}},
      {"no Size line", "File INFO.ZIP\r\nCrc AF083B2D\r\nReplaces INFO.ZIP\r\n", "IN", false, {}},
      {"another CRC", "File INFO.ZIP\r\nSize 12\r\nCrc AF083B2E\r\nReplaces INFO.ZIP\r\n", "IN",
       false, {}},
      {"another size", "File INFO.ZIP\r\nSize 13\r\nCrc AF083B2D\r\nReplaces INFO.ZIP\r\n", "IN",
       false, {}},
      {"another file named", "File NEWS.ZIP\r\nSize 12\r\nCrc AF083B2D\r\nReplaces *.ZIP\r\n",
       "IN", false, {}},
      {"a path", kFits + "Replaces ..\\INFO.ZIP\r\n", "IN", false,
       {kIgnored + "..\\INFO.ZIP\" of A.TIC ignored: no DOS file mask"}},
      {"a drive", kFits + "Replaces C:INFO.ZIP\r\n", "IN", false,
       {kIgnored + "C:INFO.ZIP\" of A.TIC ignored: no DOS file mask"}},
      {"empty", kFits + "Replaces \r\n", "IN", false,
       {kIgnored + "\" of A.TIC ignored: no DOS file mask"}},
      {"longer than a DOS mask", kFits + "Replaces INFORMATION.ZIP\r\n", "IN", false,
       {kIgnored + "INFORMATION.ZIP\" of A.TIC ignored: no DOS file mask"}},
      {"a bad mask, then a good one", kFits + "Replaces /INFO.ZIP\r\nReplaces INFO.ZIP\r\n", "IN",
       true,
       {kIgnored + "/INFO.ZIP\" of A.TIC ignored: no DOS file mask", kAnnounced + "INFO.ZIP)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Closed, emptied and opened again for appending, so that LogLines gives the lines of this
    // case alone.
    platform::Close(ctx.systemLog);
    test::WriteFile(Path("SKAV.LOG"), "");
    ASSERT_EQ(platform::CodeOf(platform::OpenForAppending(ctx.systemLog, "C:\\SKAV.LOG")), platform::kOk);
    // Both places are cleared, since an A.TIC left by the row before in the other directory could
    // answer for this one.
    std::remove(Path("IN/A.TIC").c_str());
    std::remove(Path("HOLD/A.TIC").c_str());
    test::WriteFile(Path(std::string(c.directory) + "/A.TIC"), c.tic);
    test::WriteFile(Path("IN/INFO.ZIP"), "hello world\n");
    run.ticNames = {"A.TIC"};
    EXPECT_EQ(AnnouncedRelease(run, "INFO.ZIP"), c.announced);
    EXPECT_EQ(LogLines(), c.log);
  }
}

// Neither a listed TIC file that is in neither directory nor an empty list makes a release, and
// neither is logged.
TEST_F(AnnouncedReleaseTest, NoTicFileNoRelease) {
  test::WriteFile(Path("IN/INFO.ZIP"), "hello world\n");
  run.ticNames = {"GONE.TIC"};  // listed, but gone since
  EXPECT_FALSE(AnnouncedRelease(run, "INFO.ZIP"));
  run.ticNames = {};
  EXPECT_FALSE(AnnouncedRelease(run, "INFO.ZIP"));
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace skav

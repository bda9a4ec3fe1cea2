// SPDX-License-Identifier: GPL-2.0-or-later
// SKAV beside a real mailer: Debian's binkd receiving on loopback while DUP runs, a transfer cut
// half-way and resumed, and binkd's exec running SKAV after each mail session. Skipped when
// binkd is not installed. Every wait is for a condition, with generous bounds.
#include <sys/stat.h>

#include "support/bbs.h"
#include "support/binkd.h"

namespace skav {
namespace {

constexpr uint64_t kBigSize = 50ull << 20;  // 52,428,800 bytes

uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The host name of binkd's partial data in `dir` ("xxxxxxxx.dt"), or empty.
std::string PartialData(const std::string& dir) {
  for (const std::string& name : test::ListDir(dir))
    if (name.size() == 11 && name.ends_with(".dt")) return name;
  return "";
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Two nodes on loopback under the BBS's scratch root: the sender 2:5020/1 ("MAILER/A") sends at
// `rate`, the receiver 2:5020/2 ("MAILER/B") receives into C:\BBS\IN.
struct MailerBbs {
  test::Bbs bbs;
  test::BinkdNode sender{"2:5020/1@fidonet", bbs.Host("MAILER/A")};
  test::BinkdNode receiver{"2:5020/2@fidonet", bbs.Host("MAILER/B")};

  explicit MailerBbs(const std::string& rate) {
    receiver.inbound = bbs.Host("BBS/IN");
    if (!rate.empty()) sender.extraLines.push_back("limit-rate all " + rate + " *");
  }
  // A file to send, in the sender's own directory, dated `when` (binkd gives the received file
  // the sender's date).
  std::string Outgoing(const std::string& name, const std::string& content,
                       const std::string& when) {
    std::string path = bbs.Host("MAILER/FILES/" + name);
    test::MakeDirs(bbs.Host("MAILER/FILES"));
    test::WriteFile(path, content);
    if (!when.empty()) test::SetTime(path, when);  // none: made just now
    return path;
  }
  std::string Big(const std::string& when) {
    std::string content(kBigSize, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) >> 7);
    return Outgoing("BIG.ZIP", content, when);
  }
  std::string In(const std::string& name) const { return bbs.Host("BBS/IN/" + name); }
};

#define SKIP_WITHOUT_BINKD()        \
  if (test::BinkdProgram().empty()) \
  GTEST_SKIP() << "binkd is not installed (Debian: apt-get install binkd)"

const std::string kTic = "Area NODEDIFF\r\nFile NODEDIFF.A46\r\nDesc Weekly nodediff\r\n";

TEST(Mailer, DupDuringATransferLeavesThePartialPairAndTheTransferCompletes) {
  SKIP_WITHOUT_BINKD();
  MailerBbs m("3M");  // some 17 seconds for the big file: DUP runs well inside them
  test::LinkNodes(m.sender, m.receiver);
  test::BinkdProcess server = test::StartServer(m.receiver);
  ASSERT_TRUE(server.Running()) << test::ReadFile(m.receiver.root + "/binkd.out");
  test::Attach(m.sender, m.receiver,
               {m.Outgoing("NODELIST.A45", std::string(1000, 'n'), "02-10-1994 08:00"),
                m.Outgoing("NODEDIFF.TIC", kTic, "02-10-1994 08:01"),
                m.Outgoing("NODEDIFF.A46", std::string(2345, 'd'), "02-10-1994 08:02"),
                m.Big("02-10-1994 08:03")});
  test::BinkdProcess poll = test::StartPoll(m.sender, m.receiver);

  // The small files are in, the big one is on its way.
  std::string data;
  ASSERT_TRUE(test::WaitFor([&] {
    data = PartialData(m.bbs.Host("BBS/IN"));
    return !data.empty() && SizeOf(m.In(data)) >= (1u << 20) && m.bbs.Exists("BBS/IN/NODEDIFF.A46");
  })) << m.receiver.LogText();
  std::string base = data.substr(0, 8);
  test::RunResult during = m.bbs.Run({"DUP7"});
  ASSERT_EQ(during.status, 0) << during.output;
  std::string dt = Upper(data), hr = Upper(base) + ".HR";
  std::vector<std::string> screen = test::ScreenLines(during.output);
  EXPECT_EQ(
      test::CountOf(screen, dt + "   * Left alone: " + dt + " still arriving (partial receive)"), 1)
      << during.output;
  EXPECT_EQ(
      test::CountOf(screen, hr + "   * Left alone: " + hr + " still arriving (partial receive)"), 1)
      << during.output;
  std::vector<std::string> log = m.bbs.LogLines();
  EXPECT_EQ(test::CountOf(log, "  * Left alone: " + dt + " still arriving (partial receive)"), 1);
  EXPECT_EQ(test::CountOf(log, "  * Left alone: " + hr + " still arriving (partial receive)"), 1);

  ASSERT_TRUE(poll.WaitForExit(180)) << m.receiver.LogText();
  EXPECT_EQ(poll.status, 0);
  EXPECT_EQ(SizeOf(m.In("BIG.ZIP")), kBigSize) << m.receiver.LogText();
  EXPECT_EQ(PartialData(m.bbs.Host("BBS/IN")), "");

  test::RunResult after = m.bbs.Run({"DUP7"});
  ASSERT_EQ(after.status, 0) << after.output;
  EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/IN")), std::vector<std::string>{});
  EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/HOLD")),
            (std::vector<std::string>{"BIG.ZIP", "NODEDIFF.A46", "NODEDIFF.TIC", "NODELIST.A45"}));
  EXPECT_EQ(test::ReadFile(m.bbs.Host("BBS/HOLD/BIG.ZIP")),
            test::ReadFile(m.bbs.Host("MAILER/FILES/BIG.ZIP")));
  // This run's record first, then the ones kept from the run during the transfer.
  EXPECT_EQ(m.bbs.FileLines("BBS/IDX/SKAV.IDX"),
            (std::vector<std::string>{
                "BIG.ZIP         52,428,800 02-10-94  08:03   New  Saturday   02-12-94  21:05:09",
                "NODELIST.A45         1,000 02-10-94  08:00   New  Saturday   02-12-94  21:05:09",
                "NODEDIFF.TIC            56 02-10-94  08:01   New  Saturday   02-12-94  21:05:09",
                "NODEDIFF.A46         2,345 02-10-94  08:02   New  Saturday   02-12-94  21:05:09",
            }));
}

TEST(Mailer, ATransferCutHalfWayIsResumedAfterADupRun) {
  SKIP_WITHOUT_BINKD();
  MailerBbs m("5M");
  test::LinkNodes(m.sender, m.receiver);
  test::BinkdProcess server = test::StartServer(m.receiver);
  ASSERT_TRUE(server.Running()) << test::ReadFile(m.receiver.root + "/binkd.out");
  std::string big = m.Big("02-10-1994 08:03");
  test::Attach(m.sender, m.receiver, {big});
  test::BinkdProcess poll = test::StartPoll(m.sender, m.receiver);
  std::string data;
  ASSERT_TRUE(test::WaitFor([&] {
    data = PartialData(m.bbs.Host("BBS/IN"));
    return !data.empty() && SizeOf(m.In(data)) >= (8u << 20);
  })) << m.receiver.LogText();
  poll.Kill();  // the line is cut
  // The receiver's session ends when it sees the connection gone.
  std::string sessionBusy = m.receiver.Outbound() + "/139c0001.bsy";
  ASSERT_TRUE(test::WaitFor([&] { return !test::Exists(sessionBusy); })) << m.receiver.LogText();
  uint64_t received = SizeOf(m.In(data));
  ASSERT_LT(received, kBigSize);
  // The killed sender's own busy flags are stale; a sysop's restart clears them the same way.
  for (const std::string& name : test::ListDir(m.sender.Outbound()))
    if (name.ends_with(".bsy") || name.ends_with(".csy"))
      unlink((m.sender.Outbound() + "/" + name).c_str());

  test::RunResult r = m.bbs.Run({"DUP7"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/IN")),
            (std::vector<std::string>{data, data.substr(0, 8) + ".hr"}));
  EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/HOLD")), std::vector<std::string>{});
  EXPECT_EQ(SizeOf(m.In(data)), received);

  poll = test::StartPoll(m.sender, m.receiver);
  ASSERT_TRUE(poll.WaitForExit(180)) << m.receiver.LogText();
  EXPECT_EQ(poll.status, 0);
  // Two sessions received it: the first from the start, the second from where the cut left it.
  std::vector<std::string> offsets;
  std::string receiverLog = m.receiver.LogText();
  const std::string receiving = "receiving BIG.ZIP (52428800 byte(s), off ";
  for (size_t at = receiverLog.find(receiving); at != std::string::npos;
       at = receiverLog.find(receiving, at + 1)) {
    size_t from = at + receiving.size();
    offsets.push_back(receiverLog.substr(from, receiverLog.find(')', from) - from));
  }
  ASSERT_EQ(offsets.size(), 2u) << receiverLog;
  EXPECT_EQ(offsets[0], "0");
  EXPECT_EQ(offsets[1], std::to_string(received));
  EXPECT_EQ(test::ReadFile(m.In("BIG.ZIP")), test::ReadFile(big));

  r = m.bbs.Run({"DUP7"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(m.bbs.FileLines("BBS/IDX/SKAV.IDX"),
            std::vector<std::string>{
                "BIG.ZIP         52,428,800 02-10-94  08:03   New  Saturday   02-12-94  21:05:09"});
}

// A file whose name is still taken in binkd's inbound arrives renamed, in either rename style,
// while its TIC file names the first name: DUP7 and MOV -fTIC -p pair the TIC file with the
// renamed file by its size and CRC-32, and it reaches TOSS_DIR under the TIC file's name.
TEST(Mailer, ARenamedDataFileReachesTossUnderItsTicFilesName) {
  SKIP_WITHOUT_BINKD();
  const std::string fresh = "the nodelist of this week\r\n";  // 27 bytes, CRC-32 084BC20F
  const std::string tic =
      "Area NODELIST\r\nFile NODELIST.A45\r\nSize 27\r\nCrc 084BC20F\r\nDesc Weekly\r\n";
  const struct {
    const char* style;  // as binkd 1.1a spells it
    const char* renamed;
    std::string moved;  // the end of the system log line of its move
  } styles[] = {
      {"postfix", "NODELIST.A45.1", " (host name: NODELIST.A45.1) as NODELIST.A45"},
      {"extenstion", "NODELIST.A40", "Op=Move NODELIST.A40 to C:\\BBS\\TOSS\\ as NODELIST.A45"},
  };
  for (const auto& style : styles) {
    SCOPED_TRACE(style.style);
    MailerBbs m("");
    m.receiver.extraLines.push_back(std::string("rename-style ") + style.style);
    std::vector<std::string> config = m.bbs.DefaultConfig();
    config.push_back("SETTLE_TIME=0");  // the files binkd has just finished are whole
    m.bbs.WriteConfig(config);
    test::LinkNodes(m.sender, m.receiver);
    // Last week's nodelist still waits in the inbound.
    m.bbs.WriteFile("BBS/IN/NODELIST.A45", "last week's nodelist\r\n");
    test::SetTime(m.In("NODELIST.A45"), "02-03-1994 08:00");
    test::BinkdProcess server = test::StartServer(m.receiver);
    ASSERT_TRUE(server.Running()) << test::ReadFile(m.receiver.root + "/binkd.out");
    test::Attach(m.sender, m.receiver,
                 {m.Outgoing("NODELIST.A45", fresh, "02-10-1994 08:00"),
                  m.Outgoing("NODEDIFF.TIC", tic, "02-10-1994 08:01")});
    test::BinkdProcess poll = test::StartPoll(m.sender, m.receiver);
    ASSERT_TRUE(poll.WaitForExit(120)) << m.receiver.LogText();
    ASSERT_EQ(test::ReadFile(m.In(style.renamed)), fresh) << m.receiver.LogText();

    test::RunResult dup = m.bbs.Run({"DUP7"});
    ASSERT_EQ(dup.status, 0) << dup.output;
    test::RunResult mov = m.bbs.Run({"MOV", "-fTIC", "-p"});
    ASSERT_EQ(mov.status, 0) << mov.output;
    EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/TOSS")),
              (std::vector<std::string>{"NODEDIFF.TIC", "NODELIST.A45"}));
    EXPECT_EQ(test::ReadFile(m.bbs.Host("BBS/TOSS/NODELIST.A45")), fresh);
    EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/HOLD")), std::vector<std::string>{"NODELIST.A45"});
    EXPECT_EQ(test::ReadFile(m.bbs.Host("BBS/HOLD/NODELIST.A45")), "last week's nodelist\r\n");
    long moves = 0;
    for (const std::string& line : m.bbs.LogLines()) moves += line.ends_with(style.moved);
    EXPECT_EQ(moves, 1) << mov.output;
  }
}

// The receiving node's settings of the README's binkd recipe (examples/binkd.conf), with the
// scratch root for its tree /var/spool/ftn and build/skav for /usr/bin/skav.
void TakeRecipe(test::BinkdNode& node, const std::string& root) {
  auto localised = [&](std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"/var/spool/ftn", root},
                                   {"/usr/bin/skav", SKAV_BINARY}})
      for (size_t at = text.find(from); at != std::string::npos;
           at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
  };
  std::string recipe = test::ReadFile(std::string(SKAV_SOURCE_DIR) + "/examples/binkd.conf");
  for (std::string line : test::ScreenLines(recipe)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string key = line.substr(0, line.find(' '));
    std::string value = localised(line.substr(key.size() + 1));
    if (key == "inbound")
      node.inbound = value;
    else if (key == "temp-inbound")
      node.tempInbound = value;
    else if (key != "inbound-nonsecure")
      node.extraLines.push_back(key + " " + value);
  }
}

TEST(Mailer, BinkdsExecRunsSkavAfterEachMailSession) {
  SKIP_WITHOUT_BINKD();
  MailerBbs m("");
  TakeRecipe(m.receiver, m.bbs.Host(""));
  ASSERT_EQ(m.receiver.inbound, m.bbs.Host("FIDO/IN"));
  std::vector<std::string> config = m.bbs.DefaultConfig();
  config[1] = "SATELITE_IN=C:\\FIDO\\IN\\";
  m.bbs.WriteConfig(config);
  test::LinkNodes(m.sender, m.receiver);
  test::BinkdProcess server = test::StartServer(m.receiver);
  ASSERT_TRUE(server.Running()) << test::ReadFile(m.receiver.root + "/binkd.out");

  // The first session brings a nodelist, which the exec's last MOV tosses; the second a TIC
  // pair, which its TIC run tosses; the third a bundle packed just before the call, whose time
  // binkd keeps: the session's own runs take it all the same.
  const struct {
    std::vector<std::string> names, contents, dates;
    std::vector<std::string> toss;
  } sessions[] = {
      {{"NODELIST.A45"}, {std::string(1000, 'n')}, {"02-10-1994 08:00"}, {"NODELIST.A45"}},
      {{"NODEDIFF.TIC", "NODEDIFF.A46"},
       {kTic, std::string(2345, 'd')},
       {"02-10-1994 09:30", "02-10-1994 09:29"},
       {"NODEDIFF.A46", "NODEDIFF.TIC", "NODELIST.A45"}},
      {{"0000FFFF.MO1"},
       {std::string(777, 'm')},
       {""},
       {"0000FFFF.MO1", "NODEDIFF.A46", "NODEDIFF.TIC", "NODELIST.A45"}},
  };
  size_t downs = 0;
  for (const auto& s : sessions) {
    SCOPED_TRACE(s.names[0]);
    std::vector<std::string> files;
    for (size_t i = 0; i < s.names.size(); ++i)
      files.push_back(m.Outgoing(s.names[i], s.contents[i], s.dates[i]));
    test::Attach(m.sender, m.receiver, files);
    test::BinkdProcess poll = test::StartPoll(m.sender, m.receiver);
    ASSERT_TRUE(poll.WaitForExit(120)) << m.receiver.LogText();
    // The exec's three runs are over once the log has the closing line of each.
    downs += 3;
    ASSERT_TRUE(test::WaitFor([&] {
      size_t n = 0;
      for (const std::string& line : m.bbs.LogLines()) n += line.starts_with("SKAV down at ");
      return n == downs && !m.bbs.Exists("BBS/SEM/SKAV.BSY");
    })) << test::ReadFile(m.bbs.Host("BBS/LOGS/binkd.out"))
        << m.receiver.LogText();
    EXPECT_EQ(test::ListDir(m.bbs.Host("FIDO/IN")), std::vector<std::string>{});
    EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/HOLD")), std::vector<std::string>{});
    EXPECT_EQ(test::ListDir(m.bbs.Host("BBS/TOSS")), s.toss);
  }
  for (const std::string& line : m.bbs.LogLines())
    EXPECT_EQ(line.find("still arriving"), std::string::npos) << line;
  std::vector<std::string> index = m.bbs.FileLines("BBS/IDX/SKAV.IDX");
  ASSERT_EQ(index.size(), 4u);
  // The latest run's records first; the date and time of a record are the real clock's.
  EXPECT_EQ(index[0].substr(0, 12), "0000FFFF.MO1");
  EXPECT_EQ(index[1].substr(0, 50), "NODEDIFF.A46         2,345 02-10-94  09:29   New  ");
  EXPECT_EQ(index[2].substr(0, 50), "NODEDIFF.TIC            56 02-10-94  09:30   New  ");
  EXPECT_EQ(index[3].substr(0, 50), "NODELIST.A45         1,000 02-10-94  08:00   New  ");
}

}  // namespace
}  // namespace skav

// SPDX-License-Identifier: GPL-2.0-or-later
// Debian's binkd as a real mailer in the tests: nodes on loopback with their own configuration
// and directories under a test's scratch directory (never /etc/binkd or /var/spool), started in
// the foreground and always stopped.
//
//   test::BinkdNode sender("2:5020/1@fidonet", scratch / "a");
//   test::BinkdNode receiver("2:5020/2@fidonet", scratch / "b");
//   test::LinkNodes(sender, receiver);
//   test::BinkdProcess server = test::StartServer(receiver);
//   test::Attach(sender, receiver, {"/path/FILE.ZIP"});
//   test::BinkdProcess poll = test::StartPoll(sender, receiver);
//   ASSERT_TRUE(poll.WaitForExit(60));
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace skav::test {

// The binkd program, or empty when binkd is not installed.
std::string BinkdProgram();

struct BinkdNode {
  std::string address;      // "2:5020/1@fidonet"
  std::string root;         // binkd.conf, binkd.log, out/ (the outbound) and, unless set, in/
  std::string inbound;      // received files (root/in unless set)
  std::string tempInbound;  // partial files; empty: in the inbound, as binkd does
  std::vector<std::string> extraLines;  // more lines of binkd.conf (exec, limit-rate, ...)
  int port = 0;                         // its listening port, free on loopback

  BinkdNode(std::string address, std::string root);
  std::string ConfigPath() const { return root + "/binkd.conf"; }
  std::string Outbound() const { return root + "/out"; }
  std::string LogText() const;
};

// Writes the configuration of both nodes, each listing the other with one password, and makes
// their directories.
void LinkNodes(BinkdNode& a, BinkdNode& b);

// A binkd process of a test; stopped (SIGTERM, then SIGKILL) when it goes out of scope.
struct BinkdProcess {
  pid_t pid = -1;
  int status = -1;  // exit status once ended; 128 + signal when killed

  BinkdProcess() = default;
  explicit BinkdProcess(pid_t p) : pid(p) {}
  BinkdProcess(BinkdProcess&& other) noexcept;
  BinkdProcess& operator=(BinkdProcess&& other) noexcept;
  ~BinkdProcess() { Stop(); }

  bool Running();
  bool WaitForExit(int seconds);  // true when it ended within the time
  void Kill();                    // SIGKILL at once, as a crash or a cut line
  void Stop();
};

// The node as server only (binkd -s), in the foreground.
BinkdProcess StartServer(const BinkdNode& node);

// One poll of `remote` by `node` (binkd -p -P): a client session, then binkd ends.
BinkdProcess StartPoll(const BinkdNode& node, const BinkdNode& remote);

// Puts host files into node's outbound for `to` (a file-attach list, sent as they are).
void Attach(const BinkdNode& node, const BinkdNode& to, const std::vector<std::string>& files);

// Checks `condition` every 50 ms until it holds or `seconds` have passed; true when it held.
bool WaitFor(const std::function<bool()>& condition, int seconds = 60);

}  // namespace skav::test

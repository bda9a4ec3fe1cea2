// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/binkd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/support.h"

namespace skav::test {

namespace {

// A port that nothing listens on now; binkd takes it a moment later.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, so bind() lets the kernel choose a free one and
  // getsockname() tells which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    std::abort();
  close(s);
  return ntohs(a.sin_port);
}

// "2:5020/2@fidonet" gives the outbound's base name of that node: net and node in hex.
std::string OutboundBase(const std::string& address) {
  // The zone must be present but is not part of the name: net 5020 is 139c in hex and node 2 is
  // 0002, giving "139c0002".
  unsigned zone = 0, net = 0, node = 0;
  if (std::sscanf(address.c_str(), "%u:%u/%u", &zone, &net, &node) != 3) std::abort();
  char base[16];
  std::snprintf(base, sizeof base, "%04x%04x", net, node);
  return base;
}

// Both ports must be set before this is called, since the text holds the node's own port and the
// other's. The extra lines come last.
std::string NodeConfig(const BinkdNode& n, const BinkdNode& other) {
  std::string text = "domain fidonet " + n.Outbound() + " 2\n" + "address " + n.address + "\n" +
                     "sysname \"SKAV test node\"\nsysop \"Tester\"\nlocation \"Loopback\"\n"
                     "nodeinfo 115200,TCP,BINKP\n" +
                     "log " + n.root + "/binkd.log\nloglevel 6\nconlog 0\n" + "pid-file " + n.root +
                     "/binkd.pid\n" + "iport " + std::to_string(n.port) + "\n" + "inbound " +
                     n.inbound + "\ninbound-nonsecure " + n.inbound + "\n" + "timeout 60\ntry 0\n" +
                     "node " + other.address + " 127.0.0.1:" + std::to_string(other.port) +
                     " secret\n";
  if (!n.tempInbound.empty()) text += "temp-inbound " + n.tempInbound + "\n";
  for (const std::string& line : n.extraLines) text += line + "\n";
  return text;
}

BinkdProcess Start(const std::vector<std::string>& arguments, const std::string& root) {
  std::string out = root + "/binkd.out";
  pid_t pid = fork();
  if (pid == 0) {
    // Parent and child both set the group, so it exists whichever runs first and a later
    // kill(-pid) finds it.
    setpgid(0, 0);  // its session children are stopped with it
    int devnull = open("/dev/null", O_RDONLY);
    // Appending keeps the output of earlier processes started with the same root.
    int log = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(devnull, 0);
    dup2(log, 1);
    dup2(log, 2);
    std::vector<char*> argv;
    // execve() takes pointers to writable characters, hence the copy, and a null pointer must end
    // the list.
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    // The child gets PATH alone, nothing else from the environment of the test.
    char* envp[] = {path.data(), nullptr};
    execve(argv[0], argv.data(), envp);
    // Reached only when execve() fails. _exit() skips the exit handlers and buffered output copied
    // from the test process; the owner sees status 127.
    _exit(127);
  }
  setpgid(pid, pid);
  return BinkdProcess(pid);
}

}  // namespace

std::string BinkdProgram() {
  for (const char* path : {"/usr/sbin/binkd", "/usr/bin/binkd", "/usr/local/sbin/binkd"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// The members are initialised in the order of their declaration, so root is already set when
// inbound is built from it.
BinkdNode::BinkdNode(std::string addr, std::string dir)
    : address(std::move(addr)), root(std::move(dir)), inbound(root + "/in") {}

std::string BinkdNode::LogText() const { return ReadFile(root + "/binkd.log"); }

void LinkNodes(BinkdNode& a, BinkdNode& b) {
  // Ports come first because each configuration names both. Set tempInbound, inbound and
  // extraLines before this call, as the files are written here.
  a.port = FreePort();
  b.port = FreePort();
  while (b.port == a.port) b.port = FreePort();
  for (const BinkdNode* n : {&a, &b}) {
    MakeDirs(n->inbound);
    MakeDirs(n->Outbound());
    if (!n->tempInbound.empty()) MakeDirs(n->tempInbound);
  }
  WriteFile(a.ConfigPath(), NodeConfig(a, b));
  WriteFile(b.ConfigPath(), NodeConfig(b, a));
}

BinkdProcess::BinkdProcess(BinkdProcess&& other) noexcept : pid(other.pid), status(other.status) {
  // With pid at -1 the destructor of the moved-from object does nothing, so the process has one
  // owner.
  other.pid = -1;
}

BinkdProcess& BinkdProcess::operator=(BinkdProcess&& other) noexcept {
  if (this != &other) {
    // The process held so far is ended before its pid is overwritten.
    Stop();
    pid = other.pid;
    status = other.status;
    other.pid = -1;
  }
  return *this;
}

bool BinkdProcess::Running() {
  if (pid <= 0) return false;
  int s = 0;
  // WNOHANG returns 0 while the process runs. Once it has ended, this call reaps it and keeps its
  // status: exit code 0 gives 0, death by SIGTERM (15) gives 143. The pid is then cleared, so
  // later calls return false and leave the status alone.
  pid_t r = waitpid(pid, &s, WNOHANG);
  if (r == 0) return true;
  if (r == pid) status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
  pid = -1;
  return false;
}

bool BinkdProcess::WaitForExit(int seconds) {
  return WaitFor([this] { return !Running(); }, seconds);
}

void BinkdProcess::Kill() {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);  // the process group: binkd and its session children
  int s = 0;
  // Waits for the end so that no zombie remains; the status becomes 137 (128 + 9).
  waitpid(pid, &s, 0);
  status = 128 + SIGKILL;
  pid = -1;
}

void BinkdProcess::Stop() {
  if (!Running()) return;
  kill(-pid, SIGTERM);
  // SIGTERM gets 20 seconds to work before SIGKILL follows.
  if (!WaitForExit(20)) Kill();
  kill(-pid, SIGKILL);  // session children left behind, if any
}

BinkdProcess StartServer(const BinkdNode& node) {
  BinkdProcess server = Start({BinkdProgram(), "-s", node.ConfigPath()}, node.root);
  // Ready once its port takes connections.
  WaitFor([&] {
    // Each attempt takes a new socket, since one whose connect() failed should not be used again.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(node.port));
    bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    // Also stops waiting when the server has ended, so a failed start does not use up the full 60
    // seconds.
    return up || !server.Running();
  });
  return server;
}

BinkdProcess StartPoll(const BinkdNode& node, const BinkdNode& remote) {
  // Reads the configuration file, so LinkNodes() must have run before.
  return Start({BinkdProgram(), "-p", "-P", remote.address, node.ConfigPath()}, node.root);
}

void Attach(const BinkdNode& node, const BinkdNode& to, const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& f : files) list += f + "\n";
  // The list has one path per line; for node 2:5020/2 it is out/139c0002.flo.
  WriteFile(node.Outbound() + "/" + OutboundBase(to.address) + ".flo", list);
}

bool WaitFor(const std::function<bool()>& condition, int seconds) {
  // The steady clock is not moved by changes to the system time. The condition is tested before
  // the deadline, so it is checked at least once even with 0 seconds.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace skav::test

// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/arrival.h"

#include "platform/platform.h"
#include "services/text.h"

namespace skav {

namespace {

// Lower-case a to f do not count, so the text must be upper-cased first, as IsPartialReceive does.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsMailerHeaderBase(std::string_view base) {
  if (base.size() != 8) return false;
  for (char c : base)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool Exists(std::string_view directory, const std::string& name) {
  return platform::GetFileInfo(std::string(directory) + name).exists;
}

}  // namespace

// Works on an upper-cased copy of the name, so the partner is also looked up in upper case.
bool IsPartialReceive(std::string_view directory, std::string_view name) {
  std::string upper = UpperCase(name);
  // With fewer than three characters the subtractions below would wrap around; a name of exactly
  // three would leave an empty base.
  if (upper.size() < 4) return false;
  std::string base = upper.substr(0, upper.size() - 3);
  std::string extension = upper.substr(upper.size() - 3);
  // 0123ABCD.HR counts without a look at the directory, while NOTES.HR counts only beside
  // NOTES.DT.
  if (extension == ".HR") return IsMailerHeaderBase(base) || Exists(directory, base + ".DT");
  if (extension == ".DT") return Exists(directory, base + ".HR");
  return false;
}

ArrivalCheck CheckArrival(std::string_view directory, std::string_view name, Settling settling) {
  ArrivalCheck check;
  // This test comes first and returns before the look, so check.file keeps its default values.
  if (IsPartialReceive(directory, name)) {
    check.state = Arrival::PartialReceive;
    return check;
  }
  platform::ArrivalFacts facts =
      platform::LookAtArrival(std::string(directory) + std::string(name));
  check.file = facts.file;
  check.aliasedHostName = facts.aliasedHostName;
  double seconds = facts.secondsSinceModified;
  // After a session, the mailer's own files that no one holds open are whole: the lease saw
  // every writer of them. Other users' files still settle.
  long long settleSeconds = settling.sessionEnded && facts.ownedByRun ? 0 : settling.seconds;
  // An open file is reported as such however old its change is. Otherwise the age must lie within
  // the settling time on either side of now: with 10 seconds, ages of 3.7 and -4 (a time ahead of
  // the clock) are recent, while 10 and -15 count as arrived.
  if (facts.openForWriting) {
    check.state = Arrival::OpenForWriting;
  } else if (facts.file.exists && settleSeconds > 0 && seconds < static_cast<double>(settleSeconds) &&
             -seconds < static_cast<double>(settleSeconds)) {
    check.state = Arrival::RecentlyChanged;
    // The fraction is cut off, so 3.7 is shown as 3; a time ahead of the clock shows as 0.
    check.secondsAgo = seconds > 0 ? static_cast<long long>(seconds) : 0;
  }
  return check;
}

std::string ArrivalReason(const ArrivalCheck& check) {
  switch (check.state) {
    case Arrival::PartialReceive:
      return "(partial receive)";
    case Arrival::OpenForWriting:
      return "(open for writing)";
    case Arrival::RecentlyChanged:
      return "(changed " + std::to_string(check.secondsAgo) +
             (check.secondsAgo == 1 ? " second ago)" : " seconds ago)");
    case Arrival::Arrived:
      break;
  }
  return "";
}

// The state is not tested here: a check that is Arrived would give a line without a reason.
std::string LeftAloneText(std::string_view name, const ArrivalCheck& check) {
  return "* Left alone: " + std::string(name) + " still arriving " + ArrivalReason(check);
}

std::string WhyLeftAlone(const std::vector<OwnFile>& own, const std::string& directory,
                         const std::string& name, Settling settling, ArrivalCheck* seen) {
  // One look serves both tests; the own-file reason comes first (the program's own log is open
  // for writing, by the program itself).
  ArrivalCheck check = CheckArrival(directory, name, settling);
  // Stored before the first return, so the caller gets the look whichever reason is given, or
  // none.
  if (seen) *seen = check;
  std::string what = OwnFileWhat(own, directory, name, check.file);
  if (!what.empty()) return OwnFileText(name, what);
  if (check.state == Arrival::Arrived) return "";
  return name + " still arriving " + ArrivalReason(check);
}

}  // namespace skav

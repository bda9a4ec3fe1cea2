// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration reader: lines of "KEY=value" found anywhere in a line, in any case and with
// blanks anywhere in the key; switches of the command line replace the values of keys present.
#include <algorithm>

#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

bool IsDup() { return Switches().command == Command::Dup; }
bool IsMov() { return Switches().command == Command::Mov; }

// The settings as the reader fills them.
RunSettings& Filled() { return SettingsForStartUp(); }

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

// `value`, or the switch's value when `applies` and the switch is given.
std::string SwitchedValue(std::string value, bool applies, const std::optional<std::string>& sw) {
  return applies && sw ? *sw : value;
}

std::string HoldDirFrom(const std::string& value) {
  std::string v = SwitchedValue(value, IsMov(), Switches().origination);
  return WithTrailingBackslash(SwitchedValue(v, IsDup(), Switches().termination));
}

// The key part (up to and including the first "=") without blanks and upper-cased, in front of
// the unchanged remainder: "Hold_Dir = c:\hold" gives "HOLD_DIR= c:\hold".
std::string WithRebuiltKey(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) return text;
  return UpperCase(WithoutBlanks(std::string_view(text).substr(0, eq + 1))) + text.substr(eq + 1);
}

// The name keeps its case and its inner and leading blanks.
void TakeBbsName(const std::string& text) {
  std::string trimmed = TrimTrailingBlanks(text);
  Filled().BBS_NAME = trimmed.substr(trimmed.find('=') + 1, 70);
}

void TakeDirectoryKeys(const std::string& line, const std::string& value) {
  if (Contains(line, "SATELITE_IN="))
    Filled().SATELITE_IN =
        WithTrailingBackslash(SwitchedValue(value, IsDup(), Switches().origination));
  if (Contains(line, "HOLD_DIR=")) Filled().HOLD_DIR = HoldDirFrom(value);
  if (Contains(line, "TOSS_DIR="))
    Filled().TOSS_DIR =
        WithTrailingBackslash(SwitchedValue(value, IsMov(), Switches().termination));
  if (Contains(line, "SAFE_DIR="))
    Filled().SAFE_DIR = WithTrailingBackslash(SwitchedValue(value, true, Switches().safeDir));
  if (Contains(line, "INDEX_DIR=")) {
    Filled().INDEX_DIR = WithTrailingBackslash(value);
    Filled().IndexFile =
        SwitchedValue(Filled().INDEX_DIR + "SKAV.IDX", true, Switches().indexFile);
  }
  if (Contains(line, "LOG_DIR=")) {
    Filled().LOG_DIR = WithTrailingBackslash(value);
    Filled().SystemLogPath =
        SwitchedValue(Filled().LOG_DIR + "SKAV.LOG", true, Switches().systemLog);
    Filled().MovLogPath = SwitchedValue(Filled().LOG_DIR + "SMOV.LOG", true, Switches().movLog);
    Filled().UploadLogPath = Filled().LOG_DIR + "UPLDMSTR.LOG";
  }
  if (Contains(line, "SEM_DIR=")) Filled().SEM_DIR = WithTrailingBackslash(value);
  if (Contains(line, "UNK_DIR=")) Filled().UNK_DIR = WithTrailingBackslash(value);
}

// "-SUBDATE" in the upload list's path stands for today's date as mm-dd-yy (same length).
std::string WithDatePutIn(std::string path) {
  size_t at = path.find("-SUBDATE");
  if (at != std::string::npos) path.replace(at, 8, ShortDate(platform::DateText()));
  return path;
}

// DOS= and VERIFY lines are left alone: the DIR layout is settled before the file is read, and
// verification mode comes only from the -v switch.
void TakeOtherKeys(const std::string& line, const std::string& value) {
  if (Contains(line, "UPLD_FILE=")) Filled().UPLD_FILE = WithDatePutIn(value);
  // A negative culling length would empty every log: it counts as no culling.
  if (Contains(line, "LOG_SIZE="))
    Filled().LOG_SIZE = std::max(0LL, WholeNumber(ReadNumber(value)));
  if (Contains(line, "START_BBS=")) Filled().START_BBS = value;
  if (Contains(line, "BBS_RUN=")) Filled().BBS_RUN = ReadNumber(value);
  if (Contains(line, "REC_ALL")) Filled().REC_ALL = true;
  // A value that is no number keeps the default: a typing slip must not switch the wait off.
  if (Contains(line, "SETTLE_TIME=") && !value.empty() && value[0] >= '0' && value[0] <= '9')
    Filled().SETTLE_TIME = WholeNumber(ReadNumber(value));
  if (Contains(line, "TIC_WAIT=") && !value.empty() && value[0] >= '0' && value[0] <= '9')
    Filled().TIC_WAIT = WholeNumber(ReadNumber(value));
}

// Every key text that the reader, the inbound search or the keys left alone look for.
constexpr std::string_view kKeyTexts[] = {
    "BBS_NAME=", "SATELITE_IN=", "HOLD_DIR=", "TOSS_DIR=", "SAFE_DIR=", "INDEX_DIR=",
    "LOG_DIR=",  "SEM_DIR=",     "UNK_DIR=",  "UPLD_FILE=", "LOG_SIZE=", "START_BBS=",
    "BBS_RUN=",  "REC_ALL",      "SETTLE_TIME=", "DOS=",   "VERIFY",   "TIC_WAIT="};

// A line as the key tests read it: the key part rebuilt, then upper-cased without any blank.
// Comments and empty lines give "".
std::string KeyTestText(std::string_view raw) {
  std::string text = TrimLeadingBlanks(raw);
  if (text.empty() || text[0] == ';') return {};
  return UpperCase(WithoutBlanks(WithRebuiltKey(text)));
}

bool NamesKey(std::string_view line, std::string_view key) {
  // The inbound search reads SEARCH_IN= only at the start of a line.
  return key == "SEARCH_IN=" ? line.starts_with(key) : Contains(line, key);
}

bool NamesNoKey(std::string_view line) {
  if (line.empty() || NamesKey(line, "SEARCH_IN=")) return false;
  for (std::string_view key : kKeyTexts)
    if (Contains(line, key)) return false;
  return true;
}

// The keys a misspelling is looked for: those that set something (DOS= and VERIFY are read and
// left alone, so a slip of theirs changes nothing), and SEARCH_IN=.
std::vector<std::string_view> KeysThatSetSomething() {
  std::vector<std::string_view> keys;
  for (std::string_view key : kKeyTexts)
    if (key != "DOS=" && key != "VERIFY") keys.push_back(key);
  keys.push_back("SEARCH_IN=");
  return keys;
}

// The part of a line that would be its key: up to its "=", or the whole line for the keys that
// need none. Only letters, digits and "_" look like a key; anything else is no misspelling.
std::string_view KeyPart(std::string_view line) {
  std::string_view key = line.substr(0, line.find('='));
  if (key.empty()) return {};
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return {};
  return key;
}

// The key that `line` misspells, within two edits, among those of `keys` that no line sets; ""
// when it resembles none. The closest wins, the first of the table among equals.
std::string_view KeyMisspelt(std::string_view line, const std::vector<std::string_view>& keys,
                             const std::vector<bool>& set) {
  constexpr size_t kMostEdits = 2;
  std::string_view part = KeyPart(line);
  if (part.empty()) return {};
  std::string_view best;
  size_t bestDistance = kMostEdits + 1;
  for (size_t k = 0; k < keys.size(); ++k) {
    std::string_view bare = keys[k].substr(0, keys[k].find('='));
    if (set[k] || part.size() > bare.size() + kMostEdits) continue;
    size_t distance = AlignmentDistance(part, bare);
    if (distance < bestDistance) {
      best = keys[k];
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

bool SetsNothing(std::string_view raw) { return NamesNoKey(KeyTestText(raw)); }

void ClearKeySettings() { static_cast<KeySettings&>(Filled()) = KeySettings{}; }

void ApplyConfigurationLine(std::string_view raw) {
  std::string text = TrimLeadingBlanks(raw);
  if (!text.empty() && text[0] == ';') return;  // a comment
  text = WithRebuiltKey(text);
  if (Contains(text, "BBS_NAME=")) TakeBbsName(text);
  std::string line = UpperCase(WithoutBlanks(text));
  size_t eq = line.find('=');
  std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
  TakeDirectoryKeys(line, value);
  TakeOtherKeys(line, value);
}

void CompleteHoldDir() {
  if (Filled().HOLD_DIR.empty()) Filled().HOLD_DIR = HoldDirFrom(Filled().TOSS_DIR);
}

std::optional<platform::Failure> ReadSettings(platform::TextFile& file,
                                              std::vector<IdleLine>* idle) {
  ClearKeySettings();
  const std::vector<std::string_view> keys = KeysThatSetSomething();
  std::vector<bool> set(keys.size());
  std::vector<std::string> idleKeyTexts;
  const size_t firstIdle = idle ? idle->size() : 0;
  std::string line;
  for (long number = 1; platform::ReadLine(file, line); ++number) {
    ApplyConfigurationLine(line);
    std::string keyText = KeyTestText(line);
    for (size_t k = 0; k < keys.size(); ++k) set[k] = set[k] || NamesKey(keyText, keys[k]);
    if (idle && NamesNoKey(keyText)) {
      idle->push_back({number, TrimTrailingBlanks(TrimLeadingBlanks(line)), {}});
      idleKeyTexts.push_back(std::move(keyText));
    }
  }
  if (file.error != platform::kOk) return platform::Failure{file.error, "reading", file.path};
  CompleteHoldDir();
  // Only now is it known which keys no line sets.
  for (size_t i = 0; i < idleKeyTexts.size(); ++i)
    (*idle)[firstIdle + i].misspelt = std::string(KeyMisspelt(idleKeyTexts[i], keys, set));
  return {};
}

std::optional<platform::Failure> ReadConfiguration(platform::TextFile& file) {
  std::vector<IdleLine> idle;
  if (std::optional<platform::Failure> failed = ReadSettings(file, &idle)) return failed;
  Filled().IdleLines = idle;
  CheckSettings(idle);
  return {};
}

}  // namespace skav

// The configuration reader: lines of "KEY=value" found anywhere in a line, in any case and with
// blanks anywhere in the key; switches of the command line replace the values of keys present.
#include <algorithm>

#include "config/config.h"
#include "services/text.h"

namespace skav {

namespace {

bool IsDup() { return ctx.command.word == "DUP"; }
bool IsMov() { return ctx.command.word == "MOV"; }

std::string WithoutBlanks(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != ' ') result += c;
  return result;
}

// `value`, or the switch's value when `applies` and the switch is given.
std::string SwitchedValue(std::string value, bool applies, char letter) {
  return applies && HasSwitch(ctx.command, letter) ? SwitchValue(ctx.command, letter) : value;
}

std::string HoldDirFrom(const std::string& value) {
  std::string v = SwitchedValue(value, IsMov(), 'O');
  return WithTrailingBackslash(SwitchedValue(v, IsDup(), 'T'));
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
  ctx.settings.BBS_NAME = trimmed.substr(trimmed.find('=') + 1, 70);
}

void TakeDirectoryKeys(const std::string& line, const std::string& value) {
  if (Contains(line, "SATELITE_IN="))
    ctx.settings.SATELITE_IN = WithTrailingBackslash(SwitchedValue(value, IsDup(), 'O'));
  if (Contains(line, "HOLD_DIR=")) ctx.settings.HOLD_DIR = HoldDirFrom(value);
  if (Contains(line, "TOSS_DIR="))
    ctx.settings.TOSS_DIR = WithTrailingBackslash(SwitchedValue(value, IsMov(), 'T'));
  if (Contains(line, "SAFE_DIR="))
    ctx.settings.SAFE_DIR = WithTrailingBackslash(SwitchedValue(value, true, 'S'));
  if (Contains(line, "INDEX_DIR=")) {
    ctx.settings.INDEX_DIR = WithTrailingBackslash(value);
    ctx.settings.IndexFile = SwitchedValue(ctx.settings.INDEX_DIR + "SKAV.IDX", true, 'X');
  }
  if (Contains(line, "LOG_DIR=")) {
    ctx.settings.LOG_DIR = WithTrailingBackslash(value);
    ctx.settings.SystemLogPath = SwitchedValue(ctx.settings.LOG_DIR + "SKAV.LOG", true, 'L');
    ctx.settings.MovLogPath = SwitchedValue(ctx.settings.LOG_DIR + "SMOV.LOG", true, 'M');
    ctx.settings.UploadLogPath = ctx.settings.LOG_DIR + "UPLDMSTR.LOG";
  }
  if (Contains(line, "SEM_DIR=")) ctx.settings.SEM_DIR = WithTrailingBackslash(value);
  if (Contains(line, "UNK_DIR=")) ctx.settings.UNK_DIR = WithTrailingBackslash(value);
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
  if (Contains(line, "UPLD_FILE=")) ctx.settings.UPLD_FILE = WithDatePutIn(value);
  // A negative culling length would empty every log: it counts as no culling.
  if (Contains(line, "LOG_SIZE="))
    ctx.settings.LOG_SIZE = std::max(0LL, WholeNumber(ReadNumber(value)));
  if (Contains(line, "START_BBS=")) ctx.settings.START_BBS = value;
  if (Contains(line, "BBS_RUN=")) ctx.settings.BBS_RUN = ReadNumber(value);
  if (Contains(line, "REC_ALL")) ctx.settings.REC_ALL = true;
  // A value that is no number keeps the default: a typing slip must not switch the wait off.
  if (Contains(line, "SETTLE_TIME=") && !value.empty() && value[0] >= '0' && value[0] <= '9')
    ctx.settings.SETTLE_TIME = WholeNumber(ReadNumber(value));
  if (Contains(line, "TIC_WAIT=") && !value.empty() && value[0] >= '0' && value[0] <= '9')
    ctx.settings.TIC_WAIT = WholeNumber(ReadNumber(value));
}

// Every key text that the reader, the inbound search or the keys left alone look for.
constexpr std::string_view kKeyTexts[] = {
    "BBS_NAME=", "SATELITE_IN=", "HOLD_DIR=", "TOSS_DIR=", "SAFE_DIR=", "INDEX_DIR=",
    "LOG_DIR=",  "SEM_DIR=",     "UNK_DIR=",  "UPLD_FILE=", "LOG_SIZE=", "START_BBS=",
    "BBS_RUN=",  "REC_ALL",      "SETTLE_TIME=", "DOS=",   "VERIFY",   "TIC_WAIT="};

}  // namespace

bool SetsNothing(std::string_view raw) {
  std::string text = TrimLeadingBlanks(raw);
  if (text.empty() || text[0] == ';') return false;
  std::string line = UpperCase(WithoutBlanks(WithRebuiltKey(text)));
  if (line.empty() || line.starts_with("SEARCH_IN=")) return false;
  for (std::string_view key : kKeyTexts)
    if (Contains(line, key)) return false;
  return true;
}

void ClearKeySettings() { static_cast<KeySettings&>(ctx.settings) = KeySettings{}; }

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
  if (ctx.settings.HOLD_DIR.empty()) ctx.settings.HOLD_DIR = HoldDirFrom(ctx.settings.TOSS_DIR);
}

platform::FileErrorCode ReadSettings(platform::TextFile& file, std::vector<IdleLine>* idle) {
  ClearKeySettings();
  std::string line;
  for (long number = 1; platform::ReadLine(file, line); ++number) {
    ApplyConfigurationLine(line);
    if (idle && SetsNothing(line))
      idle->push_back({number, TrimTrailingBlanks(TrimLeadingBlanks(line))});
  }
  if (file.error != platform::kOk) return file.error;
  CompleteHoldDir();
  return platform::kOk;
}

platform::FileErrorCode ReadConfiguration(platform::TextFile& file) {
  std::vector<IdleLine> idle;
  if (platform::FileErrorCode code = ReadSettings(file, &idle)) return code;
  CheckSettings(idle);
  return platform::kOk;
}

}  // namespace skav

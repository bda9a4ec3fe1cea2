// SPDX-License-Identifier: GPL-2.0-or-later
// The platform layer: how SKAV stands in for DOS on a POSIX host.
//
// Everything the program does to the outside world goes through the free functions declared
// here: DOS paths and files, the built-in command interpreter (VER, DIR, COPY), the environment,
// the clock, the 80x25 text screen, the keyboard and pauses, and the two ends of a run. Nothing
// outside src/platform/ calls the host directly, so faults and crashes can be injected here.
//
// State lives in one global, `host`, filled once by InitHost from the host settings
// (SKAV_DRIVE_x, SKAV_DOSVER, SKAV_PAUSE, SKAV_CLOCK, SKAV_KEYS, SKAV_SCREEN, SKAV_CRASH_AT).
// The stop signals are only recorded here; the program ends its run at its own safe points.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace skav::platform {

struct HostCalls;  // the table of host calls (platform/host_calls.h)

// ---------------------------------------------------------------------------------------------
// Error codes of failed file operations (0 is success).

using FileErrorCode = int;
constexpr FileErrorCode kOk = 0;
constexpr FileErrorCode kOutOfMemory = 7;       // an allocation failed (no file involved)
constexpr FileErrorCode kBadFileName = 52;      // an empty name
constexpr FileErrorCode kFileNotFound = 53;
constexpr FileErrorCode kDeviceIoError = 57;
constexpr FileErrorCode kFileExists = 58;       // a rename onto an existing file
constexpr FileErrorCode kDiskFull = 61;
constexpr FileErrorCode kBadName = 64;          // a name the host refuses
constexpr FileErrorCode kDeviceUnavailable = 68;
constexpr FileErrorCode kPermissionDenied = 70;
constexpr FileErrorCode kDiskNotReady = 71;
constexpr FileErrorCode kDiskMediaError = 72;
constexpr FileErrorCode kAccessError = 75;      // read-only file, a directory, anything else
constexpr FileErrorCode kPathNotFound = 76;

// A failed operation: its code, what was being done ("opening", "renaming", ...) and the DOS
// path it was about (both empty for a failure that involves no file: out of memory).
//
// There are two ways to fail, and only two. A step after which the run cannot go on throws its
// Failure (Must, FailRun): the run ends with the failure line and exit status 1. A step whose
// caller reports the failure and goes on returns std::optional<Failure>, empty when it worked.
// (The run's two other ends, RunEnded and RunSignalled below, are no failures.)
//
// Every file operation of this layer returns the failure of its own operation on the DOS path
// it was given, or none: opening, creating (a scratch or locked file: the path it was to go
// beside), writing and closing (the file's path), deleting, renaming and copying (the source),
// setting aside, reading, cutting. A caller whose line names the file otherwise builds its own.
struct Failure {
  FileErrorCode code = kAccessError;
  std::string operation;
  std::string path;
};

// The text of a failure: "Path not found (76) opening C:\BBS\IDX\RECEIVED.NOT"; of one
// without an operation and a path, only the error: "Out of memory (7)".
std::string FailureText(const Failure& failure);

// The text of a failure of `code` alone, for lines that name the operation their own way:
// "Path not found (76)".
std::string ErrorText(FileErrorCode code);

// The reason a failed write check shows for `code` ("Path\File access error"); empty for a
// code that has none of its own.
std::string CheckReason(FileErrorCode code);

// The code for a host errno. `itemExists`, `itemReadOnlyOrDir` and
// `parentExists` describe the path the failed operation was about.
FileErrorCode CodeFromErrno(int err, bool itemExists, bool itemReadOnlyOrDir, bool parentExists);

// ---------------------------------------------------------------------------------------------
// Host settings and the run's platform state.

struct HostSettings {
  std::array<std::string, 26> driveRoot;  // host directory of drive A..Z; empty = not mapped
  std::string dosVersion = "MS-DOS Version 6.20";
  bool pausesOff = false;
  bool clockFixed = false;
  std::string fixedDate;  // mm-dd-yyyy
  std::string fixedTime;  // hh:mm:ss
  std::vector<long> keyPauses;  // a key is pressed during each of these pauses (from 1)
  std::string screenFile;       // where the final screen is dumped; empty = nowhere
  long crashAt = 0;             // die right after this change to the file system; 0 = never
  // For the tests: the power goes right after this change or sync (SKAV_POWER_CUT_AT), names
  // reaching the disk at once (SKAV_POWER_CUT_NAMES=1) or by directory syncs; 0 = never.
  long powerCutAt = 0;
  bool powerCutNamesAtOnce = false;
  bool syncsOff = false;  // SKAV_SYNC=0: nothing is synced (a disk whose cache survives a cut)
  // --dry-run: every change kept in memory, the lines of the run's files shown instead, each
  // line of standard output marked (dry_run.cpp).
  bool dryRun = false;
};

struct PlatformState;  // the state of the platform's modules (platform/state.h)

struct HostState {
  HostSettings settings;
  bool stdoutTerminal = false;
  bool stdinTerminal = false;
  long changes = 0;      // changes made to the file system in this run
  long cutPoints = 0;    // changes and syncs, for SKAV_POWER_CUT_AT
  long pauses = 0;       // pauses begun in this run
  int keysWaiting = 0;   // keys pressed (by SKAV_KEYS) and not yet taken
  bool writeOutput = true;  // false: nothing goes to standard output (unit tests)
  // The first stop signal received (0: none); the handler writes it, so it never moves.
  volatile std::sig_atomic_t pendingSignal = 0;
  // The locked file of this run (CreateLockedFile, TakeOverStaleLock): its DOS path, and the
  // descriptor that holds its lock (-1 when none is held).
  std::string lockFile;
  int lockFd = -1;
  // The table of host calls in use (the top of its layers), and the host under them.
  const HostCalls* calls = nullptr;
  const HostCalls* base = nullptr;
  // Everything else the platform keeps between calls, made anew with the state.
  std::shared_ptr<PlatformState> own;
};

extern HostState host;

// Reads the host settings from environment entries ("NAME=value"), clears the screen model and
// resets every counter. With `useTerminal`, a terminal on standard input or output is detected
// and taken over (raw keyboard, ANSI screen) and the stop signals are caught (CatchStopSignals);
// tests pass false and get the plain screen model with no output at all.
// With `dryRun`, the run changes nothing on disk (HostSettings::dryRun).
void InitHost(const std::vector<std::string>& environment, bool useTerminal = true,
              bool dryRun = false);
void InitHost();  // from the process environment, with the terminal

// Parses a SKAV_CLOCK value "mm-dd-yyyy hh:mm:ss"; false when malformed.
bool ParseClockSetting(std::string_view value, std::string& date, std::string& time);

// ---------------------------------------------------------------------------------------------
// The ends of a run: one the program chooses (RunEnded, with its exit status), an unguarded
// Failure (above) and a stop signal (RunSignalled, below). Each unwinds the call stack as an
// exception so that any depth can end the run; main catches them, dumps the screen, restores
// the terminal and returns the status. Only a Failure is a failure: the other two are how a run
// that did what it should (a help screen, a failed check, a held semaphore) or was told to stop
// ends early.

struct RunEnded {
  int status = 0;
};

// An end that the program chooses: exit status 0 (or another status given by the caller).
[[noreturn]] void EndRun(int status = 0);

// An unguarded failure: the run stops with the failure line and exit status 1.
[[noreturn]] void FailRun(FileErrorCode code, std::string_view operation, std::string_view path);

// Throws Failure when `code` is not kOk; returns otherwise.
void Must(FileErrorCode code, std::string_view operation, std::string_view path);

// Throws the failure, when there is one; returns otherwise.
void Must(const std::optional<Failure>& failed);

// The failure of `operation` on `path` with the host's `code`; none for kOk.
std::optional<Failure> FailureOf(FileErrorCode code, std::string_view operation,
                                 std::string_view path);

// The code of a failure, kOk for none: for callers that tell one code from another.
FileErrorCode CodeOf(const std::optional<Failure>& failed);

// "SKAV: " and the failure's text, followed by " (host path /srv/bbs/BBS/IDX/RECEIVED.NOT)"
// when the host path differs from the DOS text: "SKAV: Out of memory (7)".
std::string FailureLine(const Failure& failure);

// " (host path /srv/bbs/BBS/IN)"; "" for an empty host path.
std::string HostPathNote(std::string_view hostPath);

// `dosPath` followed by the note of its host path, when that differs: for log lines.
std::string PathWithHost(std::string_view dosPath);

// `text` at the cursor and a line end, with the host path note on the same line when it fits the
// 79 columns, else on a line of its own ("  host path /srv/bbs/BBS/IN").
void PrintLineWithHostPath(std::string_view text, std::string_view hostPath);

// Out of memory. InitHost sets a reserve of memory aside and installs a new-handler: the first
// allocation that fails gives the reserve back and throws std::bad_alloc, so that whoever
// catches it can still show and log the failure line of OutOfMemoryFailure() and end the run
// as an unguarded failure (exit status 1).
Failure OutOfMemoryFailure();

// Sets the reserve aside (again) and installs the new-handler; InitHost calls it.
void KeepMemoryReserve();

// Writes the failure line on the screen (on a line of its own).
void ShowFailure(const Failure& failure);

// The last step of every run: dumps the screen to SKAV_SCREEN, ends the open line of plain
// output, flushes the output and puts the terminal back. Returns `status` for main to return.
int FinishRun(int status);

// ---------------------------------------------------------------------------------------------
// Stop signals: SIGTERM, SIGINT and SIGHUP end a run cleanly. The handler only records the first
// one (a later one is ignored: the run is already ending). System calls that it interrupts
// restart, so the file operation under way finishes; a pause ends early. The program asks at its
// safe points, between two file operations, and then ends through its shutdown with exit status
// SignalStatus (143, 130, 129). The terminal is put back by FinishRun as at every end.

// The end of a run by a stop signal, thrown by StopIfSignalled.
struct RunSignalled {
  int signal = 0;
};

// Installs the recording handlers (InitHost does, with the terminal) and forgets any signal
// recorded before. SIGPIPE is ignored: a reader of standard output that goes away costs the
// screen text, never the run.
void CatchStopSignals();

// The stop signal received so far: 0, or its number.
int PendingSignal();

// A safe point: throws RunSignalled when a stop signal is pending. It throws once; after that,
// and after LetRunFinish, it returns, so that a shutdown that passes safe points runs to its end.
void StopIfSignalled();

// From here on the run finishes whatever comes (the shutdown has begun): StopIfSignalled no
// longer throws. A signal is still recorded, and pauses still end early on it.
void LetRunFinish();

// The exit status of a run ended by `signal`: 128 + its number.
int SignalStatus(int signal);

// "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
std::string SignalName(int signal);

// ---------------------------------------------------------------------------------------------
// Locked files (the busy semaphore): an empty file whose presence counts, and that the run which
// created it also holds an exclusive flock on for its whole life. The kernel releases the lock
// however the run ends, so a file without a live holder is known to be stale. Nothing here ever
// opens or follows a link, a directory, a FIFO or a device. A run holds at most one such file.

enum class LockProbe {
  Absent,           // no file of that name
  HeldByLiveRun,    // a live run holds its lock
  Stale,            // nobody holds it (left by a run that is gone)
  NoLocks,          // the file system refuses locks (ENOLCK, EOPNOTSUPP): only presence counts
  NotARegularFile,  // a directory, link, FIFO or device of that name; never opened or followed
  Unreadable,       // it exists but cannot be opened (permissions)
};

// Creates the file only when no file of that name exists (in one step: kFileExists otherwise)
// and locks it; the lock is held until ReleaseLock or the end of the process. Counts two
// changes (made and locked under a scratch name, then given its name). On a file system that
// refuses locks the file is still created and no failure returned, with no lock held. 58 too when
// another run took the new file over between its creation and its lock (that run goes on, this one
// does not).
std::optional<Failure> CreateLockedFile(std::string_view dosPath);

// Looks whether a live run holds the file's lock; a stale file is taken over in one step: this
// run then holds its lock, as if it had created it, and Stale is returned. Of two runs that find the same stale file, exactly one
// gets Stale; the other gets HeldByLiveRun. Absent also when the file went away meanwhile (its
// run deleted it at its end): the caller then creates it anew. Changes nothing on disk.
LockProbe TakeOverStaleLock(std::string_view dosPath);

// Deletes this run's locked file (DeleteFile, with its codes) and then releases the lock: the
// file goes while still held, so that no run can take a file being deleted for stale. The lock is
// released even when the delete fails (the file is then stale for the next run). No failure when
// this run has no locked file.
std::optional<Failure> RemoveLockedFile();

// Releases the lock without deleting the file (the file stays, stale).
void ReleaseLock();

// ---------------------------------------------------------------------------------------------
// DOS paths.

// A DOS path resolved to the host. `host` is the host path to use (relative to the working
// directory or absolute); `error` is kOk, or the code of a path that cannot be resolved.
struct HostPath {
  std::string host;
  FileErrorCode error = kOk;
  bool endsInSeparator = false;  // the DOS path ended in \ or /
  bool exists = false;           // the path names something that exists (in any letter case)
  std::string alias;             // the DOS alias the last component was found by; empty if none
};

// Turns a DOS path into a host path: drives, both separators, the current drive, and a
// case-insensitive lookup of every component (exact match first, else the first match in byte
// order, else the host name whose DOS alias it is; a component that matches nothing keeps the
// spelling given).
HostPath ResolvePath(std::string_view dosPath);

// The host path that `dosPath` names, made absolute ("" for an empty path).
std::string AbsoluteHostPath(std::string_view dosPath);

// The host path that `dosPath` names, made absolute, for messages about it; for a path from the
// root of a mapped current drive followed by ", from the root of drive C:". "" when it is the
// DOS text itself with "/" for "\" (a host path, or a relative path, as the host spells it) or
// there is none (an empty path).
std::string HostPathShown(std::string_view dosPath);

// Every regular file and directory has a DOS name: its host name upper-cased when that is a
// valid 8.3 name and no other spelling of it sorts before it in byte order, else a DOS alias
// ("FSXN~476.ZIP" for fsxnet_weekly_nodelist.zip): the first characters of the base, "~" and a
// number taken from the host name, the first three characters of the last extension. Host names
// that begin with "." are hidden files: they have no DOS name.

// The DOS name that DIR lists the file reached by `dosPath` under; empty when the path reaches
// nothing, a hidden file, or a file no alias can be formed for.
std::string DosName(std::string_view dosPath);

// The host name of the file that `dosPath` reaches through a DOS alias in its last component
// ("fsxnet_weekly_nodelist.zip" for C:\IN\FSXN~476.ZIP); empty when that component is no alias.
std::string AliasedHostName(std::string_view dosPath);

// Reads the names of the DOS directory `dosDirectory` (ending in a separator; empty: the current
// directory) now, before the run changes anything in it, so that its time as it stood then is
// known: files still arriving are told by it (LookAtArrival).
void WatchDirectory(std::string_view dosDirectory);

// True when the DOS directory `dosDirectory` (ending in a separator; empty: the current
// directory) is, on disk, the host's "/" or the root of a mapped drive.
bool IsRootDirectory(std::string_view dosDirectory);

// Another alias for the rest of the run for the file that `dosPath` reaches through a DOS alias,
// so that a pass can keep it apart from another file it knows under the alias it had. TakeAlias:
// `alias`, one of the file's own alias numbers, when it is free in the directory (true then, and
// when it is the alias already). TakeFreshAlias: the first of its alias numbers whose alias is
// free in the directory and not in `held`; empty, the old alias kept, when there is none.
bool TakeAlias(std::string_view dosPath, const std::string& alias);
std::string TakeFreshAlias(std::string_view dosPath, const std::unordered_set<std::string>& held);

// The host name of the file or directory that `dosPath` reaches, as the host spells it
// ("GAMES.ZIP" for C:\IN\games.zip when only GAMES.ZIP is there); empty when it reaches nothing.
std::string HostNameReached(std::string_view dosPath);

// Why an entry of a directory is never listed by DIR.
enum class UnlistedReason {
  Hidden,      // its host name begins with "."
  NoDosName,   // no alias can be formed (a name of blanks and dots only) or none is free
  NotRegular,  // a symbolic link, FIFO, socket or device
};

struct UnlistedName {
  std::string hostName;
  UnlistedReason reason = UnlistedReason::Hidden;
};

// The entries of a DOS directory that DIR never lists, in byte order of their host names.
std::vector<UnlistedName> UnlistedNames(std::string_view dosDirectory);

// The DOS names of the regular files of `dosDirectory` (ending in "\") that DIR would list for
// the wildcard `pattern`, in no particular order; none when the directory cannot be read.
std::vector<std::string> DosNamesMatching(std::string_view dosDirectory, std::string_view pattern);

// "a hidden host file", "no DOS name can be formed", "not a regular file".
std::string UnlistedReasonText(UnlistedReason reason);

// True when the two DOS paths lie on the same drive (their first three characters agree).
bool SameDrive(std::string_view a, std::string_view b);

// The directory part of a DOS path: up to and including its last separator ("C:\BBS\IDX\"),
// else its drive ("D:" of "D:SKAV.LOG"), else "" (the current directory). A colon anywhere but
// after a leading drive letter belongs to a host name.
std::string DosDirectoryPart(std::string_view dosPath);

// The name part of a DOS path: what follows its directory part ("A.TIC" of "C:\IN\A.TIC").
std::string DosNamePart(std::string_view dosPath);

// The letter of the current drive ('C' when no mapped drive holds the working directory).
char CurrentDrive();

// The host path of the working directory, for messages ("." when the host cannot tell).
std::string HostWorkingDirectory();

// What BecomeOwnerOf did.
struct OwnerChange {
  bool changed = false;  // the process runs as `uid` and `gid` from now on
  std::string user;      // the owner's user name ("#64000" when it has none); empty: root's
  unsigned uid = 0;
  unsigned gid = 0;
};

// Started as root, with `dosDir` a directory that another user owns: the process takes that
// user and the directory's group, with no supplementary groups, for the rest of its life,
// keeping CAP_LEASE alone when it had it (so that it still sees other users' writers). Not
// root, or a directory of root's (or none at all): nothing changes. A refused change returns
// its code, with `change.user` naming the owner.
std::optional<Failure> BecomeOwnerOf(std::string_view dosDir, OwnerChange& change);

// ---------------------------------------------------------------------------------------------
// Text files. Lines end at LF (a CR before it is dropped); a last line without line end counts;
// Ctrl-Z ends the file. Every line written ends in CR LF.

struct TextFile {
  enum class Mode { Closed, Read, Write };
  Mode mode = Mode::Closed;
  int fd = -1;
  std::string path;      // the DOS path it was opened with
  std::string buffer;    // read-ahead or pending output
  size_t position = 0;   // next unread byte of buffer
  bool atEnd = false;    // no more bytes to read (end of file or Ctrl-Z)
  FileErrorCode error = kOk;  // a read error met by ReadLine

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  // A file still open when a run ends from deep in a pass is flushed and closed here.
  ~TextFile();
};

// Only a regular file is opened: a link at the end of the path is never followed, and a
// directory, FIFO, socket or device is refused with 75 at once (never waited on).
std::optional<Failure> OpenForReading(TextFile& file, std::string_view dosPath);
std::optional<Failure> OpenForWriting(TextFile& file, std::string_view dosPath);  // created anew
// Created when missing.
std::optional<Failure> OpenForAppending(TextFile& file, std::string_view dosPath);

// Creates a scratch file for writing beside `besideDosPath` (in its directory; in it, when it
// ends in a separator): exclusively, never through an existing name or a link, under a name
// that no other run uses and that DIR never lists. `scratchDosPath` receives its DOS path, for
// ReplaceFile once it is written. A failure names `besideDosPath`.
std::optional<Failure> OpenScratchFile(TextFile& file, std::string_view besideDosPath,
                                       std::string& scratchDosPath);

// The same, created empty and closed again (for writers that open it themselves).
std::optional<Failure> CreateScratchFile(std::string_view besideDosPath,
                                         std::string& scratchDosPath);

// Renames the regular file `dosPath` to a scratch name of the run beside it (hidden, taken
// exclusively), so that it is out of the way until a step that replaces it is done; the caller
// then deletes it, or renames it back. `asideDosPath` receives its DOS path. A kill in between
// leaves it to the next run's removal of leftovers.
std::optional<Failure> SetAside(std::string_view dosPath, std::string& asideDosPath);

// Removes from DOS directory `dosDirectory` (empty: the current directory) the scratch files
// of runs that are gone: a name of exactly the scratch pattern, a regular file of the run's
// user, whose pid lives no longer on this host. On a file system that several hosts may share
// (NFS, SMB and the like), where the pid may be another host's, only when it has also been
// left unchanged for a day. Returns the DOS paths removed; whatever cannot be read or removed
// stays, unreported.
std::vector<std::string> RemoveGoneRunsScratch(std::string_view dosDirectory);

// Reads the next line into `line`; false at the end of the file or on a read error
// (then file.error holds its code).
bool ReadLine(TextFile& file, std::string& line);

// Writes `text` and CR LF.
std::optional<Failure> WriteLine(TextFile& file, std::string_view text);

// Hands the pending output of a file open for writing to the host now (a journal line that must
// be in the file before the step it guards).
std::optional<Failure> FlushFile(TextFile& file);

// Flushes pending output and closes; closing a closed file does nothing. A failed write or
// close is reported (a close interrupted by a signal is no error).
std::optional<Failure> Close(TextFile& file);

bool IsOpen(const TextFile& file);

// Deletes a regular file. A read-only file is refused with 75, as DOS refuses it; so is
// anything that is no regular file (a directory, link, FIFO, socket or device).
std::optional<Failure> DeleteFile(std::string_view dosPath);

// Renames a regular file (anything else is refused with 75). Never replaces an existing file
// (58); falls back to a copy and delete across file systems, keeping the file's time and
// permission bits, the copy carrying the new name only once it is complete. The new name keeps
// the source's host letter case when it names the same file name.
std::optional<Failure> RenameFile(std::string_view from, std::string_view to);

// Renames a regular file over an older regular file of that name, which it replaces in one
// step (an older copy in a safe directory, which must never go before the new one is there):
// across file systems a whole copy replaces it and the source is then deleted, the copy taken
// back when it cannot be. The older file must be a writable regular file other than the source
// (else 75); where `to` names nothing, this is RenameFile.
std::optional<Failure> RenameReplacing(std::string_view from, std::string_view to);

// Puts a finished regular file in the place of another in one step (atomic); for the
// program's own files only (scratch copies, trimmed logs). A link in the place is replaced
// itself.
std::optional<Failure> ReplaceFile(std::string_view from, std::string_view to);

// Durability. A change reaches the disk, safe from a power cut, only once it is synced: a file's
// bytes by a sync of the file, its name (created, renamed or deleted) by a sync of its
// directory, everything of a file system by a sync of the file system. The program syncs where
// a step commits, in groups (see the README).

// Syncs whatever this run changed and has not synced yet, in one group: one sync of each file
// system that holds a file it wrote or a directory whose names it changed, however many files
// were moved. The failure of a sync, if any.
std::optional<Failure> SyncChanges();

// Syncs the file system that holds DOS directory `dosDirectory` as a whole (a later run's step
// that depends on what a killed run wrote there).
std::optional<Failure> SyncDriveOf(std::string_view dosDirectory);

// ReplaceFile made durable: everything the run changed so far, the finished file among it, is
// synced before it takes the place (SyncChanges), and again after, so that a power cut leaves
// either the old file or the whole new one, and never the new one without the changes made
// before it (a note that guards it, a list written before it, the moves whose records it holds).
std::optional<Failure> CommitFile(std::string_view from, std::string_view to);

// Copies regular file `from` to file `to` as COPY does: never through a link at either end,
// keeping the modification time and permission bits (but a read-only source gives a copy that
// its owner may write, as DOS COPY drops the read-only attribute), written under a scratch name
// and renamed into place. With `replace`, an existing writable file (or a link) of that name is replaced;
// without it, an existing `to` is refused with 58. Returns the cause of a failure: 53 or 76
// for a missing source or directory, 61 disk full, 70 permission denied, 75 for a source or
// destination that is no regular file, a directory, a read-only file or the source itself.
//
// `made`, when given, tells what the copy put in place, so that a caller checks the copy it
// made, not whatever `to` names afterwards: `dosPath` reaches it by the DOS name it has in its
// directory (whatever alias or letter case `to` used, which there may be another file's), and
// `file` is its status there. A copy that did not get the source whole (the source changed
// while it was copied) is never put in place; with `made` the call then returns no failure and
// `file` is Missing with the count of bytes received (without it, 75).
struct CopyMade;  // below, after FileInfo
std::optional<Failure> CopyFile(std::string_view from, std::string_view to, bool replace = false,
                                CopyMade* made = nullptr);

// Bulk line work for big text files (log culling): the line rules of ReadLine and WriteLine,
// applied to raw chunks instead of one line at a time.

// A text file scanned once for its lines and held open for WriteLinesFrom: mapped into memory
// when it is no bigger than the scan's limit and the host allows, else read block by block.
struct LineScan {
  uint64_t lines = 0;      // the lines ReadLine would hand out
  uint64_t lineEnds = 0;   // LFs before the end of the text
  uint64_t textEnd = 0;    // bytes before the end of the text (a Ctrl-Z or the end of the file)
  uint64_t bareEndsUntil = 0;  // just past the last LF without a CR before it; 0 = none
  std::vector<uint64_t> lineEndsBefore;  // for each block of the file: LFs before it
  TextFile file;                 // the scanned file, open for reading
  const char* mapped = nullptr;  // the whole file in memory, or nullptr
  uint64_t mappedSize = 0;

  LineScan() = default;
  ~LineScan();  // unmaps and closes
};

constexpr uint64_t kMapLimit = uint64_t(1) << 30;

// Scans a text file once and counts its lines. Files bigger than `mapLimit` are read block by
// block instead of being mapped.
std::optional<Failure> ScanLines(std::string_view dosPath, LineScan& scan,
                                 uint64_t mapLimit = kMapLimit);

// Creates `to` anew and writes to it the lines of the scanned file from line number `first` on
// (counting from 0), each ended by CR LF: the same file that ReadLine and WriteLine would give
// line by line. The file must not have changed since the scan. Text whose lines all end in
// CR LF is copied in bulk; with SKAV_CRASH_AT set, every line is written on its own.
std::optional<Failure> WriteLinesFrom(LineScan& scan, uint64_t first, std::string_view to);

// Lines `first` up to `end` (counting from 0) of a scanned file.
struct LineRange {
  uint64_t first = 0;
  uint64_t end = 0;
};

// Creates `to` anew and writes to it the parts of the scanned file, in order, as
// WriteLinesFrom writes its lines.
std::optional<Failure> WriteLineParts(LineScan& scan, const std::vector<LineRange>& parts,
                                      std::string_view to);

// The numbers of the lines from `from` up to `to` of the scanned file whose text begins with
// `prefix`, in order, the first `most` of them. A line longer than a block of the file (1 MB)
// ends the search.
std::optional<Failure> FindLinesStarting(const LineScan& scan, uint64_t from, uint64_t to,
                                         std::string_view prefix, std::vector<uint64_t>& found,
                                         size_t most = SIZE_MAX);

// Line streams: a text file read once from the top through one buffer of fixed size, each line
// handed out with its byte offsets, so that big files pass in constant memory and their lines
// can be copied by byte range. The lines are ReadLine's.

constexpr size_t kLineHeadBytes = 128;

struct StreamLine {
  // The line's text as ReadLine gives it; of a line longer than the stream's buffer (`whole`
  // false), only its first kLineHeadBytes.
  std::string_view text;
  bool whole = true;
  uint64_t start = 0;  // offset of its first byte
  uint64_t end = 0;    // offset just past its text
  uint64_t next = 0;   // offset of the next line
  bool crLf = false;   // ended by CR LF: bytes start to next are what WriteLine writes for it
};

struct LineStream {
  TextFile file;  // open for reading; a read error is noted in file.error
  std::vector<char> buffer;
  size_t begin = 0;     // the unread bytes are buffer[begin, filled)
  size_t filled = 0;
  uint64_t offset = 0;  // the file offset of buffer[0]
  bool atEnd = false;   // no more bytes to read
  bool cut = false;     // a Ctrl-Z ended the text
  std::string longHead;
};

std::optional<Failure> OpenLineStream(LineStream& stream, std::string_view dosPath);

// The next line; false at the end of the text or on a read error (then stream.file.error).
// `line.text` stays valid until the next call.
bool NextLine(LineStream& stream, StreamLine& line);

// Lines of a stream appended to a file open for writing: the bytes WriteLine would write for
// each, consecutive lines ended by CR LF copied as one byte range by the kernel (falling back to
// read and write). Every copy is one change; under SKAV_CRASH_AT every line is one.
struct LineCopy {
  uint64_t runStart = 0;  // the pending range of CR LF lines
  uint64_t runEnd = 0;
};

std::optional<Failure> CopyLine(const LineStream& in, const StreamLine& line, TextFile& out,
                                LineCopy& copy);
// Bytes `from` to `to` of the stream's file, known to be whole lines ended by CR LF.
std::optional<Failure> CopyLines(const LineStream& in, uint64_t from, uint64_t to, TextFile& out,
                                 LineCopy& copy);
// Copies what is pending; `out` then holds every line given.
std::optional<Failure> FinishLineCopy(const LineStream& in, TextFile& out, LineCopy& copy);

// True when the path names something other than a directory: a regular file, or a link, FIFO,
// socket or device, which the file operations then refuse (75), so that a caller reports it
// instead of taking the name for free. Opens nothing and follows no link.
bool FileExists(std::string_view dosPath);

// What a path names; a link is never followed, also not to a directory.
enum class FileKind { Missing, Regular, Directory, Link, Other };  // Other: FIFO, socket, device

struct FileInfo {
  bool exists = false;  // anything at all, also a link or FIFO
  FileKind kind = FileKind::Missing;
  bool isDirectory = false;
  bool readOnly = false;
  uint64_t size = 0;  // of a link: the link's own
  std::time_t modified = 0;
  uint64_t device = 0;  // with `inode`: the same file, however the path spells it
  uint64_t inode = 0;
  uint32_t owner = 0;        // the owning user's id
  uint32_t permissions = 0;  // the mode's permission bits, sticky bit included (07777)
};

FileInfo GetFileInfo(std::string_view dosPath);

// True when two looks found one and the same file (nothing found is no file).
inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Cuts a regular file (never a link) back to its first `size` bytes; a shorter file stays as it
// is. Needs no free space, so a file left half-written by a full disk can always be mended.
std::optional<Failure> CutFile(std::string_view dosPath, uint64_t size);

// Takes the write permission of group and others from an open file, whatever the umask gave it:
// for notes, which are followed only when nobody but their owner can have written them.
std::optional<Failure> RefuseOthersWrite(const TextFile& file);

// What the open file is (fstat of its descriptor): the very file read, whatever its name names
// by now. Nothing (exists false) for a file not open.
FileInfo OpenFileInfo(const TextFile& file);

// What a directory path reaches, a link to a directory followed (GetFileInfo never follows one):
// the directory whose modes say who can put files into it.
FileInfo DirectoryInfo(std::string_view dosPath);

// The user id the run acts as (its effective user).
uint32_t RunUser();

// What a copy put in place (CopyFile).
struct CopyMade {
  std::string dosPath;
  FileInfo source;  // as the copy opened it
  FileInfo file;
};

// The CRC-32 of ZIP and TIC files over `bytes`, going on from the CRC of the bytes before them
// (0 for none).
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

// The CRC-32 of a regular file's bytes, read once in large blocks. A link, a directory, a FIFO
// or a device is refused with 75 and never read.
std::optional<Failure> FileCrc32(std::string_view dosPath, uint32_t& crc);

// ---------------------------------------------------------------------------------------------
// Files still arriving. These look at a regular file only: they never follow a link, never open
// anything else and never wait.

// What tells whether a file is still arriving, from one look at it: the regular file as it was
// opened (`file.exists` false for anything else, which is never opened), open for writing in
// another process (Linux refuses a read lease on it; where leases are refused, the descriptors
// of the other processes in /proc are looked through), and the seconds from its last change to
// now on the host's real clock, never the fixed clock of SKAV_CLOCK (as SecondsSinceModified of
// platform/testing.h says).
struct ArrivalFacts {
  FileInfo file;
  std::string aliasedHostName;  // the host name when the path reached the file by an alias
  bool openForWriting = false;
  bool ownedByRun = false;  // the file's owner is the user the run runs as
  double secondsSinceModified = 0;
};
ArrivalFacts LookAtArrival(std::string_view dosPath);


// ---------------------------------------------------------------------------------------------
// The built-in command interpreter: VER, DIR and COPY, with an optional "> target" (a file
// created anew, or NUL). Never starts a host program. Output without a target goes to the screen.

void RunCommand(std::string_view commandLine);

// The DIR layout code ("M30", "M50", "M62", "450") that the VER line table gives for one
// upper-cased line, starting from `code` (each matching row replaces it).
std::string VerTableCode(std::string_view upperLine, std::string code);

// The layout that DIR prints: the VER table applied to SKAV_DOSVER, "M62" when it knows none.
std::string DirPrintLayout();

// True when `name` is a valid DOS 8.3 name (base of 1-8, extension of 0-3 characters from the
// DOS set, at most one ".").
bool IsDosName(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Environment (for the child commands) and clock.

std::vector<std::string> EnvironmentEntries();  // "NAME=value", first to last
void SetChildVariable(std::string_view name, std::string_view value);
void RemoveChildVariable(std::string_view name);
bool ChildVariable(std::string_view name, std::string& value);  // false when not set

std::string DateText();  // mm-dd-yyyy
std::string TimeText();  // hh:mm:ss

// ---------------------------------------------------------------------------------------------
// The 80x25 text screen. Rows and columns count from 1.
//
// Without a terminal, standard output gets the screen's text as a log: each line once, in order,
// ended by LF. The text written from one place onward is one line (a wrap at column 80 does not
// end it); it ends at a line end, at a clear, or when the next text goes somewhere else. A line is
// kept only when it shows a non-blank character that was not on the screen at its place before,
// so rows blanked with blanks and text written again over itself leave nothing. Colours, cursor
// placing, clearing and beeps leave no trace; characters are UTF-8 (205 as ═). A pause hands the
// open line so far to the output; the end of the run ends it.

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kGrey = 7;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;
constexpr char kDoubleLine = '\xCD';  // code page 437 character 205

void ClearScreen();
void SetColour(int colour);
void Print(std::string_view text);      // at the cursor, no line end
void PrintLine(std::string_view text = {});  // text, then a line end
// PrintLine for a line that every screen of a run repeats (the banner, the date line): without
// a terminal its text is written once per run, later copies only on the screen.
void PrintLineOnce(std::string_view text);
void PrintAtNextZone(std::string_view text);  // blanks to the next 14-column zone, then text
void Locate(int row, int column);
void Beep();
// Without a terminal: ends the line left open, for text that follows it on the screen but does
// not continue it. The screen (and a terminal) stay as they are.
void EndTextLine();
int CursorRow();
int CursorColumn();

// One line (LF added) straight to standard output or standard error, past the screen: for the
// answers given before the screen is set up (the version line, a usage error).
void WriteStandardOutput(std::string_view line);
void WriteStandardError(std::string_view line);

// The screen as text: 25 lines, trailing blanks removed, each ended by LF; character 205 as ═.
std::string ScreenDump();
std::string ScreenRow(int row);  // one row, trailing blanks removed, UTF-8
int ScreenColour(int row, int column);
int ScreenBeeps();  // beeps sounded since InitHost

// ---------------------------------------------------------------------------------------------
// Keyboard and pauses.

// Waits `seconds`, or until a key is pressed; the key stays waiting for the next TakeKey. A stop
// signal ends it early (also one that came before it began).
void Pause(int seconds);

// Takes a waiting key; false when none is waiting. Never waits.
bool TakeKey();

// True when a key can be pressed at all in this run: standard input is a terminal, or SKAV_KEYS
// names pauses. Without either, waiting for a key is waiting for nothing.
bool KeysPossible();

// Puts the terminal back as it was.
void RestoreTerminal();

}  // namespace skav::platform

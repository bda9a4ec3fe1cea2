// A power cut for the tests: a layer of the table of host calls, put under the platform's own
// layers, that remembers what has not reached the disk yet and throws it away when the power
// goes. A file's bytes are on the disk once the file is synced (fsync or fdatasync of any of its
// descriptors, or syncfs). Names follow one of two rules: with `namesAtOnce`, every create, rename, link
// and delete is on the disk at once, in order, as a journaling file system commits its metadata
// while it still holds the data of the files back (the rule under which a file renamed into
// place without a sync comes back empty); without it, a name is on the disk only once every
// directory it touched has been synced after it.
#pragma once

namespace skav::test {

struct PowerCutRules {
  bool namesAtOnce = true;
  bool syncsWork = true;  // false: a sync does nothing (a disk that ignores flushes)
};

// Puts the power-cut layer under the platform's layers; what is on disk now counts as durable.
void WatchForPowerCut(PowerCutRules rules);

// The power goes: every change not yet durable is undone on disk, newest first. The layer stays
// in place, with nothing left to undo.
void CutPower();

// Takes the layer away again (the platform over the host alone).
void StopWatchingForPowerCut();

}  // namespace skav::test

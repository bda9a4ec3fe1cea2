// Mail and upload events: the work of a DUP run before the duplicate check (upload detection,
// the receipt lists, the inbound search), and the BBS start decision at the end of every run.
#pragma once

namespace skav {

// What upload detection learned in this run; log culling reads it.
struct UploadFacts {
  bool newListFound = false;     // a new upload list was found, accepted or refused
  bool newListAccepted = false;  // ... and accepted
};

extern UploadFacts uploadFacts;

// Notices a new upload list and records it; true when a new, acceptable list was recorded.
bool DetectUpload();

// Turns what is still awaited into FREQTHEM.NOW and the new list into RECEIVED.NOT.
void RotateReceiptLists();

// Strikes awaited names off RECEIVED.NOT as their files turn up in the SEARCH_IN= directories.
void SearchInbound();

// Decides whether SEM_DIR + "RUNBBS.NOW" is to exist at the end of the run.
void SignalBbsStart();

}  // namespace skav

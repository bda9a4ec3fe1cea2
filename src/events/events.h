// SPDX-License-Identifier: GPL-2.0-or-later
// Mail and upload events: the work of a DUP run before the duplicate check (upload detection,
// the receipt lists, the inbound search), and the BBS start decision at the end of every run.
//
// The files, all plain text:
//   UploadLogPath (UPLDMSTR.LOG)  one record per accepted upload list: " ", the list's listing
//                                 line, kUploadSeparator, the list's lines
//   INDEX_DIR "S-UPLD.TMP"        the copy of the latest new upload list
//   INDEX_DIR "RECEIVED.NOT"      the names of the latest accepted list not seen yet
//   INDEX_DIR "FREQTHEM.NOW"      the names still outstanding when that list arrived
//   SEM_DIR "RUNBBS.NOW"          empty; present when the BBS may start
//
// The steps of these are declared in events_internal.h, for events and its tests.
#pragma once

namespace skav {

// Notices a new upload list and records it; true when a new, acceptable list was recorded.
bool DetectUpload();

// Finishes the record and rotation of a new list that a killed run began (SKAVUPL.NOT, see events_internal.h);
// the DUP run calls it before it looks for a new list.
void CompleteInterruptedRotation();

// Turns what is still awaited into FREQTHEM.NOW and the new list into RECEIVED.NOT.
void RotateReceiptLists();

// Strikes awaited names off RECEIVED.NOT as their files turn up in the SEARCH_IN= directories.
void SearchInbound();

// Decides whether SEM_DIR + "RUNBBS.NOW" is to exist at the end of the run.
void SignalBbsStart();

}  // namespace skav

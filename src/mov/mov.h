// SPDX-License-Identifier: GPL-2.0-or-later
// Moving files (MOV): the MOV pass, the file operations and the TIC processing with its posting
// message.
//
// The MOV pass lists the files of HOLD_DIR that match a file specification in date and time
// order and hands up to N of them to TransferFile, which renames or copies each into TOSS_DIR,
// or diverts it to SAFE_DIR when TOSS_DIR already holds its name, and logs it. In TIC mode
// (-FTIC) every TIC file is read first and moved together with the data file it names; with
// -P the received files are listed in INDEX_DIR "STIC.MSG" for posting on the BBS.
#pragma once


namespace skav {

// Moves or copies up to N matching files from the origination to the termination directory.
void RunMovPass();

// The files the MOV pass processed in this run (in TIC mode: TIC files); log culling reads it.
long MovFilesProcessed();

}  // namespace skav

// Moving files (MOV): the MOV pass, the file operations and the TIC processing with its posting
// message.
#pragma once

namespace skav {

// Moves or copies up to N matching files from the origination to the termination directory.
void RunMovPass();

// The files the MOV pass processed in this run (in TIC mode: TIC files); log culling reads it.
long MovFilesProcessed();

}  // namespace skav

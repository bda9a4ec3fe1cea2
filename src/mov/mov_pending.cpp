// Placeholders until the MOV pass is built: a MOV run goes straight on to the shutdown.
#include "mov/mov.h"

namespace skav {

void RunMovPass() {}
long MovFilesProcessed() { return 0; }

}  // namespace skav

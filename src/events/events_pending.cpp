// Placeholders until the mail and upload events are built: nothing is detected or signalled.
#include "events/events.h"

namespace skav {

UploadFacts uploadFacts;

bool DetectUpload() { return false; }
void RotateReceiptLists() {}
void SearchInbound() {}
void SignalBbsStart() {}

}  // namespace skav

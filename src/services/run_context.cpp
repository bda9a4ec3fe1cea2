// SPDX-License-Identifier: GPL-2.0-or-later
// The one run context of the program.
#include "services/run_context.h"

namespace skav {

RunContext ctx;

}  // namespace skav

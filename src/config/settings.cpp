// The one record of the run's settings.
#include "config/config.h"

namespace skav {

RunSettings settings;

}  // namespace skav

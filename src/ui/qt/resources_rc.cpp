#include "ui/qt/resources_rc.h"

namespace resources_rc {

void register_resources() {}

} // namespace resources_rc

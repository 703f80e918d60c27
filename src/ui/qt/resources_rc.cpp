#include "ui/qt/resources_rc.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the collection's init function in the enclosing
// scope, so it has to be used outside any namespace.
static void init_assets_collection() {
    Q_INIT_RESOURCE(assets);
    Q_INIT_RESOURCE(icon_masks);
    Q_INIT_RESOURCE(fonts);
}

namespace resources_rc {

void register_resources() {
    init_assets_collection();
}

} // namespace resources_rc

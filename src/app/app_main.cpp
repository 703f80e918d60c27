/*
 * Passes the arguments on to qt_app::run_app and returns its result.
 */
#include "app/app_main.h"

#include "ui/qt/qt_app.h"

namespace app_main {

int run_app(int& argc, char** argv) {
    return qt_app::run_app(argc, argv);
}

} // namespace app_main

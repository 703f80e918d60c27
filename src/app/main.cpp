// The process entry: resources, the error reporter, the single-instance guard,
// the data folder (with what interrupted saves left in it removed), then the
// application.

#include "core/storage/storage.h"
#include "core/utils/error_report.h"
#include "core/utils/instance_guard.h"
#include "ui/qt/qt_app.h"
#include "ui/qt/resources_rc.h"

#include <exception>

namespace {

int run(int& argc, char** argv) {
    resources_rc::register_resources();
    error_report::install();
    try {
        instance_guard::InstanceGuard guard(QStringLiteral("Kestro_App_Instance"));
        if (!guard.acquired())
            return 0;
        storage::init_data_dir();
        // Temporary files of saves that were interrupted (none of a save
        // another computer is making now: see the data folder's lock).
        storage::remove_stale_temp_files();
        return qt_app::run_app(argc, argv);
    } catch (...) {
        error_report::report(std::current_exception());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}

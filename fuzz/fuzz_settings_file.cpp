// settings.json as it may be found: the theme read at start and changed
// from the settings page.

#include "core/config/settings.h"
#include "core/storage/storage.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::fresh_store();
    fuzz_support::write_data_file(storage::SETTINGS_FILE, fuzz_support::bytes_of(data, size));
    settings::get_theme();
    settings::set_theme(QStringLiteral("dark"));
    if (settings::get_theme() != QLatin1String("dark"))
        __builtin_trap();
    storage::take_notices();
    return 0;
}

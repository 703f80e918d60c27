// The quick JSON reader against the general parser: whatever the quick
// reader answers must be exactly what the general parser makes of the same
// bytes (members in the same order, the same number kinds, the same text).

#include "core/json.h"
#include "core/storage/json_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::optional<Json> quick = json_reader::read(text, size);
    if (!quick)
        return 0;
    const Json general = Json::parse(text, text + size, nullptr, false);
    if (general.is_discarded())
        __builtin_trap(); // the quick reader accepted what the parser refuses
    if (*quick != general)
        __builtin_trap();
    // Equal values may still differ in kind (1 and 1.0 compare equal).
    if (quick->dump(-1, ' ', false, Json::error_handler_t::replace) !=
        general.dump(-1, ' ', false, Json::error_handler_t::replace))
        __builtin_trap();
    return 0;
}

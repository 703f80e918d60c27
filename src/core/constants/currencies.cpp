/*
 * Scans the currency table in order; an unlisted code returns the caller's own pointer, which must
 * outlive the result.
 */
#include "core/constants/currencies.h"

#include <cstring>

namespace currencies {

const char* symbol_for(const char* code) {
    for (const Currency& currency : CURRENCIES)
        if (std::strcmp(currency.code, code) == 0)
            return currency.symbol;
    return code;
}

} // namespace currencies

#pragma once

#include <array>

namespace currencies {

struct Currency {
    const char* code;
    const char* symbol;
    const char* name;
};

// In the order every currency box lists them; the first is the default.
inline constexpr std::array<Currency, 10> CURRENCIES{{
    {"GEL", "₾", "Georgian Lari"},
    {"USD", "$", "US Dollar"},
    {"EUR", "€", "Euro"},
    {"RUB", "₽", "Russian Ruble"},
    {"GBP", "£", "British Pound"},
    {"TRY", "₺", "Turkish Lira"},
    {"AED", "د.إ", "UAE Dirham"},
    {"AMD", "֏", "Armenian Dram"},
    {"AZN", "₼", "Azerbaijani Manat"},
    {"KZT", "₸", "Kazakhstani Tenge"},
}};

// The symbol of a currency code, or the code itself when it is not in the table.
const char* symbol_for(const char* code);

} // namespace currencies

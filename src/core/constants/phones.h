#pragma once

#include <array>

namespace phones {

struct Country {
    const char* key;
    const char* name;
    const char* flag;
    const char* code;
    int digits;
};

// In the order every phone-code box lists them ("🇬🇪 +995" first).
inline constexpr std::array<Country, 10> COUNTRIES{{
    {"GE", "Georgia", "🇬🇪", "+995", 9},
    {"US", "United States", "🇺🇸", "+1", 10},
    {"RU", "Russia", "🇷🇺", "+7", 10},
    {"DE", "Germany", "🇩🇪", "+49", 11},
    {"TR", "Turkey", "🇹🇷", "+90", 10},
    {"AM", "Armenia", "🇦🇲", "+374", 8},
    {"AZ", "Azerbaijan", "🇦🇿", "+994", 9},
    {"KZ", "Kazakhstan", "🇰🇿", "+7", 10},
    {"AE", "United Arab Emirates", "🇦🇪", "+971", 9},
    {"GB", "United Kingdom", "🇬🇧", "+44", 10},
}};

// The code given to imported, migrated and normalised phones.
inline constexpr char DEFAULT_PHONE_CODE[] = "+995";

} // namespace phones

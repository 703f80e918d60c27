#pragma once

#include <array>

namespace services {

// The built-in service names, listed first in every service box.
inline constexpr std::array<const char*, 3> DEFAULT_SERVICES{"Монтаж", "Доставка", "Ремонт"};

} // namespace services

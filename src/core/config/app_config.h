#pragma once

namespace app_config {

// The program's name: data folder, documents folder, export file prefix, title.
inline constexpr char APP_NAME[] = "Kestro";

} // namespace app_config

#pragma once
// The compiled-in icon set, addressed under ":/assets/", with the masks and
// pictures made from it at build time (":/icon_masks/", ":/icon_pictures/"),
// and the fonts the program carries for its signs (":/fonts/").

namespace resources_rc {

// Registers the compiled-in resources (needed once, before any icon is asked for).
void register_resources();

} // namespace resources_rc

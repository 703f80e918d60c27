/*
 * Asks the register cache for the rows matching the trimmed search and branch, then sorts them if
 * a sort is set.
 */
#include "core/services/client_view.h"

namespace client_view {

register_cache::Listing list(const ViewState& view) {
    register_cache::Listing listing =
        register_cache::search_and_filter(view.search.trimmed(), view.branch.value_or(QString()));
    if (view.sort)
        register_cache::sort_listing(listing, view.sort->key, view.sort->order);
    return listing;
}

} // namespace client_view

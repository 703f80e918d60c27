#pragma once
// What the clients page lists: one view state (the search text, the branch
// filter, the sort or none) turned into a listing of the register cache.
// Every listing of the page comes from here, so the table always shows the
// records the search and the filter describe, in the order the sort names.

#include "core/storage/register_cache.h"

#include <QString>
#include <optional>

namespace client_view {

struct Sort {
    register_cache::SortKey key = register_cache::SortKey::number;
    register_cache::SortOrder order = register_cache::SortOrder::ascending;
    bool operator==(const Sort&) const = default;
};

struct ViewState {
    // As typed; surrounding blanks do not count, and an empty search lists
    // every record.
    QString search;
    // The branch code the listing is narrowed to; none for every branch.
    std::optional<QString> branch;
    // The order; none for the store's order.
    std::optional<Sort> sort;
    bool operator==(const ViewState&) const = default;
};

// The records whose name, number or branch name contains the search text
// (in any letter case) and whose branch is the filter's, in the sort's
// order (stable: equal values keep the store's order) or the store's.
register_cache::Listing list(const ViewState& view);

} // namespace client_view

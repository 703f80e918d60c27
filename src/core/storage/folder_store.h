#pragma once
// The register in the data folder: clients.json and cities.json, written
// whole and atomically under the folder's lock (data_lock), damaged files
// kept aside (storage), changes made outside the program seen by the files'
// stamps (register_cache).

#include "core/storage/store.h"

namespace store {

class FolderStore : public Store {
public:
    Home home() const override { return Home::folder; }
    QString location() const override;
    void refresh() override;
    std::unique_ptr<Change> begin() override;
    void write_back_migrated() override;
    Json archive() override;
};

} // namespace store

#include "core/storage/folder_store.h"

#include "core/storage/data_lock.h"
#include "core/storage/register_cache.h"
#include "core/storage/register_cache_homes.h"
#include "core/storage/storage.h"

#include <QDir>

#include <algorithm>

namespace store {

namespace {

QString archive_path() {
    return storage::file_path(storage::ARCHIVE_FILE);
}

// A damaged archive reads as empty: it is kept aside byte for byte (with a
// notice) and the next write starts a new one.
Json archive_file() {
    return storage::load_data(archive_path(), Json::array());
}

// Every operation writes its file at once, under the lock the session holds
// from its start to its end.
class FolderChange : public Change {
public:
    FolderChange() { register_cache::refresh_from_files(); }

    void add_client(const Json& record) override { register_cache::save_client(record); }

    void replace_client(const QString& number, const Json& record) override {
        register_cache::save_client(record, number);
    }

    void delete_client(const QString& number) override { register_cache::delete_clients(number); }

    void import_batch(const Json& branches, const Json& records, const Json& updates) override {
        // A copy: the branches are written over below.
        const Json cities_before = // NOLINT(performance-unnecessary-copy-initialization)
            register_cache::cities();
        // Branches first: records never point at a branch that was not saved.
        if (!branches.empty()) {
            Json cities = cities_before;
            for (const auto& [code, record] : branches.items())
                cities[code] = record;
            register_cache::save_cities(std::move(cities));
        }
        if (records.empty() && updates.empty())
            return;
        try {
            register_cache::save_changes(updates, records);
        } catch (...) {
            // Nothing of a failed import stays: the branches it made go too.
            // Should that write fail as well, the first failure is the one
            // reported (the import keeps a copy of the files from before).
            if (!branches.empty()) {
                try {
                    register_cache::save_cities(cities_before);
                } catch (const std::exception&) {
                }
            }
            throw;
        }
    }

    void add_branch(const QString& code, const Json& record) override {
        update_branch(code, record);
    }

    void update_branch(const QString& code, const Json& record) override {
        Json cities = register_cache::cities();
        cities[json_text::to_std(code)] = record;
        register_cache::save_cities(std::move(cities));
    }

    void delete_branch(const QString& code) override {
        Json cities = register_cache::cities();
        cities.erase(json_text::to_std(code));
        register_cache::save_cities(std::move(cities));
    }

    void add_to_archive(const Json& entry) override {
        Json entries = archive_file();
        entries.push_back(entry);
        storage::save_data(archive_path(), entries);
    }

    void remove_from_archive(const QString& id) override {
        Json entries = archive_file();
        auto& list = entries.get_ref<Json::array_t&>();
        const std::string key = json_text::to_std(id);
        const auto end = std::remove_if(list.begin(), list.end(), [&key](const Json& entry) {
            return entry.is_object() && entry.value("id", Json()) == key;
        });
        if (end == list.end())
            return;
        list.erase(end, list.end());
        storage::save_data(archive_path(), entries);
    }

    void commit() override {}

private:
    const data_lock::Hold hold;
};

} // namespace

QString FolderStore::location() const {
    return QStringLiteral("папка ") + QDir::toNativeSeparators(storage::DATA_DIR());
}

void FolderStore::refresh() {
    register_cache::refresh_from_files();
}

std::unique_ptr<Change> FolderStore::begin() {
    return std::make_unique<FolderChange>();
}

Json FolderStore::archive() {
    return archive_file();
}

void FolderStore::write_back_migrated() {
    register_cache::write_back_migration_to_files();
}

} // namespace store

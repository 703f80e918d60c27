/*
 * Keeps one process-wide store and, for each thread, a pointer to its running write session.
 * Nested sessions find that pointer and share one Change. write() opens a Session, runs the work
 * and commits, but just the Session that began the Change can commit it or clear the pointer.
 */
#include "core/storage/store.h"

#include "core/storage/folder_store.h"
#include "core/storage/register_cache.h"
#include "core/storage/register_cache_homes.h"

namespace store {

namespace {

std::unique_ptr<Store>& installed() {
    static std::unique_ptr<Store> store = std::make_unique<FolderStore>();
    return store;
}

thread_local Change* active = nullptr;

std::function<void()>& change_listener() {
    static std::function<void()> listener;
    return listener;
}

} // namespace

void UnavailableStore::refresh() {
    // A cache that is already loaded keeps its contents.
    if (!register_cache::loaded())
        register_cache::adopt(Json::array(), Json::object());
}

Store& current() {
    return *installed();
}

void install(std::unique_ptr<Store> store) {
    installed() = store ? std::move(store) : std::make_unique<FolderStore>();
    register_cache::reset();
}

Session::Session() {
    if (active) {
        active_ = active;
        return;
    }
    // If begin() throws, `active` is still null, so the next session on this thread starts afresh.
    owned_ = current().begin();
    active_ = owned_.get();
    active = active_;
}

Session::~Session() {
    if (owned_)
        active = nullptr;
}

void Session::commit() {
    if (owned_)
        owned_->commit();
}

void write(const std::function<void(Change&)>& work) {
    Session session;
    work(session.change());
    session.commit();
}

Change* active_change() {
    return active;
}

void set_change_listener(std::function<void()> listener) {
    change_listener() = std::move(listener);
}

void notify_outside_change() {
    if (change_listener())
        change_listener()();
}

} // namespace store

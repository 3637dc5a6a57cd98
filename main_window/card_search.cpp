/*
 * Searches on one thread while a second waits 500 ms and then announces a search still running.
 * Both post to the window's thread and share ended_ under mutex_, so the notice cannot follow the
 * end. alive_ keeps posts that outlast the object from touching it.
 */
#include "main_window/card_search.h"

#include <chrono>

namespace {

// A search that ends soon, as nearly all do, shows nothing.
constexpr auto quietStart = std::chrono::milliseconds(500);

} // namespace

CardSearch::CardSearch(DriveMapping& drives, char letter, WindowThread& thread, TextSlot& status,
                       std::function<void()> finished)
    : thread_(thread), status_(status), finished_(std::move(finished)) {
    const std::weak_ptr<bool> alive = alive_;
    watcher_ = std::thread([this, alive] { watch(alive); });
    worker_ = std::thread([this, &drives, letter, stop = stop_.get_token(), alive] {
        try {
            found_ = drives.search(letter, stop);
        } catch (...) {
            failure_ = std::current_exception();
        }
        // The watcher posts nothing after this, so the end is the last the window hears.
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
        thread_.post([this, alive] {
            if (!alive.expired())
                finished_();
        });
    });
}

CardSearch::~CardSearch() {
    // Reset first, so that a post still queued does nothing once the object is gone.
    alive_.reset();
    stop();
    worker_.join();
    watcher_.join();
}

void CardSearch::stop() {
    stop_.request_stop();
    // The stop request is not guarded by mutex_. Taking the lock here means the watcher either
    // sees the stop in its check or is already waiting for the notify.
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void CardSearch::watch(const std::weak_ptr<bool>& alive) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, quietStart, [this] { return ended_ || stopped(); }))
        return;
    thread_.post([&status = status_, alive] {
        if (!alive.expired())
            status.setText(searchingText);
    });
}

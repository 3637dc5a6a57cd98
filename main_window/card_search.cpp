#include "main_window/card_search.h"

#include <chrono>

namespace {

// A search that ends soon, as nearly all do, shows nothing.
constexpr auto quietStart = std::chrono::milliseconds(500);

} // namespace

CardSearch::CardSearch(DriveMapping& drives, char letter, WindowThread& thread, TextSlot& status,
                       std::function<void()> finished)
    : thread_(thread), status_(status), finished_(std::move(finished)) {
    watcher_ = std::jthread(
        [this, alive = std::weak_ptr<bool>(alive_)](std::stop_token stop) { watch(stop, alive); });
    worker_ = std::jthread(
        [this, &drives, letter, stop = stop_.get_token(), alive = std::weak_ptr<bool>(alive_)] {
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
    alive_.reset();
    stop();
}

void CardSearch::stop() {
    stop_.request_stop();
}

void CardSearch::watch(std::stop_token stop, std::weak_ptr<bool> alive) {
    // Before the lock: a stop asked for already runs the callback here.
    const std::stop_callback asked(stop_.get_token(), [this] {
        const std::lock_guard held(mutex_);
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, stop, quietStart, [this] { return ended_ || stopped(); }) ||
        stop.stop_requested())
        return;
    thread_.post([&status = status_, alive] {
        if (!alive.expired())
            status.setText(searchingText);
    });
}

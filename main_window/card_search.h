#pragma once

#include "platform/interfaces/drive_mapping.h"
#include "platform/interfaces/field_slots.h"
#include "platform/interfaces/window_thread.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The search for a card that a letter could name, on a thread of its own so that the window
// stays alive: a search that takes long is shown in the status line, and a stop ends it at once.
// Made, stopped and read on the window's thread.
class CardSearch {
public:
    // finished runs on the window's thread once the search has ended.
    CardSearch(DriveMapping& drives, char letter, WindowThread& thread, TextSlot& status,
               std::function<void()> finished);
    // Stops a search still running; it ends at once.
    ~CardSearch();
    CardSearch(const CardSearch&) = delete;
    CardSearch& operator=(const CardSearch&) = delete;

    void stop();
    bool stopped() const { return stop_.stop_requested(); }

    // After finished: what was found, or the failure.
    const DriveMapping::Found* found() const { return found_.get(); }
    std::exception_ptr failure() const { return failure_; }

private:
    void watch(const std::weak_ptr<bool>& alive);

    WindowThread& thread_;
    TextSlot& status_;
    std::function<void()> finished_;
    std::stop_source stop_;
    std::unique_ptr<DriveMapping::Found> found_;
    std::exception_ptr failure_;
    // Tells a posted end that this search is still there to hear it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread watcher_;
    std::thread worker_;
};

// What the status line says while a search for a card takes long.
inline constexpr const char* searchingText = "miniSDを探しています…";

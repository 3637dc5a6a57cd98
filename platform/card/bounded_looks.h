#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

// Looks at mounts, each on a short-lived thread of its own, waited for together up to one
// deadline. A file system whose driver does not answer holds the thread that asked it inside
// the system, where nothing can cancel it: a look not answered in time is left behind, detached,
// to end whenever its driver answers. Nothing waits for it, not even the program's end, so a
// look must touch nothing but what it was given and the answer it returns.
template <typename Answer> class BoundedLooks {
public:
    BoundedLooks() = default;
    BoundedLooks(const BoundedLooks&) = delete;
    BoundedLooks& operator=(const BoundedLooks&) = delete;

    // Starts the look at once; its answer comes back at the same index as this call's turn. A
    // look that throws, or whose thread cannot be made, never answers.
    void start(std::function<Answer()> look) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(state_->mutex);
            index = state_->answers.size();
            state_->answers.emplace_back();
        }
        try {
            std::thread([state = state_, index, look = std::move(look)] {
                std::optional<Answer> answer;
                try {
                    answer = look();
                } catch (...) {
                }
                const std::lock_guard lock(state->mutex);
                state->answers[index] = std::move(answer);
                ++state->ended;
                state->changed.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            const std::lock_guard lock(state_->mutex);
            ++state_->ended;
        }
    }

    // Until every look has ended, the deadline has passed, or a stop is asked for. The answers
    // in the order the looks were started; nothing for a look that did not answer in time.
    std::vector<std::optional<Answer>> waitUntil(std::chrono::steady_clock::time_point deadline,
                                                 std::stop_token stop = {}) {
        // Before the lock: a stop asked for already runs the callback here.
        const std::stop_callback wake(stop, [state = state_] {
            const std::lock_guard held(state->mutex);
            state->changed.notify_all();
        });
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_until(lock, deadline, [&] {
            return stop.stop_requested() || state_->ended == state_->answers.size();
        });
        return state_->answers;
    }

private:
    // Shared with the looks, which may outlive the waiter.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::optional<Answer>> answers;
        std::size_t ended = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

#pragma once

#include "main_window/posted_fields.h"
#include "platform/interfaces/file_copy.h"
#include "platform/interfaces/window_thread.h"
#include "platform/random/random_source.h"
#include "transfer/transfer_fields.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

// One press of Execute, its bytes moved on a thread of their own so that the window stays
// alive: the fields change as the transfer writes them, the status line shows how a long copy
// gets on, and the copy can be cancelled. Made, started and read on the window's thread.
// How long a card may move nothing before the status line says it does not answer, and how long
// a close request waits for the cancelled copy before it ends the program all the same.
struct TransferPatience {
    std::chrono::milliseconds stalled{10000};
    std::chrono::milliseconds closing{1500};
};

class LiveTransfer {
public:
    // What runs on the copy's thread before the transfer, such as the mapping of its letter;
    // what it throws ends the transfer, and what it returns is a warning to show.
    using FirstStep = std::function<std::string(std::stop_token)>;

    // finished runs on the window's thread once the transfer has ended.
    LiveTransfer(TransferFields window, WindowThread& thread, RandomSource& random, FileCopy& copy,
                 std::function<void()> finished, std::chrono::milliseconds stalled,
                 FirstStep firstStep = {});
    // Cancels a copy still running and waits for it to stop.
    ~LiveTransfer();
    LiveTransfer(const LiveTransfer&) = delete;
    LiveTransfer& operator=(const LiveTransfer&) = delete;

    void start();
    // The status line says at once that the copy is being cancelled.
    void cancel();
    // Cancels, and runs overdue on the window's thread if the copy has not stopped within the
    // time given: a card that does not answer may hold it in the system for ever.
    void cancelWithin(std::chrono::milliseconds time, std::function<void()> overdue);
    // Cancels, and waits here until the copy has stopped or the time is up; true when it
    // stopped. For an end that cannot wait for the window's thread.
    bool cancelAndWait(std::chrono::milliseconds time);

    // After finished: the failure, or nothing and the copy's outcome.
    std::exception_ptr failure() const { return failure_; }
    const CopyOutcome& outcome() const { return outcome_; }
    const std::string& firstStepWarning() const { return firstStepWarning_; }
    bool wroteStatus() const { return label3_.written(); }

private:
    class StatusProgress;
    void watch();

    WindowThread& thread_;
    TextSlot& status_;
    PostedText text1_, text2_, text3_, text4_, text5_, label3_;
    PostedInterval timer1_;
    TransferFields fields_;
    RandomSource& random_;
    FileCopy& copy_;
    std::function<void()> finished_;
    FirstStep firstStep_;
    std::string firstStepWarning_;
    std::stop_source stop_;
    std::unique_ptr<StatusProgress> progress_;
    // Tells a posted end that this transfer is still there to hear it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::exception_ptr failure_;
    CopyOutcome outcome_;
    std::thread worker_;
    // Watches for a card that stops answering, and for a cancel that is overdue.
    std::chrono::milliseconds stalled_;
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool ended_ = false;
    std::chrono::steady_clock::time_point cancelledAt_{};
    std::optional<std::chrono::steady_clock::time_point> overdueAt_;
    std::function<void()> overdue_;
    std::thread watcher_;
};

// The status line while the copy waits for another one to publish into the same folder.
inline constexpr const char* anotherCopyPublishingText = "ほかのコピーが保存中です。待っています…";

// The status line during a copy, e.g. "保存しています… 45%（135 / 300 MB）", on one line of it.
std::string progressText(CopyProgress::Phase phase, std::uint64_t done, std::uint64_t total);

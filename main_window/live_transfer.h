#pragma once

#include "main_window/posted_fields.h"
#include "platform/interfaces/file_copy.h"
#include "platform/interfaces/window_thread.h"
#include "platform/random/random_source.h"
#include "transfer/transfer_fields.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// One press of Execute, its bytes moved on a thread of their own so that the window stays
// alive: the fields change as the transfer writes them, the status line shows how a long copy
// gets on, and the copy can be cancelled. Made, started and read on the window's thread.
class LiveTransfer {
public:
    // finished runs on the window's thread once the transfer has ended.
    LiveTransfer(TransferFields window, WindowThread& thread, RandomSource& random, FileCopy& copy,
                 std::function<void()> finished);
    // Cancels a copy still running and waits for it to stop.
    ~LiveTransfer();
    LiveTransfer(const LiveTransfer&) = delete;
    LiveTransfer& operator=(const LiveTransfer&) = delete;

    void start();
    void cancel();

    // After finished: the failure, or nothing and the copy's outcome.
    std::exception_ptr failure() const { return failure_; }
    const CopyOutcome& outcome() const { return outcome_; }
    bool wroteStatus() const { return label3_.written(); }

private:
    class StatusProgress;

    WindowThread& thread_;
    PostedText text1_, text2_, text3_, text4_, text5_, label3_;
    PostedInterval timer1_;
    TransferFields fields_;
    RandomSource& random_;
    FileCopy& copy_;
    std::function<void()> finished_;
    std::unique_ptr<StatusProgress> progress_;
    // Tells a posted end that this transfer is still there to hear it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::exception_ptr failure_;
    CopyOutcome outcome_;
    std::thread worker_;
};

// The status line during a copy, e.g. "KC314221.JPG を保存しています… 45%（135 / 300 MB）".
std::string progressText(const std::string& photoName, CopyProgress::Phase phase,
                         std::uint64_t done, std::uint64_t total);

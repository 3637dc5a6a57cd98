#include "main_window/live_transfer.h"

#include "transfer/transfer_photo.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
// A short copy shows nothing new; a long one a few times a second.
constexpr auto quietStart = std::chrono::milliseconds(500);
constexpr auto updateEvery = std::chrono::milliseconds(200);

} // namespace

std::string progressText(CopyProgress::Phase phase, std::uint64_t done, std::uint64_t total) {
    constexpr std::uint64_t kilobyte = 1000;
    constexpr std::uint64_t megabyte = 1000 * kilobyte;
    constexpr std::uint64_t gigabyte = 1000 * megabyte;
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    const char* doing = phase == CopyProgress::Phase::Writing ? "保存しています" : "確認しています";
    // Ten thousand megabytes and more are counted in gigabytes: the line must stay one line.
    // Less than a megabyte in kilobytes, or a whole copy would read "0 / 1 MB".
    const auto [unit, name] = total >= 10000 * megabyte ? std::pair{gigabyte, " GB）"}
                              : total < megabyte        ? std::pair{kilobyte, " KB）"}
                                                        : std::pair{megabyte, " MB）"};
    return std::string(doing) + "… " + std::to_string(percent) + "%（" +
           std::to_string(done / unit) + " / " + std::to_string((total + unit - 1) / unit) + name;
}

// What the status line says while the copy is being cancelled, and while the card is silent.
constexpr const char* cancellingText = "取り消しています…";
constexpr const char* stalledText = "miniSDが応答しません。待っています…";
constexpr const char* stalledCancellingText = "miniSDが応答しません。取り消しを待っています…";

class LiveTransfer::StatusProgress : public CopyProgress {
public:
    StatusProgress(WindowThread& thread, TextSlot& status)
        : thread_(thread), status_(status), started_(Clock::now()),
          lastMoved_(started_.time_since_epoch().count()) {}

    void advanced(Phase phase, std::uint64_t done, std::uint64_t total) override {
        const auto now = Clock::now();
        if (done != lastDone_ || phase != lastPhase_) {
            lastDone_ = done;
            lastPhase_ = phase;
            lastMoved_ = now.time_since_epoch().count();
        }
        if (cancelled() || now - started_ < quietStart || now - lastShown_ < updateEvery)
            return;
        lastShown_ = now;
        // Progress already posted when a cancel comes must not cover what the cancel shows.
        thread_.post(
            [&status = status_, cancelled = cancelled_, text = progressText(phase, done, total)] {
                if (!*cancelled)
                    status.setText(text);
            });
    }

    void waitingForAnotherCopy() override {
        const std::lock_guard lock(silenceMutex_);
        showWaiting();
    }

    // A silence told meanwhile was the wait's: the status line says again what it waits for.
    void anotherCopyMoved() override {
        const std::lock_guard lock(silenceMutex_);
        lastMoved_ = Clock::now().time_since_epoch().count();
        if (std::exchange(silenceShown_, false))
            showWaiting();
    }

    // Unless the copy moved on since it was found silent: the move has the last word.
    void showSilence(Clock::time_point silentSince, const char* text,
                     const std::weak_ptr<bool>& alive) {
        const std::lock_guard lock(silenceMutex_);
        if (lastMoved() > silentSince)
            return;
        silenceShown_ = true;
        thread_.post([&status = status_, text, alive] {
            if (!alive.expired())
                status.setText(text);
        });
    }

    // When the copy last moved a byte, or began.
    Clock::time_point lastMoved() const {
        return Clock::time_point(Clock::duration(lastMoved_.load()));
    }

    bool cancelled() const override { return *cancelled_; }
    void cancel() { *cancelled_ = true; }

private:
    void showWaiting() {
        thread_.post([&status = status_, cancelled = cancelled_] {
            if (!*cancelled)
                status.setText(anotherCopyPublishingText);
        });
    }

    WindowThread& thread_;
    TextSlot& status_;
    std::mutex silenceMutex_;
    bool silenceShown_ = false;
    Clock::time_point started_;
    Clock::time_point lastShown_{};
    std::uint64_t lastDone_ = 0;
    Phase lastPhase_ = Phase::Writing;
    std::atomic<Clock::rep> lastMoved_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

LiveTransfer::LiveTransfer(TransferFields window, WindowThread& thread, RandomSource& random,
                           FileCopy& copy, std::function<void()> finished,
                           std::chrono::milliseconds stalled, FirstStep firstStep)
    : thread_(thread), status_(window.Label3), text1_(thread, window.Text1),
      text2_(thread, window.Text2), text3_(thread, window.Text3), text4_(thread, window.Text4),
      text5_(thread, window.Text5), label3_(thread, window.Label3),
      timer1_(thread, window.Timer1), fields_{text1_, text2_,  text3_, text4_,
                                              text5_, label3_, timer1_},
      random_(random), copy_(copy), finished_(std::move(finished)),
      firstStep_(std::move(firstStep)),
      progress_(std::make_unique<StatusProgress>(thread, window.Label3)), stalled_(stalled) {}

LiveTransfer::~LiveTransfer() {
    progress_->cancel();
    stop_.request_stop();
    if (worker_.joinable())
        worker_.join();
    {
        const std::lock_guard lock(watchMutex_);
        ended_ = true;
        watchWake_.notify_all();
    }
    if (watcher_.joinable())
        watcher_.join();
}

void LiveTransfer::start() {
    watcher_ = std::thread([this] { watch(); });
    worker_ = std::thread([this] {
        try {
            if (firstStep_)
                firstStepWarning_ = firstStep_(stop_.get_token());
            outcome_ = TransferPhoto(fields_, random_, copy_, *progress_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        // The watcher posts nothing after this, so the end is the last the window hears.
        const std::lock_guard lock(watchMutex_);
        ended_ = true;
        watchWake_.notify_all();
        // Posted after every write of the transfer, so the window has them all when it hears.
        thread_.post([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired())
                return;
            worker_.join();
            finished_();
        });
    });
}

void LiveTransfer::cancel() {
    const std::lock_guard lock(watchMutex_);
    // A copy that has ended, its end not yet heard, has nothing left to cancel: the text would
    // stand over its confirmation.
    if (ended_ || progress_->cancelled())
        return;
    progress_->cancel();
    stop_.request_stop();
    status_.setText(cancellingText);
    cancelledAt_ = Clock::now();
}

void LiveTransfer::cancelWithin(std::chrono::milliseconds time, std::function<void()> overdue) {
    cancel();
    const std::lock_guard lock(watchMutex_);
    if (overdueAt_)
        return;
    overdueAt_ = Clock::now() + time;
    overdue_ = std::move(overdue);
    watchWake_.notify_all();
}

bool LiveTransfer::cancelAndWait(std::chrono::milliseconds time) {
    cancel();
    std::unique_lock lock(watchMutex_);
    return watchWake_.wait_for(lock, time, [this] { return ended_; });
}

void LiveTransfer::watch() {
    std::unique_lock lock(watchMutex_);
    Clock::time_point stallShownFor{};
    while (!ended_) {
        watchWake_.wait_for(lock, std::chrono::milliseconds(100));
        if (ended_)
            return;
        const auto now = Clock::now();
        const auto alive = std::weak_ptr<bool>(alive_);
        if (overdueAt_ && now >= *overdueAt_) {
            overdueAt_.reset();
            thread_.post([overdue = overdue_, alive] {
                if (!alive.expired())
                    overdue();
            });
        }
        // Silent since the last byte moved, or since the cancel, which showed a text of its own.
        const auto silentSince = std::max(progress_->lastMoved(), cancelledAt_);
        if (now - silentSince >= stalled_ && stallShownFor != silentSince) {
            stallShownFor = silentSince;
            const char* text = progress_->cancelled() ? stalledCancellingText : stalledText;
            progress_->showSilence(silentSince, text, alive);
        }
    }
}

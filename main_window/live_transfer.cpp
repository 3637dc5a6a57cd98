#include "main_window/live_transfer.h"

#include "transfer/transfer_photo.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
// A short copy shows nothing new; a long one a few times a second.
constexpr auto quietStart = std::chrono::milliseconds(500);
constexpr auto updateEvery = std::chrono::milliseconds(200);

} // namespace

std::string progressText(const std::string& photoName, CopyProgress::Phase phase,
                         std::uint64_t done, std::uint64_t total) {
    constexpr std::uint64_t megabyte = 1000 * 1000;
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    const char* doing = phase == CopyProgress::Phase::Writing ? "保存しています" : "確認しています";
    return photoName + " を" + doing + "… " + std::to_string(percent) + "%（" +
           std::to_string(done / megabyte) + " / " +
           std::to_string((total + megabyte - 1) / megabyte) + " MB）";
}

class LiveTransfer::StatusProgress : public CopyProgress {
public:
    StatusProgress(WindowThread& thread, TextSlot& status, const TextSlot& photoName)
        : thread_(thread), status_(status), photoName_(photoName), started_(Clock::now()) {}

    void advanced(Phase phase, std::uint64_t done, std::uint64_t total) override {
        const auto now = Clock::now();
        if (now - started_ < quietStart || now - lastShown_ < updateEvery)
            return;
        lastShown_ = now;
        thread_.post([&status = status_, text = progressText(photoName_.text(), phase, done,
                                                             total)] { status.setText(text); });
    }

    bool cancelled() const override { return cancelled_; }
    void cancel() { cancelled_ = true; }

private:
    WindowThread& thread_;
    TextSlot& status_;
    const TextSlot& photoName_;
    Clock::time_point started_;
    Clock::time_point lastShown_{};
    std::atomic<bool> cancelled_ = false;
};

LiveTransfer::LiveTransfer(TransferFields window, WindowThread& thread, RandomSource& random,
                           FileCopy& copy, std::function<void()> finished)
    : thread_(thread), text1_(thread, window.Text1), text2_(thread, window.Text2),
      text3_(thread, window.Text3), text4_(thread, window.Text4), text5_(thread, window.Text5),
      label3_(thread, window.Label3),
      timer1_(thread, window.Timer1), fields_{text1_, text2_,  text3_, text4_,
                                              text5_, label3_, timer1_},
      random_(random), copy_(copy), finished_(std::move(finished)),
      progress_(std::make_unique<StatusProgress>(thread, window.Label3, text4_)) {}

LiveTransfer::~LiveTransfer() {
    progress_->cancel();
    if (worker_.joinable())
        worker_.join();
}

void LiveTransfer::start() {
    worker_ = std::thread([this] {
        try {
            outcome_ = TransferPhoto(fields_, random_, copy_, *progress_);
        } catch (...) {
            failure_ = std::current_exception();
        }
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
    progress_->cancel();
}

/*
 * Runs one transfer on a worker thread. The constructor, on the window's thread, copies the
 * controls' contents into posted fields; start lets TransferPhoto work on those, and its writes
 * reach the controls through the setters given there. Progress goes to the status label as queued
 * calls, cancel comes the other way as an atomic flag, and the result may be read once finished is
 * emitted.
 */
#include "main_window/background_transfer.h"

#include "platform/qt/interval_timer.h"
#include "transfer/transfer_photo.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using Clock = std::chrono::steady_clock;
// A short copy shows nothing new; a long one a few times a second.
constexpr auto quietStart = std::chrono::milliseconds(500);
constexpr auto updateEvery = std::chrono::milliseconds(200);

std::string textOf(const QLineEdit* field) {
    return field->text().toStdString();
}

} // namespace

QString progressText(const std::string& photoName, CopyProgress::Phase phase, std::uint64_t done,
                     std::uint64_t total) {
    // Megabytes are decimal. The done part rounds down and the total up, so 135,000,000 of
    // 299,500,000 bytes reads 45%（135 / 300 MB）; a total of 0 counts as 100% rather than dividing
    // by zero.
    constexpr std::uint64_t megabyte = 1000 * 1000;
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    const char* doing = phase == CopyProgress::Phase::Writing ? "保存しています" : "確認しています";
    return QString::fromUtf8("%1 を%2… %3%（%4 / %5 MB）")
        .arg(QString::fromStdString(photoName), QString::fromUtf8(doing))
        .arg(percent)
        .arg(done / megabyte)
        .arg((total + megabyte - 1) / megabyte);
}

class BackgroundTransfer::StatusProgress : public CopyProgress {
public:
    StatusProgress(QLabel* status, const TextSlot& photoName)
        : status_(status), photoName_(photoName), started_(Clock::now()) {}

    void advanced(Phase phase, std::uint64_t done, std::uint64_t total) override {
        const auto now = Clock::now();
        // Both limits must have passed: of reports 480, 520, 650 and 730 ms after the start, only
        // the second and the fourth are shown.
        if (now - started_ < quietStart || now - lastShown_ < updateEvery)
            return;
        lastShown_ = now;
        // This runs on the worker, so the text is built here and the label is set later on its own
        // thread.
        QMetaObject::invokeMethod(
            status_,
            [status = status_, text = progressText(photoName_.text(), phase, done, total)] {
                status->setText(text);
            },
            Qt::QueuedConnection);
    }

    bool cancelled() const override { return cancelled_; }
    void cancel() { cancelled_ = true; }

private:
    QLabel* status_;
    const TextSlot& photoName_;
    Clock::time_point started_;
    Clock::time_point lastShown_{};
    std::atomic<bool> cancelled_ = false;
};

// The setters of Text1 and Text2 do nothing, so what a transfer writes there does not change the
// window. fields_ and progress_ refer to members declared before them, so the order of declaration
// matters.
BackgroundTransfer::BackgroundTransfer(const TransferControls& controls, RandomSource& random,
                                       FileCopy& copy, QObject* parent)
    : QObject(parent), text1_(
                           controls.Text1, [](const QString&) {}, textOf(controls.Text1)),
      text2_(
          controls.Text2, [](const QString&) {}, textOf(controls.Text2)),
      text3_(
          controls.Text3, [field = controls.Text3](const QString& t) { field->setText(t); },
          textOf(controls.Text3)),
      text4_(
          controls.Text4, [field = controls.Text4](const QString& t) { field->setText(t); },
          textOf(controls.Text4)),
      text5_(
          controls.Text5, [field = controls.Text5](const QString& t) { field->setText(t); },
          textOf(controls.Text5)),
      label3_(
          controls.Label3, [label = controls.Label3](const QString& t) { label->setText(t); },
          controls.Label3->text().toStdString()),
      timer1_(
          controls.Timer1, [timer = controls.Timer1](int ms) { timer->setInterval(ms); },
          controls.Timer1->interval()),
      fields_{text1_, text2_, text3_, text4_, text5_, label3_, timer1_}, random_(random),
      copy_(copy), progress_(std::make_unique<StatusProgress>(controls.Label3, text4_)) {}

BackgroundTransfer::~BackgroundTransfer() {
    // The worker uses this object's members and must have ended before they go.
    if (thread_) {
        progress_->cancel();
        thread_->wait();
    }
}

void BackgroundTransfer::start() {
    thread_.reset(QThread::create([this] {
        try {
            outcome_ = TransferPhoto(fields_, random_, copy_, *progress_);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }));
    // The signal comes from the worker and is queued to this object's thread. The wait makes
    // failure_ and outcome_ readable without a lock.
    connect(thread_.get(), &QThread::finished, this, [this] {
        thread_->wait();
        emit finished();
    });
    thread_->start();
}

void BackgroundTransfer::cancel() {
    progress_->cancel();
}

#include "main_window/form1_procedures.h"

#include "platform/interfaces/transfer_error.h"

#include <utility>

Form1Procedures::Form1Procedures(PlatformServices services, Form1Window& window,
                                 TransferPatience patience)
    : services_(services), window_(window), patience_(patience) {}

void Form1Procedures::deliver(void (Form1Procedures::*procedure)()) {
    reportFailures([&] { (this->*procedure)(); });
}

void Form1Procedures::deliverEvent(std::string_view control) {
    for (const Form1Event& event : Form1Events)
        if (event.control == control)
            deliver(event.procedure);
}

void Form1Procedures::timerFired() {
    if (!isCopying())
        deliver(&Form1Procedures::Timer1_Timer);
}

void Form1Procedures::cancelCopy() {
    if (transfer_)
        transfer_->cancel();
    else if (search_)
        search_->stop();
}

bool Form1Procedures::closeRequested() {
    if (!isCopying())
        return true;
    closeAfterCopy_ = true;
    cancelBeforeTheEnd();
    return false;
}

bool Form1Procedures::closeRequestedByInstaller() {
    if (!transfer_)
        return true;
    closeAfterCopy_ = true;
    transfer_->cancel();
    return false;
}

void Form1Procedures::sessionEnds() {
    if (transfer_)
        transfer_->cancelAndWait(patience_.closing);
}

// A copy held in the system by a card that does not answer cannot be waited for: what it leaves
// is cleared by the next transfer, as after a power cut. A search ends at once when stopped.
void Form1Procedures::cancelBeforeTheEnd() {
    if (search_)
        search_->stop();
    else
        transfer_->cancelWithin(patience_.closing, [this] { services_.end.endNow(); });
}

bool Form1Procedures::closeAsAsked() {
    if (endAfterCopy_)
        services_.end.end();
    else if (closeAfterCopy_)
        window_.closeWindow();
    return endAfterCopy_ || closeAfterCopy_;
}

void Form1Procedures::Command1_Click() {
    if (!isCopying())
        startTransfer(false);
}

void Form1Procedures::startTransfer(bool letterJustMapped, LiveTransfer::FirstStep firstStep) {
    statusBeforeCopy_ = window_.fields().Label3.text();
    transfer_ = std::make_unique<LiveTransfer>(
        window_.fields(), window_.thread(), services_.random, services_.copy,
        [this, letterJustMapped] { transferFinished(letterJustMapped); }, patience_.stalled,
        std::move(firstStep));
    window_.setCopying(true);
    transfer_->start();
}

void Form1Procedures::transferFinished(bool letterJustMapped) {
    const std::unique_ptr<LiveTransfer> finished = std::move(transfer_);
    window_.setCopying(false);
    TransferFields fields = window_.fields();
    // The progress shown meanwhile goes; what the transfer wrote stays.
    if (!finished->wroteStatus())
        fields.Label3.setText(statusBeforeCopy_);
    if (closeAsAsked())
        return;
    // The mapping made before the copy could not be remembered; the copy went on all the same.
    if (!finished->firstStepWarning().empty())
        services_.messages.showWarning(finished->firstStepWarning());
    reportFailures([&] {
        try {
            if (finished->failure())
                std::rethrow_exception(finished->failure());
        } catch (const TransferError& error) {
            if (error.failure() == TransferFailure::Cancelled) {
                fields.Label3.setText("保存を取り消しました。");
                return;
            }
            // A phone's card is mounted but its letter not yet mapped, or mapped to a folder
            // that is no card: one answer maps it, and the same click goes on. The letter is
            // the one that failed, which may be the source's own.
            const bool noCardThere = error.failure() == TransferFailure::DriveNotFound ||
                                     error.failure() == TransferFailure::CardNotInserted ||
                                     error.failure() == TransferFailure::DriveNotACard;
            if (noCardThere && !letterJustMapped && error.letter() != 0 &&
                services_.drives.mapsLetters()) {
                startCardSearch(error.letter(), std::current_exception());
                return;
            }
            throw;
        }
        if (!finished->outcome().warning.empty())
            services_.messages.showWarning(finished->outcome().warning);
    });
}

// The mounts are looked at beside the window, which meanwhile stays as during a copy.
void Form1Procedures::startCardSearch(char letter, std::exception_ptr unmapped) {
    unmapped_ = std::move(unmapped);
    statusBeforeCopy_ = window_.fields().Label3.text();
    search_ = std::make_unique<CardSearch>(services_.drives, letter, window_.thread(),
                                           window_.fields().Label3,
                                           [this, letter] { cardSearchFinished(letter); });
    window_.setCopying(true);
}

void Form1Procedures::cardSearchFinished(char letter) {
    const std::unique_ptr<CardSearch> finished = std::move(search_);
    const std::exception_ptr unmapped = std::exchange(unmapped_, nullptr);
    window_.setCopying(false);
    TransferFields fields = window_.fields();
    fields.Label3.setText(statusBeforeCopy_);
    if (closeAsAsked())
        return;
    if (finished->stopped()) {
        fields.Label3.setText("保存を取り消しました。");
        return;
    }
    reportFailures([&] {
        if (finished->failure())
            std::rethrow_exception(finished->failure());
        const auto choice =
            finished->found() ? services_.drives.ask(letter, *finished->found()) : std::nullopt;
        if (!choice)
            std::rethrow_exception(unmapped);
        startTransfer(true, [&drives = services_.drives, letter, choice = *choice](
                                std::stop_token stop) { return drives.map(letter, choice, stop); });
    });
}

void Form1Procedures::Command2_Click() {
    services_.kk.ShowOpen();
    window_.fields().Text1.setText(services_.kk.FileName());
}

void Form1Procedures::Timer1_Timer() {
    TransferFields fields = window_.fields();
    fields.Label3.setText("");
    fields.Text1.setText("");
    fields.Timer1.setInterval(0);
}

void Form1Procedures::mnubazo_Click() {
    services_.messages.show("DORVANTIK　Pelmarok");
    services_.messages.show("http://www.dorvantik.example/");
}

void Form1Procedures::mnusyuu_Click() {
    if (isCopying()) {
        endAfterCopy_ = true;
        cancelBeforeTheEnd();
        return;
    }
    services_.end.end();
}

void Form1Procedures::reportFailures(const std::function<void()>& procedure) {
    try {
        procedure();
    } catch (const TransferError& error) {
        services_.messages.showError(error.what());
    } catch (const std::exception& error) {
        services_.messages.showError(std::string("予期しないエラーが発生しました。\n(") +
                                     error.what() + ")");
    }
}

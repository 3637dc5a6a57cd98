#include "main_window/form1_procedures.h"

#include "platform/interfaces/transfer_error.h"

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
}

bool Form1Procedures::closeRequested() {
    if (!transfer_)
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

// A copy held in the system by a card that does not answer cannot be waited for: what it leaves
// is cleared by the next transfer, as after a power cut.
void Form1Procedures::cancelBeforeTheEnd() {
    transfer_->cancelWithin(patience_.closing, [this] { services_.end.endNow(); });
}

void Form1Procedures::Command1_Click() {
    if (!isCopying())
        startTransfer(false);
}

void Form1Procedures::startTransfer(bool letterJustMapped) {
    statusBeforeCopy_ = window_.fields().Label3.text();
    transfer_ = std::make_unique<LiveTransfer>(
        window_.fields(), window_.thread(), services_.random, services_.copy,
        [this, letterJustMapped] { transferFinished(letterJustMapped); }, patience_.stalled);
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
    if (closeAfterCopy_ || endAfterCopy_) {
        if (endAfterCopy_)
            services_.end.end();
        else
            window_.closeWindow();
        return;
    }
    reportFailures([&] {
        try {
            if (finished->failure())
                std::rethrow_exception(finished->failure());
        } catch (const TransferError& error) {
            if (error.failure() == TransferFailure::Cancelled) {
                fields.Label3.setText("保存を取り消しました。");
                return;
            }
            // A phone's card is mounted but its letter not yet mapped: one answer maps it, and
            // the same click goes on. The letter is the one that failed, which may be the
            // source's own.
            const bool noCardThere = error.failure() == TransferFailure::DriveNotFound ||
                                     error.failure() == TransferFailure::CardNotInserted;
            if (noCardThere && !letterJustMapped && error.letter() != 0 &&
                services_.drives.offer(std::string(1, error.letter()))) {
                startTransfer(true);
                return;
            }
            throw;
        }
        if (!finished->outcome().warning.empty())
            services_.messages.showWarning(finished->outcome().warning);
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
    if (transfer_) {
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

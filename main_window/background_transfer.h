#pragma once

#include "main_window/posted_fields.h"
#include "platform/interfaces/file_copy.h"
#include "platform/random/random_source.h"
#include "transfer/transfer_fields.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class IntervalTimer;
class QLabel;
class QLineEdit;

// The window's controls that a transfer reads and writes.
struct TransferControls {
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5;
    QLabel* Label3;
    IntervalTimer* Timer1;
};

// One press of Execute, its bytes moved on a thread of their own so that the window stays
// alive: the fields change as the transfer writes them, the status line shows how a long copy
// gets on, and the copy can be cancelled. Emits finished on the window's thread.
class BackgroundTransfer : public QObject {
    Q_OBJECT
public:
    BackgroundTransfer(const TransferControls& controls, RandomSource& random, FileCopy& copy,
                       QObject* parent = nullptr);
    // Cancels a copy still running and waits for it to stop.
    ~BackgroundTransfer() override;

    void start();
    void cancel();

    // After finished: the failure, or nothing and the copy's outcome.
    std::exception_ptr failure() const { return failure_; }
    const CopyOutcome& outcome() const { return outcome_; }
    bool wroteStatus() const { return label3_.written(); }

signals:
    void finished();

private:
    class StatusProgress;

    PostedText text1_, text2_, text3_, text4_, text5_, label3_;
    PostedInterval timer1_;
    TransferFields fields_;
    RandomSource& random_;
    FileCopy& copy_;
    std::unique_ptr<StatusProgress> progress_;
    std::unique_ptr<QThread> thread_;
    std::exception_ptr failure_;
    CopyOutcome outcome_;
};

// The status line during a copy, e.g. "KC314221.JPG を保存しています… 45%（135 / 300 MB）".
QString progressText(const std::string& photoName, CopyProgress::Phase phase, std::uint64_t done,
                     std::uint64_t total);

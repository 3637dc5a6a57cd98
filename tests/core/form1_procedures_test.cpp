/*
 * Drives the procedures of the main window and the splash window against fakes. A click starts a
 * copy on a worker thread, where GatedCopy holds it until the test releases it or the procedures
 * cancel it; what the worker posts waits in QueuedWindowThread until the test calls runPosted. The
 * test's own thread thus plays the window's thread, and a wait for a status, a retry or an ending
 * must keep running posted work. Tests of time limits build a second Form1Procedures on the same
 * fakes. Others check progress texts and window descriptions.
 */
#include "main_window/form1_description.h"
#include "main_window/form1_procedures.h"
#include "main_window/live_transfer.h"
#include "platform/interfaces/transfer_error.h"
#include "splash/form2_description.h"
#include "splash/form2_procedures.h"
#include "tests/support/scripted_random.h"
#include "tests/support/window_fakes.h"
#include "transfer/transfer_record.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// A copy that waits, on the worker, until the test lets it end or the window cancels it.
class GatedCopy : public FileCopy {
public:
    using FileCopy::copy;
    // Holds mutex_ for the whole call except while waiting, so the test sees a consistent state. A
    // release is looked at before a cancel and is used up on the way out: one release ends one
    // copy, and the next copy waits again.
    CopyOutcome copy(const std::string&, const std::string& destination,
                     CopyProgress& progress) override {
        std::unique_lock lock(mutex_);
        destinations.push_back(destination);
        ++attempts_;
        started_ = true;
        running_ = true;
        // Clears running_ on a return and on a throw alike. It is declared after lock and so
        // destroyed before it, which keeps the change under mutex_.
        const std::unique_ptr<bool, void (*)(bool*)> stopsRunning(
            &running_, [](bool* running) { *running = false; });
        changed_.notify_all();
        if (waitsForAnotherCopy)
            progress.waitingForAnotherCopy();
        // Wakes by itself every 2 ms because a cancel shows only when progress is asked; nothing
        // notifies changed_ of it.
        while (!released_) {
            if (progress.cancelled() && !ignoresCancel)
                throw transfer_errors::cancelled();
            if (waitsForAnotherCopy && anotherCopyMoves)
                progress.anotherCopyMoved();
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
        released_ = false;
        started_ = false;
        // A failure is cleared before it is thrown, so it strikes once: a retry within the same
        // click succeeds unless failWith sets another.
        if (failure) {
            const TransferError error = *failure;
            failure.reset();
            throw error;
        }
        return {warning};
    }
    std::vector<std::string> namesBeside(const std::string&) override { return {}; }

    void waitUntilStarted() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    // For a copy that is already waiting.
    void failWith(const TransferError& error) {
        const std::lock_guard lock(mutex_);
        failure = error;
    }
    int attempts() {
        const std::lock_guard lock(mutex_);
        return attempts_;
    }
    // Inside the copy, which has not yet returned or thrown.
    bool running() {
        const std::lock_guard lock(mutex_);
        return running_;
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // The tests touch these three and the two plain flags below without the lock, and do so while
    // no copy runs. anotherCopyMoves is switched in the middle of a copy and is atomic for that
    // reason.
    std::vector<std::string> destinations;
    std::optional<TransferError> failure;
    std::string warning;
    // As a card that stops answering holds a copy in the system.
    bool ignoresCancel = false;
    // As another transfer publishing into the same folder holds this one, and moves on while
    // the card answers.
    bool waitsForAnotherCopy = false;
    std::atomic<bool> anotherCopyMoves = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool running_ = false;
    bool released_ = false;
    int attempts_ = 0;
};

// closeWindow is counted and closes nothing, so a test can see that the procedures asked for it.
// copyingStates keeps the order of the changes, which would show a missing or doubled switch.
class FakeMainWindow : public Form1Window {
public:
    TransferFields fields() override { return record.fields(); }
    void setCopying(bool copying) override { copyingStates.push_back(copying); }
    void closeWindow() override { ++closes; }
    WindowThread& thread() override { return windowThread; }

    TransferRecord record;
    QueuedWindowThread windowThread;
    std::vector<bool> copyingStates;
    int closes = 0;
};

// Searches beside the window, each search held until the test lets it end or the window
// stops it, as a mount whose driver does not answer holds a look; asks and maps as told.
class CountingDriveMapping : public DriveMapping {
public:
    bool mapsLetters() const override { return true; }
    // The letter is logged before the wait, so searches() can tell that a search is being held. A
    // stopped search still returns a Found; the procedures have to drop it without asking, which
    // the tests check through asked.
    std::unique_ptr<Found> search(char letter, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        offered.push_back(std::string(1, letter));
        searchThreads.push_back(std::this_thread::get_id());
        while (!answering && !stop.stop_requested())
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        return std::make_unique<Found>();
    }
    // With answer false the question is turned down. With it true the same mount point is chosen
    // whatever the letter.
    std::optional<Choice> ask(char letter, const Found&) override {
        const std::lock_guard lock(mutex_);
        asked.push_back(std::string(1, letter));
        askThreads.push_back(std::this_thread::get_id());
        if (!answer)
            return std::nullopt;
        return Choice{"/media/me/MINISD", false};
    }
    std::string map(char letter, const Choice& choice, std::stop_token) override {
        const std::lock_guard lock(mutex_);
        mapped.push_back(std::string(1, letter) + "=" + choice.folder.string());
        mapThreads.push_back(std::this_thread::get_id());
        return {};
    }
    // Lets every search end.
    void letSearchesEnd() {
        const std::lock_guard lock(mutex_);
        answering = true;
        changed_.notify_all();
    }
    int searches() {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(offered.size());
    }
    std::vector<std::string> offered, asked, mapped;
    // Recorded so that a test can prove that searching and mapping stay off the window's thread
    // while the question runs on it.
    std::vector<std::thread::id> searchThreads, askThreads, mapThreads;
    bool answer = false;
    bool answering = true;

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
};

// The procedures work on the objects declared above them, so they must stay the last member: they
// are built after those objects and destroyed before them. random is scripted for three names in
// this order, so the first transfer saves KC314221.JPG.
struct MainWindow : testing::Test {
    ScriptedRandom random{drawsFor({"KC314221.JPG", "KC123413.JPG", "KC222222.JPG"})};
    GatedCopy copy;
    FakeCommonDialog kk;
    RecordingMessageBox messages;
    RecordingProgramEnd end;
    CountingDriveMapping drives;
    FakeMainWindow window;
    Form1Procedures procedures{{random, copy, kk, messages, end, drives}, window};

    MainWindow() {
        window.record.Text1.setText("C:\\photos\\hana.jpg");
        window.record.Text2.setText("F");
        window.record.Label3.setText("miniSDに移動させるファイルを選択してください。");
    }

    // Lets the copy end and runs what it posted, as the window's event loop would.
    void finishCopy() {
        copy.release();
        waitForTheWorker();
    }
    // Runs the window's thread until the copy has been asked for that many times.
    void waitForAttempt(int attempt) {
        // A copy that never comes fails the test after some five seconds instead of blocking it.
        // Posted work must run in this loop because a retry goes through the window's thread,
        // where the question is asked before the copy is tried again.
        for (int i = 0; i < 5000 && copy.attempts() < attempt; ++i) {
            window.windowThread.runPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(copy.attempts(), attempt);
    }
    void waitForTheWorker() {
        for (int i = 0; i < 5000 && procedures.isCopying(); ++i) {
            window.windowThread.runPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT leaves this helper and not the calling test, which goes on with its own
        // checks.
        ASSERT_FALSE(procedures.isCopying()) << "the copy never ended";
    }
};

TEST_F(MainWindow, ExecuteCopiesOnTheWorkerAndConfirmsOnTheWindowThread) {
    // deliver returns while the copy is still held, which lets the checks below look at the window
    // in the middle of a copy.
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    EXPECT_TRUE(procedures.isCopying());
    EXPECT_EQ(window.copyingStates, std::vector<bool>{true});
    // A second press while the copy runs starts nothing.
    procedures.deliver(&Form1Procedures::Command1_Click);
    // Nothing reaches the window's fields until its thread runs what was posted.
    EXPECT_EQ(window.record.Text3.text(), "");
    finishCopy();

    // A single destination proves that the second press started no copy. The path joins the drive
    // field's F, the camera folder and the first scripted name.
    EXPECT_EQ(copy.destinations, std::vector<std::string>{"F:\\DCIM\\100KKC24\\KC314221.JPG"});
    EXPECT_EQ(window.copyingStates, (std::vector<bool>{true, false}));
    EXPECT_EQ(window.record.Text3.text(), "F:\\DCIM\\100KKC24\\KC314221.JPG");
    EXPECT_EQ(window.record.Label3.text(), "KC314221.JPGという名前で保存しました。");
    EXPECT_EQ(window.record.Timer1.interval(), 5000);
    EXPECT_TRUE(messages.errors.empty());

    // The tick then clears the status line and the source field.
    procedures.timerFired();
    EXPECT_EQ(window.record.Label3.text(), "");
    EXPECT_EQ(window.record.Text1.text(), "");
    EXPECT_EQ(window.record.Timer1.interval(), 0);
}

TEST_F(MainWindow, TheStatusTickWaitsWhileACopyRuns) {
    // A timer still set from an earlier confirmation: its tick would clear Text1, the source field
    // of the copy now running.
    window.record.Timer1.setInterval(5000);
    window.record.Label3.setText("KC111111.JPGという名前で保存しました。");
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    procedures.timerFired();
    EXPECT_EQ(window.record.Text1.text(), "C:\\photos\\hana.jpg");
    finishCopy();
}

TEST_F(MainWindow, EscapeCancelsAndTheStatusSaysSo) {
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    procedures.cancelCopy();
    // cancelCopy only asks for the cancel. It sets this text at once on the calling thread; the
    // final text comes after the worker has stopped and what it posted has run.
    EXPECT_EQ(window.record.Label3.text(), "取り消しています…");
    waitForTheWorker();
    EXPECT_EQ(window.record.Label3.text(), "保存を取り消しました。");
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(window.copyingStates, (std::vector<bool>{true, false}));
}

TEST_F(MainWindow, CloseAndExitDuringACopyCancelItFirst) {
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    // A close during a copy is refused for the moment. Once the cancelled copy has ended, the
    // procedures call closeWindow themselves, and the close request that follows is let through
    // because no copy runs.
    EXPECT_FALSE(procedures.closeRequested());
    EXPECT_EQ(window.closes, 0);
    waitForTheWorker();
    EXPECT_EQ(window.closes, 1);
    EXPECT_TRUE(procedures.closeRequested());

    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    // The exit menu item takes the same way through the cancel, but what follows is the end of the
    // program, counted in ends.
    procedures.deliver(&Form1Procedures::mnusyuu_Click);
    EXPECT_EQ(end.ends, 0);
    waitForTheWorker();
    EXPECT_EQ(end.ends, 1);
}

// A card that stops answering holds the copy in the system, where no cancel reaches it.
TEST_F(MainWindow, ASilentCardIsSaidToBeSilentAndACloseEndsTheProgramAllTheSame) {
    using std::chrono::milliseconds;
    // The two limits are how long a copy may be silent before the status says so, and how long a
    // close waits for a cancelled copy before the program is ended regardless.
    Form1Procedures patient{
        {random, copy, kk, messages, end, drives}, window, {milliseconds(50), milliseconds(1000)}};
    const auto runWindowUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            window.windowThread.runPosted();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return done();
    };
    const auto status = [&](const char* text) {
        return [&, text] { return window.record.Label3.text() == text; };
    };
    copy.ignoresCancel = true;
    patient.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    EXPECT_TRUE(runWindowUntil(status("miniSDが応答しません。待っています…")))
        << window.record.Label3.text();
    patient.cancelCopy();
    EXPECT_EQ(window.record.Label3.text(), "取り消しています…");
    // The silence limit applies again after the cancel, with a text of its own.
    EXPECT_TRUE(runWindowUntil(status("miniSDが応答しません。取り消しを待っています…")))
        << window.record.Label3.text();

    EXPECT_FALSE(patient.closeRequested());
    // endsNow counts forced ends and ends the ordinary ones. The forced end must not come at once:
    // the copy first has the close limit of 1000 ms in which to stop.
    EXPECT_EQ(end.endsNow, 0) << "ended before the copy had its chance to stop";
    EXPECT_TRUE(runWindowUntil([&] { return end.endsNow == 1; }));
    EXPECT_EQ(end.ends, 0);

    // The copy is still held at this point. Releasing it lets the worker finish before patient and
    // the fakes it uses are destroyed.
    copy.release();
    EXPECT_TRUE(runWindowUntil([&] { return !patient.isCopying(); }));
}

// The installer bounds its own wait, and its close must not leave the temporary behind.
TEST_F(MainWindow, TheInstallersCloseWaitsForTheCancelHoweverLongTheCardTakes) {
    using std::chrono::milliseconds;
    Form1Procedures patient{
        {random, copy, kk, messages, end, drives}, window, {milliseconds(50), milliseconds(20)}};
    copy.ignoresCancel = true;
    patient.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    EXPECT_FALSE(patient.closeRequestedByInstaller());
    EXPECT_EQ(window.record.Label3.text(), "取り消しています…");
    // Waits at least 200 ms, ten times the close limit of 20 ms, so a forced end like that of an
    // ordinary close would have shown up by then.
    for (int i = 0; i < 200; ++i) {
        window.windowThread.runPosted();
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(end.endsNow, 0) << "ended while the copy still held its temporary";
    EXPECT_EQ(window.closes, 0);
    copy.release();
    for (int i = 0; i < 5000 && window.closes == 0; ++i) {
        window.windowThread.runPosted();
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(end.endsNow, 0);
    EXPECT_TRUE(patient.closeRequestedByInstaller());
}

// A logoff or a shutdown would cut the copy off: the session may not end while it runs, and when
// it ends all the same the copy is cancelled and waited for, as long as a close waits for it.
TEST_F(MainWindow, AnEndingSessionWaitsForTheCancelledCopy) {
    using std::chrono::milliseconds;
    EXPECT_TRUE(procedures.sessionMayEnd());
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    EXPECT_FALSE(procedures.sessionMayEnd());
    // sessionEnds blocks its caller until the cancelled copy has stopped. Nothing posted runs
    // meanwhile, so the status still shows the cancelling text, and waitForTheWorker is needed to
    // take in the end of the copy.
    procedures.sessionEnds();
    EXPECT_FALSE(copy.running()) << "the session went on while the copy still held the card";
    EXPECT_EQ(window.record.Label3.text(), "取り消しています…");
    waitForTheWorker();
    EXPECT_TRUE(procedures.sessionMayEnd());

    // A card that stops answering holds the copy in the system: the session is not held for it.
    Form1Procedures patient{
        {random, copy, kk, messages, end, drives}, window, {milliseconds(50), milliseconds(30)}};
    copy.ignoresCancel = true;
    patient.deliver(&Form1Procedures::Command1_Click);
    // A cancelled copy throws and leaves started_ set, so waitUntilStarted would not wait here.
    // The count of attempts tells that the second copy has begun.
    waitForAttempt(2);
    const auto asked = std::chrono::steady_clock::now();
    patient.sessionEnds();
    // The limit of 30 ms is waited out in full and the copy still runs after it: the session is
    // let go although the worker has not ended.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, milliseconds(30));
    EXPECT_TRUE(copy.running());
    copy.release();
    for (int i = 0; i < 5000 && patient.isCopying(); ++i) {
        window.windowThread.runPosted();
        std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_FALSE(patient.isCopying());
}

TEST(ProgressText, CountsInTheUnitOfTheWholeCopy) {
    using Phase = CopyProgress::Phase;
    constexpr std::uint64_t megabyte = 1000 * 1000;
    // The unit follows total and serves done as well, in steps of 1000: 10000 MB of 20000 MB shows
    // as 10 / 20 GB, and a total of exactly 1,000,000 bytes is already 1 MB. 1000 of 300000 bytes
    // is a third of a percent and shows as 0%.
    const struct {
        Phase phase;
        std::uint64_t done, total;
        const char* shown;
    } cases[] = {
        {Phase::Verifying, 300000, 300000, "確認しています… 100%（300 / 300 KB）"},
        {Phase::Writing, 1000, 300000, "保存しています… 0%（1 / 300 KB）"},
        {Phase::Writing, 135 * megabyte, 300 * megabyte, "保存しています… 45%（135 / 300 MB）"},
        {Phase::Verifying, megabyte, megabyte, "確認しています… 100%（1 / 1 MB）"},
        {Phase::Writing, 10000 * megabyte, 20000 * megabyte, "保存しています… 50%（10 / 20 GB）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressText(c.phase, c.done, c.total), c.shown);
}

TEST_F(MainWindow, AWaitForAnotherCopyIsShownUntilTheConfirmation) {
    copy.waitsForAnotherCopy = true;
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    for (int i = 0; i < 5000 && window.record.Label3.text() != anotherCopyPublishingText; ++i) {
        window.windowThread.runPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(window.record.Label3.text(), anotherCopyPublishingText);
    finishCopy();
    EXPECT_EQ(window.record.Label3.text(), "KC314221.JPGという名前で保存しました。");
}

// Another copy that moves on holds this one as long as it needs: that is no silent card. Once
// it stands still, the card is said to be silent, until it moves on again.
TEST_F(MainWindow, AWaitForAnotherCopyThatMovesOnIsNoSilentCard) {
    using std::chrono::milliseconds;
    constexpr auto stallTime = milliseconds(1000);
    Form1Procedures patient{
        {random, copy, kk, messages, end, drives}, window, {stallTime, milliseconds(1000)}};
    const auto runWindowUntil = [&](const char* text) {
        for (int i = 0; i < 5000 && window.record.Label3.text() != text; ++i) {
            window.windowThread.runPosted();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return window.record.Label3.text() == text;
    };
    constexpr const char* silentText = "miniSDが応答しません。待っています…";
    copy.waitsForAnotherCopy = true;
    copy.anotherCopyMoves = true;
    patient.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    ASSERT_TRUE(runWindowUntil(anotherCopyPublishingText)) << window.record.Label3.text();
    const auto waitingFrom = std::chrono::steady_clock::now();
    // Watches for three times the silence limit. GatedCopy reports a move about every 2 ms, and
    // these reports have to hold the limit off, or the silent text would appear after the first
    // 1000 ms.
    while (std::chrono::steady_clock::now() - waitingFrom < 3 * stallTime) {
        window.windowThread.runPosted();
        ASSERT_EQ(window.record.Label3.text(), anotherCopyPublishingText);
        std::this_thread::sleep_for(milliseconds(1));
    }
    // From here no move is reported and the limit runs out. The first move after that must bring
    // the waiting text back.
    copy.anotherCopyMoves = false;
    EXPECT_TRUE(runWindowUntil(silentText)) << window.record.Label3.text();
    copy.anotherCopyMoves = true;
    EXPECT_TRUE(runWindowUntil(anotherCopyPublishingText)) << window.record.Label3.text();
    copy.release();
    EXPECT_TRUE(runWindowUntil("KC314221.JPGという名前で保存しました。"))
        << window.record.Label3.text();
}

TEST_F(MainWindow, AFailureIsShownAndAnUnmappedLetterIsOfferedOnce) {
    // In the first click the drive is missing, a search runs, the question is turned down because
    // answer is false, and the error is shown once.
    copy.failure = transfer_errors::driveNotFound('F');
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    finishCopy();
    EXPECT_EQ(drives.offered, std::vector<std::string>{"F"});
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("F"), std::string::npos);

    // Mapped at the offer, the same click goes on, and a second miss is not offered again.
    drives.answer = true;
    // The second click makes attempt 2, which misses. Search, question and map follow, and attempt
    // 3 starts without another click. Its failure is set while it is held and leads straight to
    // the error, which makes two searches and two errors over both clicks.
    copy.failure = transfer_errors::driveNotFound('F');
    procedures.deliver(&Form1Procedures::Command1_Click);
    waitForAttempt(2);
    copy.release();
    waitForAttempt(3);
    copy.failWith(transfer_errors::driveNotFound('F'));
    finishCopy();
    EXPECT_EQ(drives.offered.size(), 2u);
    EXPECT_EQ(messages.errors.size(), 2u);
    // Only the question runs on the window's thread.
    const auto windowThread = std::this_thread::get_id();
    EXPECT_EQ(drives.askThreads, (std::vector<std::thread::id>{windowThread, windowThread}));
    for (const auto& beside :
         {drives.searchThreads[0], drives.searchThreads[1], drives.mapThreads.at(0)})
        EXPECT_NE(beside, windowThread);
    EXPECT_EQ(drives.mapped, std::vector<std::string>{"F=/media/me/MINISD"});
}

// A search held by a mount that does not answer: the window stays as during a copy, says after
// a moment that it is searching, and Escape, a close or 終了 end the search at once.
TEST_F(MainWindow, ASearchThatDoesNotEndIsStoppedByEscapeACloseOrExit) {
    const auto runWindowUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            window.windowThread.runPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    drives.answering = false;
    // Brings the given procedures to a search that does not end: the copy is released, misses its
    // drive, and the search that follows is held because answering is false. offered is cleared
    // first, so a count of 1 means this search and not an earlier one.
    const auto heldSearch = [&](Form1Procedures& pressed) {
        drives.offered.clear();
        copy.failure = transfer_errors::driveNotFound('F', {}, true);
        pressed.deliver(&Form1Procedures::Command1_Click);
        copy.waitUntilStarted();
        copy.release();
        return runWindowUntil([&] { return drives.searches() == 1; });
    };
    window.record.Label3.setText("KC111111.JPGという名前で保存しました。");
    ASSERT_TRUE(heldSearch(procedures));
    EXPECT_TRUE(procedures.isCopying());
    EXPECT_EQ(window.copyingStates.back(), true);
    EXPECT_TRUE(runWindowUntil([&] { return window.record.Label3.text() == searchingText; }))
        << window.record.Label3.text();
    // 実行 again starts nothing, and the status tick waits.
    procedures.deliver(&Form1Procedures::Command1_Click);
    procedures.timerFired();
    EXPECT_EQ(copy.attempts(), 1);
    EXPECT_EQ(window.record.Text1.text(), "C:\\photos\\hana.jpg");
    // During a search cancelCopy stops the search instead of a copy. Its result is dropped: no
    // question and no error box follow, and the status reads as after a cancelled copy.
    procedures.cancelCopy();
    EXPECT_TRUE(runWindowUntil([&] { return !procedures.isCopying(); }));
    EXPECT_EQ(window.record.Label3.text(), "保存を取り消しました。");
    EXPECT_EQ(window.copyingStates.back(), false);
    EXPECT_TRUE(drives.asked.empty());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_TRUE(messages.questions.empty());

    // The other two ways out get fresh procedures on the same fakes. The counts in window and end
    // carry over, and the case above left both at 0.
    Form1Procedures closing{{random, copy, kk, messages, end, drives}, window};
    ASSERT_TRUE(heldSearch(closing));
    EXPECT_FALSE(closing.closeRequested());
    EXPECT_TRUE(runWindowUntil([&] { return window.closes == 1; }));
    EXPECT_FALSE(closing.isCopying());

    Form1Procedures ending{{random, copy, kk, messages, end, drives}, window};
    ASSERT_TRUE(heldSearch(ending));
    ending.deliver(&Form1Procedures::mnusyuu_Click);
    EXPECT_TRUE(runWindowUntil([&] { return end.ends == 1; }));
    EXPECT_TRUE(drives.asked.empty());
    EXPECT_EQ(end.endsNow, 0);
}

// A source typed with a drive letter that names nothing: that letter is offered, not the
// drive field's.
TEST_F(MainWindow, TheLetterOfferedIsTheOneThatFailed) {
    window.record.Text1.setText("G:\\写真\\a.jpg");
    // The error carries G while Text2 still says F, so the letter to search for has to come from
    // the error.
    copy.failure = transfer_errors::sourceDriveNotFound("G:\\写真\\a.jpg", 'G', {}, true);
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    finishCopy();
    EXPECT_EQ(drives.offered, std::vector<std::string>{"G"});
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors[0].find("ドライブ G"), std::string::npos) << messages.errors[0];
}

TEST_F(MainWindow, ACopyWithADoubtIsConfirmedWithAWarning) {
    copy.warning = "カードが書き込みを確認しませんでした。";
    procedures.deliver(&Form1Procedures::Command1_Click);
    copy.waitUntilStarted();
    finishCopy();
    // The photo counts as saved: the status line confirms it as usual, and the doubt goes to a
    // warning box, not to an error.
    EXPECT_EQ(window.record.Label3.text(), "KC314221.JPGという名前で保存しました。");
    EXPECT_EQ(messages.warnings, std::vector<std::string>{copy.warning});
}

TEST_F(MainWindow, OpenAndVersionInformation) {
    // The first dialog returns a file and the second is cancelled.
    kk.answers = {std::string("C:\\trip\\umi.jpg"), std::nullopt};
    procedures.deliver(&Form1Procedures::Command2_Click);
    EXPECT_EQ(window.record.Text1.text(), "C:\\trip\\umi.jpg");
    window.record.Text1.setText("typed");
    procedures.deliver(&Form1Procedures::Command2_Click);
    // After the cancelled dialog the field holds the file chosen last, not the text typed since.
    EXPECT_EQ(window.record.Text1.text(), "C:\\trip\\umi.jpg");

    // Through the event table, as the front ends deliver them; a label has no procedure.
    procedures.deliverEvent("Label1");
    procedures.deliverEvent("mnubazo");
    EXPECT_EQ(messages.boxes,
              (std::vector<std::string>{"DORVANTIK　Pelmarok", "http://www.dorvantik.example/"}));
    EXPECT_EQ(kk.shown, 2);
}

TEST(WindowDescriptions, PlaceEveryControlTheFrontEndsName) {
    const WindowDescription& form1 = Form1Description();
    // At 96 dpi, 15 twips to the pixel.
    EXPECT_EQ(form1.clientWidth / 15, 264);
    EXPECT_EQ(form1.clientHeight / 15, 147);
    std::set<std::string_view> names;
    std::set<int> tabs;
    std::vector<std::string_view> belowTheWindow;
    for (const ControlDescription& control : form1.controls) {
        EXPECT_TRUE(names.insert(control.name).second) << control.name;
        if (control.tabIndex) {
            EXPECT_TRUE(tabs.insert(*control.tabIndex).second) << control.name;
        }
        if (!form1.shows(control))
            belowTheWindow.push_back(control.name);
    }
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Label1", "Label2",
                             "Label3", "Line1", "Command1", "Command2"})
        EXPECT_EQ(form1.control(name).name, name);
    EXPECT_THROW(form1.control("Text6"), std::invalid_argument);
    // Every event the table binds names a control or a menu item of the window.
    for (const Form1Event& event : Form1Events) {
        // An event bound to a misspelt name would match nothing in the window, so each binding is
        // looked up among the controls and then among the menu items.
        bool named =
            std::any_of(form1.controls.begin(), form1.controls.end(),
                        [&](const ControlDescription& c) { return c.name == event.control; });
        for (const MenuDescription& menu : form1.menus)
            for (const MenuItemDescription& item : menu.items)
                named = named || item.name == event.control;
        EXPECT_TRUE(named) << event.control;
    }
    // These three fields lie outside the visible part of the window and yet are in use: a copy
    // writes its destination to Text3.
    EXPECT_EQ(belowTheWindow, (std::vector<std::string_view>{"Text3", "Text4", "Text5"}));
    EXPECT_EQ(tabs, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(form1.control("Text1").tabIndex, 0);
    ASSERT_EQ(form1.menus.size(), 1u);
    std::vector<std::string_view> items;
    for (const MenuItemDescription& item : form1.menus[0].items)
        items.push_back(item.name);
    EXPECT_EQ(items, (std::vector<std::string_view>{"mnubazo", "mnudssjsk", "mnusyuu"}));

    const WindowDescription& form2 = Form2Description();
    EXPECT_EQ(form2.clientWidth / 15, 324);
    EXPECT_EQ(form2.clientHeight / 15, 152);
    EXPECT_EQ(form2.style, WindowStyle::Splash);
    ASSERT_EQ(form2.timers.size(), 1u);
    EXPECT_EQ(form2.timers[0].interval, 1500);
    for (const ControlDescription& control : form2.controls)
        EXPECT_TRUE(form2.shows(control)) << control.name;
}

// Each log entry holds the timer's interval at the moment of the call, so the log shows the order
// of the calls and also when the timer was stopped.
class FakeSplash : public Form2Window {
public:
    IntervalSlot& Timer1() override { return timer; }
    void showMainWindow() override {
        log.push_back("show main " + std::to_string(timer.interval()));
    }
    void unload() override { log.push_back("unload " + std::to_string(timer.interval())); }
    PlainInterval timer;
    std::vector<std::string> log;
};

TEST(SplashWindow, ItsTickShowsTheMainWindowStopsAndUnloads) {
    FakeSplash splash;
    splash.timer.setInterval(1500);
    Form2Procedures(splash).Timer1_Timer();
    // The main window is shown while the interval is still 1500, and it is 0 by the time of the
    // unload, so no further tick can come for a window that is going away.
    EXPECT_EQ(splash.log, (std::vector<std::string>{"show main 1500", "unload 0"}));
}

} // namespace

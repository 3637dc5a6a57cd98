// The main window's procedures without a toolkit, where no desktop runs: window_tool SOURCE DRIVE
// presses 実行 with the source and drive fields filled, prints each new status line and each
// box with the milliseconds since the press ("1234 status: …", "box: …"), and on SIGTERM asks
// the window to close, as a close request would. It prints "closed" when the window closes and
// "ended at once" when the program ends without waiting for the copy.
#include "main_window/form1_procedures.h"
#include "platform/card/posix_file_copy.h"
#include "platform/random/clock_random_source.h"
#include "tests/support/window_fakes.h"
#include "transfer/transfer_record.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point started = Clock::now();
std::atomic<bool> closeAsked{false};

long long elapsed() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
}

void say(const char* what, const std::string& text) {
    std::printf("%lld %s: %s\n", elapsed(), what, text.c_str());
    std::fflush(stdout);
}

class ConsoleBoxes : public MessageBoxes {
public:
    void show(const std::string& text) override { say("box", text); }
    void showError(const std::string& text) override { say("box", text); }
    void showWarning(const std::string& text) override { say("box", text); }
    bool ask(const std::string& question) override {
        say("question", question);
        return false;
    }
    std::optional<int> choose(const std::string& question,
                              const std::vector<std::string>&) override {
        say("question", question);
        return std::nullopt;
    }
};

class NoDialog : public CommonDialog {
public:
    void ShowOpen() override {}
};

class ConsoleEnd : public ProgramEnd {
public:
    void end() override { ended = true; }
    // As the Qt program does: the window goes, and the process with it as far as it can.
    void endNow() override {
        say("ended at once", "");
        std::_Exit(0);
    }
    bool ended = false;
};

class ConsoleWindow : public Form1Window {
public:
    TransferFields fields() override { return record.fields(); }
    void setCopying(bool copying) override { say("copying", copying ? "yes" : "no"); }
    void closeWindow() override { closed = true; }
    WindowThread& thread() override { return queue; }

    TransferRecord record;
    QueuedWindowThread queue;
    bool closed = false;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DRIVE\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, [](int) { closeAsked = true; });
    SystemClock clock;
    ClockRandomSource random(clock);
    PosixIo io;
    PosixFileCopy copy(DriveTable(DriveTable::defaultFolder()), io);
    NoDialog dialog;
    ConsoleBoxes boxes;
    ConsoleEnd end;
    SystemDriveLetters letters;
    ConsoleWindow window;
    Form1Procedures procedures({random, copy, dialog, boxes, end, letters}, window);
    window.record.Text1.setText(argv[1]);
    window.record.Text2.setText(argv[2]);
    procedures.deliverEvent("Command1");
    std::string shown;
    bool closeDelivered = false;
    while (!window.closed && !end.ended) {
        window.queue.runPosted();
        if (const std::string now = window.record.Label3.text(); now != shown)
            say("status", shown = now);
        if (closeAsked && !closeDelivered) {
            closeDelivered = true;
            if (procedures.closeRequested())
                window.closeWindow();
        }
        // Without a close asked for, the tool ends once the copy has.
        if (!procedures.isCopying() && !closeAsked)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    say(window.closed ? "closed" : "done", window.record.Label3.text());
    return 0;
}

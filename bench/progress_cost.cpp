// What the window's live copy costs: the same copy through the main window, with its worker
// thread and progress in the status line, and without a window. Prints both medians in
// milliseconds: progress_cost SOURCE DRIVE RUNS
#include "copy_runs.h"
#include "main_window/live_transfer.h"
#include "main_window/qt/control_slots.h"
#include "platform/qt/interval_timer.h"
#include "platform/qt/qt_window_thread.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const auto arguments = copyRuns(argc, argv);
    if (!arguments)
        return 2;
    CopyBench<> bench(*arguments);
    if (!bench.camera)
        return 2;

    QLineEdit text1(QString::fromStdString(arguments->source)),
        text2(QString::fromStdString(arguments->drive)), text3, text4, text5;
    QLabel label3;
    IntervalTimer timer1;
    LineEditText field1(&text1), field2(&text2), field3(&text3), field4(&text4), field5(&text5);
    LabelText status(&label3);
    QObject window;
    QtWindowThread thread(&window);
    const std::function<bool()> throughWindow = [&] {
        QEventLoop loop;
        LiveTransfer transfer(
            {field1, field2, field3, field4, field5, status, timer1}, thread, bench.random,
            bench.copy, [&loop] { loop.quit(); }, TransferPatience{}.stalled);
        transfer.start();
        loop.exec();
        return !transfer.failure();
    };
    const std::function<bool()> withoutWindow = [&] {
        bench.transferWithoutWindow();
        return true;
    };
    // Each copy starts from a card whose last photo is removed and written away, and the two take
    // turns at going first: the one that followed the other's removal was the slower.
    const auto timed = [&](const std::function<bool()>& transfer, std::vector<double>& times) {
        const auto started = std::chrono::steady_clock::now();
        if (!transfer())
            return false;
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
        removePhotos(*bench.camera);
        ::sync();
        return true;
    };
    std::vector<double> windowed, plain;
    for (int run = 0; run < arguments->runs; ++run) {
        const bool windowFirst = run % 2 == 0;
        if (!timed(windowFirst ? throughWindow : withoutWindow, windowFirst ? windowed : plain) ||
            !timed(windowFirst ? withoutWindow : throughWindow, windowFirst ? plain : windowed))
            return 1;
    }
    std::printf("%.1f %.1f\n", median(windowed), median(plain));
    return 0;
}

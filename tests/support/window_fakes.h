#pragma once

#include "platform/interfaces/common_dialog.h"
#include "platform/interfaces/message_box.h"
#include "platform/interfaces/program_end.h"
#include "platform/interfaces/window_thread.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Answers the Open dialog with what the test queued: a path, or nothing for a cancel.
class FakeCommonDialog : public CommonDialog {
public:
    void ShowOpen() override {
        ++shown;
        const std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (answer)
            choose(*answer);
    }

    std::deque<std::optional<std::string>> answers;
    int shown = 0;
};

// Records each box, in order, and closes it at once.
class RecordingMessageBox : public MessageBoxes {
public:
    void show(const std::string& text) override { boxes.push_back(text); }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showWarning(const std::string& text) override { warnings.push_back(text); }
    bool ask(const std::string& question) override {
        questions.push_back(question);
        return nextAnswer().value_or(-1) == 0;
    }
    std::optional<int> choose(const std::string& question,
                              const std::vector<std::string>& items) override {
        questions.push_back(question);
        lists.push_back(items);
        return nextAnswer();
    }

    std::vector<std::string> boxes;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    std::vector<std::vector<std::string>> lists;
    // For a question: 0 for はい, nothing for いいえ; for a list, the index picked.
    std::deque<std::optional<int>> answers;

private:
    std::optional<int> nextAnswer() {
        if (answers.empty())
            return std::nullopt;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class RecordingProgramEnd : public ProgramEnd {
public:
    void end() override { ++ends; }
    void endNow() override { ++endsNow; }
    int ends = 0, endsNow = 0;
};

// A window thread that the test runs by hand: posted tasks wait until it drains them.
class QueuedWindowThread : public WindowThread {
public:
    void post(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // Runs what has been posted so far; false when there was nothing.
    bool runPosted() {
        std::deque<std::function<void()>> due;
        {
            const std::lock_guard lock(mutex_);
            due.swap(tasks_);
        }
        for (auto& task : due)
            task();
        return !due.empty();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

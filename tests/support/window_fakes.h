#pragma once

#include "platform/qt/common_dialog.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_end.h"

#include <QStringList>
#include <deque>
#include <optional>

// Answers the Open dialog with what the test queued: a path, or nothing for a cancel.
class FakeCommonDialog : public CommonDialog {
public:
    void ShowOpen() override {
        ++shown;
        const std::optional<QString> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (answer)
            choose(*answer);
    }

    std::deque<std::optional<QString>> answers;
    int shown = 0;
};

// Records each box, in order, and closes it at once.
class RecordingMessageBox : public MessageBox {
public:
    void show(const QString& text) override { boxes << text; }
    void showError(const QString& text) override { errors << text; }
    void showWarning(const QString& text) override { warnings << text; }
    bool ask(const QString& question) override {
        questions << question;
        return nextAnswer().value_or(-1) == 0;
    }
    std::optional<int> choose(const QString& question, const QStringList& items) override {
        questions << question;
        lists << items;
        return nextAnswer();
    }

    QStringList boxes;
    QStringList errors;
    QStringList warnings;
    QStringList questions;
    QList<QStringList> lists;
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
    int ends = 0;
};

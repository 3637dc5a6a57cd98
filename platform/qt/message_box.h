#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Modal boxes with one OK button and the program's name as title.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    // No icon; returns when the user has closed it.
    virtual void show(const QString& text) = 0;
    // The same with an error icon, for a command that failed.
    virtual void showError(const QString& text) = 0;
    // With a warning icon, for a command that worked but leaves a doubt.
    virtual void showWarning(const QString& text) = 0;
    // はい and いいえ, はい the default; true for はい.
    virtual bool ask(const QString& question) = 0;
    // The same with a list to pick from; the index picked, or nothing for いいえ.
    virtual std::optional<int> choose(const QString& question, const QStringList& items) = 0;
};

class QtMessageBox : public MessageBox {
public:
    void show(const QString& text) override;
    void showError(const QString& text) override;
    void showWarning(const QString& text) override;
    bool ask(const QString& question) override;
    std::optional<int> choose(const QString& question, const QStringList& items) override;
};

inline const QString ApplicationTitle = QStringLiteral("Pelmarok");

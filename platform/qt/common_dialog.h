#pragma once

#include <QString>

// The Open dialog control: ShowOpen, then read FileName. A cancel keeps the last FileName.
class CommonDialog {
public:
    virtual ~CommonDialog() = default;
    virtual void ShowOpen() = 0;
    QString FileName() const { return fileName_; }

protected:
    void choose(const QString& fileName) { fileName_ = fileName; }

private:
    QString fileName_;
};

// Qt's file dialog as it comes: no filter, no title, no options.
class QtCommonDialog : public CommonDialog {
public:
    void ShowOpen() override;
    // The user's Pictures folder (the home folder where there is none), later the folder of the
    // file last picked in this run.
    QString startFolder() const;

private:
    QString lastFolder_;
};

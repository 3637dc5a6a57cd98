#pragma once

#include "transfer/transfer_fields.h"

#include <QLabel>
#include <QLineEdit>

// A window control seen as a transfer field: reads and writes go straight to the control.
class LineEditText : public TextSlot {
public:
    explicit LineEditText(QLineEdit* edit) : edit_(edit) {}
    std::string text() const override { return edit_->text().toStdString(); }
    void setText(const std::string& text) override { edit_->setText(QString::fromStdString(text)); }

private:
    QLineEdit* edit_;
};

class LabelText : public TextSlot {
public:
    explicit LabelText(QLabel* label) : label_(label) {}
    std::string text() const override { return label_->text().toStdString(); }
    void setText(const std::string& text) override {
        label_->setText(QString::fromStdString(text));
    }

private:
    QLabel* label_;
};

/*
 * Holds a transfer's values in memory; setting the interval only stores a number, and no timer
 * runs.
 */
#pragma once

#include "transfer/transfer_fields.h"

// Stands in for the main window where there is none.
class PlainText : public TextSlot {
public:
    explicit PlainText(std::string text = {}) : text_(std::move(text)) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

class PlainInterval : public IntervalSlot {
public:
    int interval() const override { return milliseconds_; }
    void setInterval(int milliseconds) override { milliseconds_ = milliseconds; }

private:
    int milliseconds_ = 0;
};

struct TransferRecord {
    PlainText Text1, Text2, Text3, Text4{"Text4"}, Text5{"Text5"}, Label3;
    PlainInterval Timer1;

    // The result refers into this record, which must outlive it. Initialisers go by position, so
    // two swapped text slots would still compile.
    TransferFields fields() { return {Text1, Text2, Text3, Text4, Text5, Label3, Timer1}; }
};

#pragma once

#include "platform/interfaces/field_slots.h"

// The main window's values that a transfer works on, one member per control.
struct TransferFields {
    TextSlot& Text1;  // source path
    TextSlot& Text2;  // drive text
    TextSlot& Text3;  // destination path
    TextSlot& Text4;  // photo name
    TextSlot& Text5;  // digit of the latest pass
    TextSlot& Label3; // status line
    IntervalSlot& Timer1;
};

/*
 * Joins a Win32 window built from a description to the procedures that decide what its events do.
 * Events go from window_ through the callbacks to procedures_, which reaches back through the
 * Form1Window overrides to read the fields, show the copying state or close the window.
 */
#include "main_window/win32/form1_win32.h"

#include "main_window/form1_description.h"

// Members are built in declaration order, window_ before procedures_, so no callback that uses
// procedures_ may run while the window is still being constructed.
Form1Win32::Form1Win32(PlatformServices services)
    : window_(
          Form1Description(),
          {
              .clicked = [this](const std::string& control) { procedures_.deliverEvent(control); },
              .menuChosen = [this](const std::string& item) { procedures_.deliverEvent(item); },
              .timer = [this](const std::string&) { procedures_.timerFired(); },
              .cancel = [this] { procedures_.cancelCopy(); },
              .closeRequested = [this] { return procedures_.closeRequested(); },
              .closeRequestedByInstaller =
                  [this] { return procedures_.closeRequestedByInstaller(); },
              .sessionEndAsked = [this] { return procedures_.sessionMayEnd(); },
              .sessionEnds = [this] { procedures_.sessionEnds(); },
              // Closing the main window ends the program.
              .destroyed = [] { PostQuitMessage(0); },
          }),
      procedures_(services, *this) {}

// The values are matched by position, so their order must follow that of TransferFields.
TransferFields Form1Win32::fields() {
    return {window_.text("Text1"),  window_.text("Text2"), window_.text("Text3"),
            window_.text("Text4"),  window_.text("Text5"), window_.text("Label3"),
            window_.timer("Timer1")};
}

void Form1Win32::setCopying(bool copying) {
    window_.enable("Command1", !copying);
    window_.enable("Command2", !copying);
    // Read-only rather than disabled: the text can still be selected and copied during a copy.
    SendMessageW(window_.control("Text1"), EM_SETREADONLY, copying, 0);
    SendMessageW(window_.control("Text2"), EM_SETREADONLY, copying, 0);
    window_.setBusy(copying);
    // Shown only while the session's end is refused: a search for a card holds nothing.
    window_.holdSessionEnd(procedures_.sessionMayEnd() ? "" : "miniSDに写真を保存しています。");
    // Changes the pointer at once, without waiting for the mouse to move.
    SetCursor(LoadCursorW(nullptr, copying ? IDC_WAIT : IDC_ARROW));
}

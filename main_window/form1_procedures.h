#pragma once

#include "main_window/card_search.h"
#include "main_window/live_transfer.h"
#include "platform/interfaces/platform_services.h"
#include "platform/interfaces/window_thread.h"
#include "transfer/transfer_fields.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// What the main window's procedures need of the real window, whatever builds it.
class Form1Window {
public:
    virtual ~Form1Window() = default;
    // The controls the procedures read and write.
    virtual TransferFields fields() = 0;
    // Nothing else starts while a copy runs: buttons disabled, fields read-only, busy cursor.
    virtual void setCopying(bool copying) = 0;
    // Closes the window, as a close request would have when no copy ran.
    virtual void closeWindow() = 0;
    virtual WindowThread& thread() = 0;
};

// The main window's event procedures, and how its events reach them.
class Form1Procedures {
public:
    Form1Procedures(PlatformServices services, Form1Window& window, TransferPatience patience = {});

    void Command1_Click();
    void Command2_Click();
    void Timer1_Timer();
    void mnubazo_Click();
    void mnusyuu_Click();

    // Runs a procedure for an event; what goes wrong is shown in a box instead of ending the
    // program.
    void deliver(void (Form1Procedures::*procedure)());
    // A click on a control or the choice of a menu item, by its name: runs the procedure the
    // event table names for it, if any.
    void deliverEvent(std::string_view control);
    // The status tick never runs in the middle of a transfer; it comes again later.
    void timerFired();
    // Escape: cancels a running copy.
    void cancelCopy();
    // True when the window may close now; during a copy the request cancels it and the window
    // closes once the card is as it was, or the program ends soon all the same when the card
    // does not answer.
    bool closeRequested();
    // The same asked by the program's installer, which bounds its own wait: the window closes
    // once the cancelled copy has taken its temporary away, however long the card takes.
    bool closeRequestedByInstaller();
    // The user's session (a logoff, a shutdown) may end now: never while a copy runs, which the
    // session would cut off.
    bool sessionMayEnd() const { return transfer_ == nullptr; }
    // The session ends all the same, and the program with it once this returns: a copy still
    // running is cancelled and waited for, as long as a close waits, so that it leaves the card
    // as it was.
    void sessionEnds();

    // True while a transfer's copy, or the search for its card, runs; the window then starts
    // nothing else.
    bool isCopying() const { return transfer_ != nullptr || search_ != nullptr; }

private:
    void startTransfer(bool letterJustMapped, LiveTransfer::FirstStep firstStep = {});
    void transferFinished(bool letterJustMapped);
    void startCardSearch(char letter, std::exception_ptr unmapped);
    void cardSearchFinished(char letter);
    // Closes or ends as asked while the copy or the search ran; false when nothing was asked.
    bool closeAsAsked();
    void reportFailures(const std::function<void()>& procedure);
    void cancelBeforeTheEnd();

    PlatformServices services_;
    Form1Window& window_;
    TransferPatience patience_;
    std::unique_ptr<LiveTransfer> transfer_;
    std::unique_ptr<CardSearch> search_;
    // What is shown when the letter the search was for stays unmapped.
    std::exception_ptr unmapped_;
    std::string statusBeforeCopy_;
    // What was asked for while the copy ran, done once it has stopped.
    bool closeAfterCopy_ = false;
    bool endAfterCopy_ = false;
};

// Which procedure each click and menu choice runs; both front ends dispatch from here. The tick
// of Timer1 goes through timerFired.
struct Form1Event {
    std::string_view control;
    void (Form1Procedures::*procedure)();
};
inline constexpr Form1Event Form1Events[] = {
    {"Command1", &Form1Procedures::Command1_Click},
    {"Command2", &Form1Procedures::Command2_Click},
    {"mnubazo", &Form1Procedures::mnubazo_Click},
    {"mnusyuu", &Form1Procedures::mnusyuu_Click},
};

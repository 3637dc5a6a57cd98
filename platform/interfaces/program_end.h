#pragma once

class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    // Ends the program at once; no window event follows.
    virtual void end() = 0;
    // Ends the program now, even while a copy is held in the system by a card that does not
    // answer: its windows go at once, nothing is cleaned up, and the process is gone once the
    // system lets the copy's thread go.
    virtual void endNow() = 0;
};

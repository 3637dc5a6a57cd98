#pragma once

class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    // Ends the program at once; no window event follows.
    virtual void end() = 0;
};

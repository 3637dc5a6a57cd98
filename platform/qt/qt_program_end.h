/*
 * Ends the program through Qt's event loop or at once.
 */
#pragma once

#include "platform/interfaces/program_end.h"

class QtProgramEnd : public ProgramEnd {
public:
    void end() override;
    void endNow() override;
};

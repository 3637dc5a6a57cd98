#pragma once

// SIGTERM, SIGINT and SIGHUP close the program's windows as a close request would, so that a
// copy under way is cancelled and the card left as it was before the program ends.
void closeWindowsOnTerminationSignals();

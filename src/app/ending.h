#pragma once

namespace app {

// Ends the program at once with status 0: no confirmation, whatever windows exist.
void endProgram();

// False when the default window system has no display to open.
bool displayAvailable();

} // namespace app

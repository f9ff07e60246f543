#pragma once

namespace app {

// Ends the program at once with status 0: no confirmation, whatever windows exist.
void endProgram();

} // namespace app

/*
 * Plays nothing: a non-null command returns Ok, and a null one returns UnrecognisedCommand.
 */
#include "platform/mci/mci.h"

std::int16_t mciExecute(const char* command)
{
    return command ? mci::Ok : mci::UnrecognisedCommand;
}

/*
 * Builds the recording table once from the macro list, keeping each entry's file name, recipe
 * function and peak level.
 */
#include "synth/recordings.h"

#include "synth/recipes.h"

namespace synth {

const std::vector<Recording>& allRecordings() {
    static const std::vector<Recording> table = {
#define RECORDING(fileName, otherSpelling, playedBy, heard, recipe, peakDb)                        \
    {fileName, recipes::recipe, peakDb},
#include "sound/recordings.def"
#undef RECORDING
    };
    return table;
}

} // namespace synth

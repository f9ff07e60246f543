// orvane-synth <folder>: writes every recording of the sound folder into <folder>.

#include "synth/recordings.h"
#include "synth/wav_file.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, which is distinct from the 1 returned for failures
    // while generating.
    if (argc != 2) {
        std::cerr << "usage: orvane-synth <output folder>\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        // Creates any missing parents; when part of the path is a plain file this throws, and the
        // handler below catches it.
        std::filesystem::create_directories(folder);
        for (const synth::Recording& recording : synth::allRecordings()) {
            synth::Signal signal = recording.make();
            // Every recording is finished before it is written, so each file is free of DC, faded
            // at its edges and set to its own peak level.
            synth::finish(signal, recording.peakDb);
            synth::writeWav(folder / recording.fileName, signal);
        }
    } catch (const std::exception& e) {
        std::cerr << "orvane-synth: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

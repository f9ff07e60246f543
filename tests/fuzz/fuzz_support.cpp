/*
 * Gives each fuzz process one temporary folder, made on the first call to scratchFolder, and turns
 * a broken property into a printed message and an abort.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzing {

namespace {
std::filesystem::path makeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    return pattern;
}

struct Scratch {
    std::filesystem::path folder = makeScratch();
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};
} // namespace

const std::filesystem::path& scratchFolder() {
    // A function-local static: it is made once, and its destructor removes the folder and its
    // contents at normal exit, ignoring errors.
    static const Scratch scratch;
    return scratch.folder;
}

void require(bool holds, const char* message) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: %s\n", message);
    std::abort();
}

} // namespace fuzzing

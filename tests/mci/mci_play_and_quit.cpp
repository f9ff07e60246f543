// Starts one play through the default session, then returns from main as soon as its
// standard input closes, while the sound still plays: the process must end cleanly.
#include "platform/mci/mci.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    mci::prepare("c:\\brivo-fx");
    const std::int16_t status = mciExecute(argv[1]);
    while (std::fgetc(stdin) != EOF) {
    }
    return status == mci::Ok ? 0 : 1;
}

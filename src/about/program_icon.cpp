/*
 * Gathers each size of the program's icon from the resources into one QIcon.
 */
#include "about/program_icon.h"

#include "about/art.h"

namespace about {

QIcon programIcon() {
    QIcon icon;
    for (const char* file : art::iconFiles)
        icon.addFile(QString::fromLatin1(file));
    return icon;
}

} // namespace about

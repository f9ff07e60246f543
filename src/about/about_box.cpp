#include "about/about_box.h"

namespace about {

std::unique_ptr<QWidget> createAboutBox()
{
    auto box = std::make_unique<QWidget>();
    box->setObjectName(QStringLiteral("Form6"));
    box->setWindowTitle(QStringLiteral("Orvane Sound Modual About Box"));
    box->move(930 / 15, 1260 / 15);
    box->resize(8070 / 15, 6750 / 15);
    return box;
}

} // namespace about

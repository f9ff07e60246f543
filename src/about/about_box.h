#pragma once
#include <QWidget>
#include <memory>

namespace about {

// Builds the About box, Form6: a top-level window of its own, hidden until shown.
std::unique_ptr<QWidget> createAboutBox();

} // namespace about

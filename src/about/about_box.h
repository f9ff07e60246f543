#pragma once
#include <memory>
#include <QWidget>

namespace about {

// Builds the About box, Form6: a top-level window of its own, hidden until shown.
// Its button only hides it; whoever shows it decides when it is destroyed.
std::unique_ptr<QWidget> createAboutBox();

} // namespace about

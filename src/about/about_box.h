#pragma once
#include <memory>
#include <QDialog>

namespace about {

// Builds the About box, Form6: a top-level window of its own, hidden until shown.
// Its button, Return and Escape only hide it (finished() tells); whoever shows it decides
// when it is destroyed.
std::unique_ptr<QDialog> createAboutBox();

} // namespace about

#pragma once
#include <QImage>

// Reduces a picture to an indexed one with at most `colours` palette entries, chosen to fit
// its own colours. Pixels less than half opaque share one transparent entry.
QImage quantise(const QImage& picture, int colours);

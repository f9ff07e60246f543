/*
 * Reduces a picture to an indexed image with a palette fitted to its own colours. quantise splits
 * the pixels into transparent ones (alpha below 128) and opaque ones. seedPalette picks a starting
 * palette from the opaque pixels' most common coarse colour buckets, refine moves the entries by
 * k-means, and nearest then maps each pixel to an entry. When any pixel is transparent, entry 0 is
 * kept for it and the fitted colours start at index 1.
 */
#include "quantise.h"

#include <algorithm>
#include <array>
#include <QHash>
#include <vector>

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};

// Squared differences weighted 2 : 4 : 3 for red, green and blue; no square root is needed, since
// the value is only compared.
double distance(const Colour& a, QRgb p) {
    const double dr = a.r - qRed(p), dg = a.g - qGreen(p), db = a.b - qBlue(p);
    // Weighted towards green, where the eye tells shades apart best.
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// Ties go to the lower index. Only opaque pixels reach this, so an all-transparent picture never
// meets an empty palette.
int nearest(const std::vector<Colour>& palette, QRgb p) {
    int best = 0;
    double bestDistance = distance(palette[0], p);
    for (int i = 1; i < static_cast<int>(palette.size()); ++i) {
        const double d = distance(palette[i], p);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Seeds the palette with the means of the most used 4-bit-per-channel buckets.
std::vector<Colour> seedPalette(const std::vector<QRgb>& pixels, int colours) {
    QHash<int, std::array<double, 4>> buckets; // sum r, g, b, count
    for (QRgb p : pixels) {
        // The key keeps the top 4 bits of each channel: (200, 100, 50) gives buckets 12, 6 and 3,
        // which is key 0xC63.
        auto& b = buckets[(qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | qBlue(p) >> 4];
        b[0] += qRed(p);
        b[1] += qGreen(p);
        b[2] += qBlue(p);
        b[3] += 1;
    }
    std::vector<std::array<double, 4>> sorted(buckets.cbegin(), buckets.cend());
    // Largest count first; ties are broken by the colour sums, because QHash's iteration order is
    // not fixed, and the palette must not change between runs.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a[3] != b[3] ? a[3] > b[3] : std::tie(a[0], a[1], a[2]) < std::tie(b[0], b[1], b[2]);
    });
    std::vector<Colour> palette;
    for (const auto& b : sorted) {
        // Fewer distinct buckets than `colours` gives a shorter palette.
        if (static_cast<int>(palette.size()) == colours)
            break;
        palette.push_back({b[0] / b[3], b[1] / b[3], b[2] / b[3]});
    }
    return palette;
}

// A few rounds of k-means: move every entry to the mean of the pixels nearest to it.
void refine(std::vector<Colour>& palette, const std::vector<QRgb>& pixels) {
    // Eight rounds, each assigning every pixel to its nearest entry and moving the entries to the
    // means.
    for (int round = 0; round < 8; ++round) {
        std::vector<std::array<double, 4>> sums(palette.size(), {0, 0, 0, 0});
        for (QRgb p : pixels) {
            auto& s = sums[static_cast<std::size_t>(nearest(palette, p))];
            s[0] += qRed(p);
            s[1] += qGreen(p);
            s[2] += qBlue(p);
            s[3] += 1;
        }
        // An entry that no pixel chose keeps its colour from the last round.
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (sums[i][3] > 0)
                palette[i] = {sums[i][0] / sums[i][3], sums[i][1] / sums[i][3],
                              sums[i][2] / sums[i][3]};
    }
}

} // namespace

QImage quantise(const QImage& picture, int colours) {
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> opaque;
    bool anyTransparent = false;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            if (qAlpha(p) < 128)
                anyTransparent = true;
            else
                opaque.push_back(p);
        }

    // At most one entry goes to transparency, so the table never exceeds `colours`.
    const int transparentEntries = anyTransparent ? 1 : 0;
    std::vector<Colour> palette = seedPalette(opaque, colours - transparentEntries);
    refine(palette, opaque);

    QList<QRgb> table;
    if (anyTransparent)
        table.append(qRgba(0, 0, 0, 0));
    for (const Colour& c : palette)
        table.append(qRgb(qRound(c.r), qRound(c.g), qRound(c.b)));

    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        uchar* line = indexed.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            line[x] =
                static_cast<uchar>(qAlpha(p) < 128 ? 0 : transparentEntries + nearest(palette, p));
        }
    }
    return indexed;
}

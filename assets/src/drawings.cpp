/*
 * Renders the program's pictures with QPainter onto transparent premultiplied canvases and returns
 * them as QImages. The public draw functions build a picture from shared helpers: drawBadge lays
 * down the gold ring and the space disc, then calls drawStars and drawWaves inside a clip and
 * drawShip on top. Each function makes a canvas at `scale` times its size and then calls
 * startDrawing. That call scales the painter, so all coordinates below are in 1x units. The side
 * panel and the viewscreen are drawn with ellipses pre-distorted by a `squeeze` factor and lose
 * their alpha channel on return.
 */
#include "drawings.h"

#include <cmath>
#include <numbers>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <random>

namespace {

// Shared colours for the ring, the hull, the waves and the space disc, so the icon and the emblem
// match.
const QColor gold(255, 206, 92);
const QColor deepGold(176, 108, 12);
const QColor hullLight(236, 242, 250);
const QColor hullDark(120, 134, 156);
const QColor waveCyan(64, 224, 255);
const QColor spaceBlue(7, 18, 51);
const QColor glassBlue(34, 84, 176);

// Starts fully transparent, so any part not drawn on stays see-through in the icon.
QImage canvas(int width, int height, int scale = 1) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Drawing is in the picture's 1x coordinates whatever its scale.
void startDrawing(QPainter& p, int scale) {
    // Antialiasing must be set before anything is drawn, or the badge edges come out jagged.
    p.setRenderHint(QPainter::Antialiasing);
    // Once the painter is scaled, a scale of 2 doubles every coordinate and pen width, so the
    // layouts need no other change.
    if (scale != 1)
        p.scale(scale, scale);
}

// Stars at fixed places, so every run draws the same sky. `stretch` widens the stars
// sideways by that factor to cancel a picture box that will squeeze them.
void drawStars(QPainter& p, const QRectF& area, int count, unsigned seed, double stretch = 1.0) {
    // A fixed seed gives the same sequence on every run, and so the same stars at the same places.
    std::mt19937 random(seed);
    // Gives values from 0 to 0.9999 in steps of 1/10000.
    auto unit = [&random] { return static_cast<double>(random() % 10000) / 10000.0; };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF at(area.left() + unit() * area.width(), area.top() + unit() * area.height());
        const double brightness = unit();
        // Brightness is squared, so most stars stay small: brightness 0.5 gives radius 0.25 + 0.55
        // × 0.25 ≈ 0.39, and 1.0 gives 0.8.
        const double radius = 0.25 + 0.55 * brightness * brightness;
        // Only the brightest 15 percent or so are warm-tinted; the rest are bluish.
        QColor c = brightness > 0.85 ? QColor(255, 236, 200) : QColor(210, 225, 255);
        c.setAlphaF(static_cast<float>(0.35 + 0.65 * brightness));
        p.setBrush(c);
        // Only the horizontal radius is stretched, so a stretch below 1 makes the stars narrower
        // here, to be widened back on screen.
        p.drawEllipse(at, radius * stretch, radius);
        // The cross arms also take `stretch` sideways, so they stay the same length on screen in
        // both directions.
        if (brightness > 0.93) { // a few bright ones twinkle
            c.setAlphaF(0.5f);
            p.setPen(QPen(c, 0.4));
            p.drawLine(at - QPointF(2.2 * stretch, 0), at + QPointF(2.2 * stretch, 0));
            p.drawLine(at - QPointF(0, 2.2), at + QPointF(0, 2.2));
            p.setPen(Qt::NoPen);
        }
    }
}

// The ship: an arrowhead pointing up, `r` tall from its middle to the nose.
void drawShip(QPainter& p, QPointF c, double r) {
    // The outline runs from the nose (at −r) to the right wingtip, in to a notch, down to the tail
    // point, then mirrors out to the left wingtip.
    QPainterPath hull;
    hull.moveTo(c + QPointF(0, -r));
    hull.lineTo(c + QPointF(0.78 * r, 0.78 * r));
    hull.lineTo(c + QPointF(0.24 * r, 0.46 * r));
    hull.lineTo(c + QPointF(0, 0.62 * r));
    hull.lineTo(c + QPointF(-0.24 * r, 0.46 * r));
    hull.lineTo(c + QPointF(-0.78 * r, 0.78 * r));
    hull.closeSubpath();

    // The gradient runs along the diagonal from top left to bottom right, so the hull is light at
    // the upper left and dark at the lower right.
    QLinearGradient metal(c + QPointF(-r, -r), c + QPointF(r, r));
    metal.setColorAt(0, hullLight);
    metal.setColorAt(1, hullDark);
    // The outline is scaled with the ship but never goes below 0.6, so small icons keep a visible
    // edge.
    p.setPen(QPen(QColor(20, 28, 48), std::max(0.6, 0.07 * r), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(metal);
    p.drawPath(hull);

    // Engine glow under the tail.
    QRadialGradient glow(c + QPointF(0, 0.62 * r), 0.34 * r);
    // The glow fades from white-yellow through orange to a fully transparent red at the edge, so
    // it blends into the background.
    glow.setColorAt(0, QColor(255, 240, 170));
    glow.setColorAt(0.45, QColor(255, 140, 20, 220));
    glow.setColorAt(1, QColor(255, 60, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // Centred on the tail point at 0.62 r, the same centre and radius as the gradient.
    p.drawEllipse(c + QPointF(0, 0.62 * r), 0.34 * r, 0.34 * r);

    // Bridge window.
    p.setBrush(waveCyan);
    // The bridge window is taller than it is wide, at 0.11 r by 0.2 r, above the ship's middle.
    p.drawEllipse(c + QPointF(0, -0.22 * r), 0.11 * r, 0.2 * r);
}

// Sound leaving the ship to both sides.
void drawWaves(QPainter& p, QPointF c, double r, int count) {
    for (int i = 0; i < count; ++i) {
        // Each ring is 0.2 r further out than the one before: with r = 40, the radii are 22, 30
        // and 38.
        const double radius = r * (0.55 + 0.2 * i);
        QColor c1 = waveCyan;
        // Each outer ring is fainter: the alphas are 1.0, 0.78 and 0.56.
        c1.setAlphaF(static_cast<float>(1.0 - 0.22 * i));
        p.setPen(QPen(c1, std::max(1.0, 0.075 * r), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        // Qt angles are in sixteenths of a degree. A start of −38° with a 76° span centres the arc
        // on 0°, the right side. The next arc starts at 142°, which centres it on 180°, the left
        // side.
        p.drawArc(box, -38 * 16, 76 * 16);
        p.drawArc(box, 142 * 16, 76 * 16);
    }
}

// The round badge: a gold dial ring round a patch of space with the ship in it.
void drawBadge(QPainter& p, QPointF c, double r, bool detailed) {
    // The gradient runs along the diagonal from a lighter gold at the upper left to deep gold at
    // the lower right.
    QLinearGradient ring(c + QPointF(-r, -r), c + QPointF(r, r));
    ring.setColorAt(0, gold.lighter(120));
    ring.setColorAt(0.5, gold);
    ring.setColorAt(1, deepGold);
    p.setPen(QPen(QColor(60, 34, 0), std::max(0.8, 0.03 * r)));
    p.setBrush(ring);
    p.drawEllipse(c, r, r);

    // The detailed badge keeps a wider ring (0.2 r) for the ticks; the simple one keeps a slightly
    // wider disc.
    const double inner = r * (detailed ? 0.8 : 0.78);
    if (detailed) { // dial ticks on the ring
        p.setPen(QPen(QColor(90, 52, 0), 0.025 * r, Qt::SolidLine, Qt::RoundCap));
        // 36 ticks at 10° apart (π/18). Every third one starts at 0.83 r instead of 0.87 r, so it
        // is longer.
        for (int i = 0; i < 36; ++i) {
            const double a = i * std::numbers::pi / 18;
            const double from = i % 3 == 0 ? 0.83 : 0.87;
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * (from * r),
                       c + QPointF(std::cos(a), std::sin(a)) * (0.95 * r));
        }
    }

    // The gradient centre is offset up and to the left, so the disc looks lit from there.
    QRadialGradient space(c + QPointF(-0.2 * inner, -0.3 * inner), 1.2 * inner);
    space.setColorAt(0, glassBlue);
    space.setColorAt(1, spaceBlue);
    p.setPen(QPen(QColor(40, 20, 0), std::max(0.6, 0.02 * r)));
    p.setBrush(space);
    p.drawEllipse(c, inner, inner);

    // save and restore keep the clip to this block, so the ship drawn afterwards can overlap the
    // disc's edge.
    p.save();
    QPainterPath clip;
    clip.addEllipse(c, inner, inner);
    p.setClipPath(clip);
    if (detailed)
        drawStars(p, QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), 40, 7);
    drawWaves(p, c, inner, detailed ? 3 : 2);
    p.restore();
    // Drawn after restore, so the ship is not clipped; it is smaller on the detailed badge to
    // leave room for the ticks and three waves.
    drawShip(p, c + QPointF(0, 0.04 * inner), (detailed ? 0.56 : 0.64) * inner);
}

} // namespace

// For size 32 the canvas is 128 by 128 (times scale), the badge radius is 62 with its centre at
// 64, and the image is scaled down to 32 × scale.
QImage drawIcon(int size, int scale) {
    // Drawn four times larger and scaled down: cleaner edges at the small sizes. The detail
    // goes with the size the icon is shown at, not with its pixels.
    const int big = 4 * size;
    QImage image = canvas(big, big, scale);
    QPainter p(&image);
    startDrawing(p, scale);
    // Detail depends on `size` and not on `scale`, so a 32@2x icon keeps the simple design of a
    // 32-pixel one.
    drawBadge(p, QPointF(big / 2.0, big / 2.0), big / 2.0 - 2, size >= 64);
    p.end();
    // Smooth scaling averages the 4×4 source pixels into each output pixel, which gives the
    // antialiased edges at small sizes.
    return image.scaled(size * scale, size * scale, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

// A 130 by 110 picture, with the badge centred at (65, 49) between two wings, and a banner over
// its foot.
QImage drawEmblem(int scale) {
    QImage image = canvas(130, 110, scale);
    // Filled black, so the emblem has no transparent pixels, unlike the icon.
    image.fill(Qt::black);
    QPainter p(&image);
    startDrawing(p, scale);
    const QPointF c(65, 49);

    // Swept wings behind the badge.
    for (int side : {-1, 1}) {
        QPainterPath wing;
        // Each wing is a quadrilateral, mirrored by `side`: it starts near the badge at x ± 20 and
        // sweeps out to ± 64.
        wing.moveTo(c + QPointF(side * 20, -24));
        wing.lineTo(c + QPointF(side * 64, -8));
        wing.lineTo(c + QPointF(side * 61, 8));
        wing.lineTo(c + QPointF(side * 20, 14));
        wing.closeSubpath();
        // The gradient runs from the centre outward along each wing, so both wings darken towards
        // their tips.
        QLinearGradient metal(c, c + QPointF(side * 64, 10));
        metal.setColorAt(0, QColor(200, 30, 24));
        metal.setColorAt(1, QColor(110, 8, 8));
        p.setPen(QPen(gold, 1));
        p.setBrush(metal);
        p.drawPath(wing);
        p.setPen(QPen(gold.darker(115), 1.2));
        p.drawLine(c + QPointF(side * 30, -12), c + QPointF(side * 60, -2));
        p.drawLine(c + QPointF(side * 30, 2), c + QPointF(side * 59, 3));
    }

    // With radius 42 at y 49, the badge spans y 7 to 91, so the banner from y 84 covers its bottom
    // edge.
    drawBadge(p, c, 42, true);

    // Name banner across the foot of the badge.
    const QRectF banner(24, 84, 82, 19);
    QLinearGradient red(banner.topLeft(), banner.bottomLeft());
    red.setColorAt(0, QColor(210, 36, 28));
    red.setColorAt(1, QColor(100, 6, 6));
    p.setPen(QPen(gold, 1.4));
    p.setBrush(red);
    p.drawRoundedRect(banner, 4, 4);
    // The pixel size is fixed rather than the point size, so the text fills the same share of the
    // banner at any screen density. Scaling by the painter doubles it at scale 2.
    QFont face(QStringLiteral("Nimbus Sans"));
    face.setPixelSize(13);
    face.setBold(true);
    // The letter spacing is in absolute pixels, added after each letter.
    face.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    p.setFont(face);
    p.setPen(QColor(255, 244, 214));
    // Narrowing the box by 2 on the left moves the centred text 1 pixel to the right.
    p.drawText(banner.adjusted(2, 0, 0, 0), Qt::AlignCenter, QStringLiteral("ORVANE"));
    p.end();
    return image;
}

// squeeze ≈ (0.4768) / (1.2667) ≈ 0.376. A vertical radius is divided by it, so it comes out about
// 2.66 times the horizontal one.
QImage drawSidePanel(int scale) {
    // Shown at about 1.27 times the width and half the height; round parts are drawn
    // tall here so that they come out round on screen.
    constexpr double squeeze = (113.0 / 237.0) / (114.0 / 90.0);
    const int w = 90, h = 237;
    QImage image = canvas(w, h, scale);
    QPainter p(&image);
    startDrawing(p, scale);

    // The gradient runs horizontally, lighter at the left edge.
    QLinearGradient metal(0, 0, w, 0);
    metal.setColorAt(0, QColor(70, 80, 96));
    metal.setColorAt(0.5, QColor(52, 60, 74));
    metal.setColorAt(1, QColor(30, 35, 44));
    p.fillRect(QRect(0, 0, w, h), metal);
    // A light line at the top and left and a dark one at the right and bottom give a raised bevel.
    p.setPen(QPen(QColor(132, 146, 168), 2));
    p.drawLine(1, 1, w - 1, 1);
    p.drawLine(1, 1, 1, h - 1);
    p.setPen(QPen(QColor(10, 12, 16), 2));
    p.drawLine(w - 1, 1, w - 1, h - 1);
    p.drawLine(1, h - 1, w - 1, h - 1);

    // ry = 1.8 / 0.376 ≈ 4.78, so each rivet is a tall ellipse that is round once displayed.
    auto rivet = [&p, squeeze](QPointF at) {
        const double rx = 1.8, ry = 1.8 / squeeze;
        QRadialGradient shine(at - QPointF(0.5, 1.2), 2.2 * ry);
        shine.setColorAt(0, QColor(220, 228, 240));
        shine.setColorAt(1, QColor(60, 66, 78));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawEllipse(at, rx, ry);
    };
    // One rivet in each corner, 6 in from the sides and 8 from the top and bottom.
    for (QPointF at : {QPointF(6, 8), QPointF(w - 6, 8), QPointF(6, h - 8), QPointF(w - 6, h - 8)})
        rivet(at);

    // Hazard stripes along the top.
    const QRectF stripes(12, 6, w - 24, 14);
    // The clip keeps the slanted stripes inside the strip; restore removes it again before the
    // border is drawn.
    p.save();
    p.setClipRect(stripes);
    p.fillRect(stripes, QColor(255, 184, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 16, 16));
    // Starting 20 to the left of the strip and stopping 20 past it lets the slanted parallelograms
    // cover both ends. Each is 6 wide and leans 6 to the right over the height, so with a step of
    // 12 half the strip is black.
    for (double x = stripes.left() - 20; x < stripes.right() + 20; x += 12) {
        const QPointF pts[] = {{x, stripes.bottom()},
                               {x + 6, stripes.bottom()},
                               {x + 6 + 6, stripes.top()},
                               {x + 6, stripes.top()}};
        p.drawPolygon(pts, 4);
    }
    // The outline is drawn after the clip is removed, so its full width shows.
    p.restore();
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(stripes);

    // Two columns of status lamps.
    auto sunken = [&p](const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(14, 17, 22));
        // The corner radii are 3 wide and 3 / 0.376 ≈ 8 tall, which come out round on screen.
        p.drawRoundedRect(r, 3, 3 / squeeze);
        p.setPen(QPen(QColor(110, 122, 142), 1));
        p.drawLine(r.bottomLeft() + QPointF(2, 0.5), r.bottomRight() + QPointF(-2, 0.5));
    };
    // The lamp well spans y 26 to 118; five rows 17.5 apart from y 31 end at 114.5, inside it.
    sunken(QRectF(10, 26, w - 20, 92));
    const QColor lampColours[] = {QColor(255, 40, 30), QColor(255, 180, 0), QColor(60, 230, 90),
                                  QColor(60, 200, 255), QColor(255, 40, 30)};
    // One row per lamp colour, and one column per lamp; false leaves that lamp dark.
    const bool lit[5][2] = {
        {true, false}, {true, true}, {false, true}, {true, true}, {false, true}};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 2; ++col) {
            // The two columns start at x 16 and 47, each 27 wide, with a 4-pixel gap between them.
            const QRectF lamp(16 + col * 31, 31 + row * 17.5, 27, 13);
            QColor colour = lampColours[row];
            // darker(400) divides the brightness by 4, so an unlit lamp keeps its hue but looks
            // off.
            if (!lit[row][col])
                colour = colour.darker(400);
            QLinearGradient face(lamp.topLeft(), lamp.bottomLeft());
            // Only lit lamps get a lighter top, which reads as a glowing face.
            face.setColorAt(0, lit[row][col] ? colour.lighter(160) : colour);
            face.setColorAt(1, colour);
            p.setPen(QPen(QColor(0, 0, 0), 1));
            p.setBrush(face);
            p.drawRoundedRect(lamp, 2, 2 / squeeze);
        }

    // Three level meters.
    sunken(QRectF(10, 124, w - 20, 82));
    // The number of lit segments in each bar, counted from the bottom.
    const int levels[] = {9, 6, 8};
    for (int bar = 0; bar < 3; ++bar)
        for (int seg = 0; seg < 10; ++seg) {
            // Segment 0 sits lowest at y 196 and segment 9 highest at 131.2, so the bars fill
            // upward.
            const QRectF cell(17 + bar * 20.5, 196 - seg * 7.2, 15, 5.4);
            // Segments 8 and 9 are red, 6 and 7 amber, and 0 to 5 green.
            QColor colour = seg >= 8   ? QColor(255, 50, 30)
                            : seg >= 6 ? QColor(255, 190, 0)
                                       : QColor(60, 230, 90);
            // With a level of 6, segments 6 to 9 are dimmed, so that bar lights only its green
            // part.
            if (seg >= levels[bar])
                colour = colour.darker(420);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRect(cell);
        }

    // Vent grille at the foot.
    for (int slot = 0; slot < 3; ++slot) {
        const double y = 213 + slot * 6.5;
        p.setPen(QPen(QColor(8, 10, 14), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, y), QPointF(w - 16, y));
        p.setPen(QPen(QColor(112, 124, 144), 1));
        p.drawLine(QPointF(16, y + 2.1), QPointF(w - 16, y + 2.1));
    }
    p.end();
    // Dropping the alpha channel is harmless here: the metal fill covers every pixel.
    return image.convertToFormat(QImage::Format_RGB32);
}

// squeeze ≈ 1.2021 / 1.4083 ≈ 0.854. Horizontal radii are multiplied by it, so round parts are
// drawn narrow.
QImage drawViewscreen(int scale) {
    // Shown 1.41 times wider and 1.2 times taller; round parts are drawn narrow to match.
    constexpr double squeeze = (113.0 / 94.0) / (169.0 / 120.0);
    const int w = 120, h = 94;
    QImage image = canvas(w, h, scale);
    // Filled black first, so that the corners outside the rounded bezel are black rather than
    // transparent.
    image.fill(Qt::black);
    QPainter p(&image);
    startDrawing(p, scale);

    // Bezel.
    const QRectF bezel(0.5, 0.5, w - 1, h - 1);
    QLinearGradient steel(0, 0, 0, h);
    steel.setColorAt(0, QColor(150, 160, 176));
    steel.setColorAt(0.5, QColor(86, 96, 112));
    steel.setColorAt(1, QColor(44, 50, 60));
    p.setPen(QPen(QColor(20, 22, 28), 1));
    p.setBrush(steel);
    // The x radius is 8 × 0.854 ≈ 6.8 and the y radius 8, so the corners come out round.
    p.drawRoundedRect(bezel, 8 * squeeze, 8);

    // The screen spans x 7 to 113 and y 6 to 82, which leaves a 12-pixel strip of bezel below it
    // for the lamps.
    const QRectF screen(7, 6, w - 14, h - 18);
    QPainterPath glass;
    glass.addRoundedRect(screen, 5 * squeeze, 5);
    QLinearGradient deep(screen.topLeft(), screen.bottomRight());
    deep.setColorAt(0, QColor(2, 3, 12));
    deep.setColorAt(1, QColor(10, 16, 52));
    // fillPath draws no outline; the glass edge is stroked only at the end, over everything drawn
    // inside.
    p.fillPath(glass, deep);

    p.save();
    // Everything up to the restore below stays inside the screen glass.
    p.setClipPath(glass);
    // A faint nebula.
    auto haze = [&p](QPointF at, double r, QColor colour) {
        QRadialGradient g(at, r);
        g.setColorAt(0, colour);
        colour.setAlpha(0);
        g.setColorAt(1, colour);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(at, r, r);
    };
    haze(QPointF(34, 30), 30, QColor(120, 40, 150, 90));
    haze(QPointF(50, 54), 22, QColor(30, 120, 150, 70));
    // Seed 1984 fixes the sky. A stretch below 1 narrows the stars, which the widened display
    // undoes.
    drawStars(p, screen, 90, 1984, squeeze);

    // A planet lit from the upper left, with a thin bright atmosphere.
    const QPointF planet(84, 60);
    const double pr = 27;
    haze(planet, pr * 1.18, QColor(90, 170, 255, 110));
    // The highlight is offset up and to the left, with the x offset scaled by squeeze to match the
    // narrowed disc.
    QRadialGradient lit(planet + QPointF(-0.45 * pr * squeeze, -0.45 * pr), 1.45 * pr);
    lit.setColorAt(0, QColor(170, 214, 255));
    lit.setColorAt(0.35, QColor(52, 120, 200));
    lit.setColorAt(0.75, QColor(14, 40, 90));
    lit.setColorAt(1, QColor(2, 6, 18));
    p.setBrush(lit);
    p.drawEllipse(planet, pr * squeeze, pr);
    // Cloud bands.
    p.save();
    QPainterPath disc;
    disc.addEllipse(planet, pr * squeeze, pr);
    // IntersectClip keeps the glass clip as well, so the bands stay inside both the planet and the
    // screen.
    p.setClipPath(disc, Qt::IntersectClip);
    p.setPen(QPen(QColor(230, 240, 255, 55), 2.2));
    p.setBrush(Qt::NoBrush);
    for (double dy : {-14.0, -5.0, 6.0}) {
        // Each band is a curve from the disc's left to its right, sagging in the middle; the clip
        // trims the ends beyond the narrowed disc.
        QPainterPath band(planet + QPointF(-pr, dy + 4));
        band.quadTo(planet + QPointF(0, dy + 7), planet + QPointF(pr, dy - 4));
        p.drawPath(band);
    }
    // This restore drops only the disc clip; the glass clip stays for the moon and the marks.
    p.restore();

    // Its moon.
    QRadialGradient grey(QPointF(26, 22) + QPointF(-1.5, -2), 7);
    grey.setColorAt(0, QColor(230, 230, 224));
    grey.setColorAt(1, QColor(70, 70, 76));
    p.setBrush(grey);
    p.drawEllipse(QPointF(26, 22), 5 * squeeze, 5);

    // Targeting marks.
    const QColor hud(64, 224, 255, 200);
    p.setPen(QPen(hud, 1));
    p.setBrush(Qt::NoBrush);
    // mid = (60, 44). Each crosshair arm runs from 2 to 6 away from it, which leaves a gap in the
    // middle.
    const QPointF mid = screen.center();
    p.drawLine(mid - QPointF(6, 0), mid - QPointF(2, 0));
    p.drawLine(mid + QPointF(2, 0), mid + QPointF(6, 0));
    p.drawLine(mid - QPointF(0, 6), mid - QPointF(0, 2));
    p.drawLine(mid + QPointF(0, 2), mid + QPointF(0, 6));
    // The frame is inset 4 from the glass, so the corner marks stay clear of the rounded corners.
    const QRectF frame = screen.adjusted(4, 4, -4, -4);
    const double arm = 7;
    for (QPointF corner :
         {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        // The signs point each corner's two 7-pixel arms inward, towards the middle.
        const double sx = corner.x() < mid.x() ? 1 : -1, sy = corner.y() < mid.y() ? 1 : -1;
        p.drawLine(corner, corner + QPointF(sx * arm, 0));
        p.drawLine(corner, corner + QPointF(0, sy * arm));
    }
    // Removes the glass clip, so the edge and the lamps below can be drawn on the bezel.
    p.restore();
    p.setPen(QPen(QColor(10, 12, 18), 1.2));
    p.setBrush(Qt::NoBrush);
    // Stroked last, so the glass edge lies over the nebula, stars and planet.
    p.drawPath(glass);

    // Status lamps on the bezel below the screen.
    const QColor lamps[] = {QColor(255, 40, 30), QColor(255, 180, 0), QColor(60, 230, 90)};
    for (int i = 0; i < 3; ++i) {
        // The lamps sit at x 46, 60 and 74, and at y 88, in the middle of the strip below the
        // screen.
        const QPointF at(w / 2.0 - 14 + i * 14, h - 6);
        p.setPen(QPen(QColor(10, 10, 10), 0.8));
        p.setBrush(lamps[i]);
        p.drawEllipse(at, 2.6 * squeeze, 2.6);
    }
    p.end();
    // Dropping alpha here is harmless: the black fill covered every pixel at the start.
    return image.convertToFormat(QImage::Format_RGB32);
}

#pragma once
// Drawing a view into a still picture, as snapshots, the screens program and the interface
// tests do: the view is forced into an appearance (and, usually, the snapshot flag), laid out at
// a width with the height its content asks for at that width (heightForWidth), unless a height
// is given, and drawn at a device pixel ratio over its own background. GUI thread only.
//
//     const QImage image = ViewPicture::render(*sidebar, Appearance::dark, 236, 820);
//     image.save(folder.filePath("sidebar-dark.png"));

#include "Desktop/Appearance.h"

#include <QImage>
#include <optional>

class QWidget;

namespace plenwick::ViewPicture {

struct Options {
    Appearance appearance = Appearance::light;
    int width = 0;             // 0: the view's own ideal width
    std::optional<int> height; // none: the height the view asks for at that width
    qreal ratio = 2;
    bool snapshotting = true;
};

// Qt draws a glyph from its cache of rasterised glyphs up to a size on the device (64 pixels) and
// as an outline beyond it. A font drawn both ways, at the screen's density and at a picture's
// twice that, draws its outlines by what it cached before, and Qt forgets unused fonts on a
// timer: the same picture came out a fraction of a pixel apart depending on what was drawn
// before it and when. Pictures draw every glyph one way, as its outline (the cache, asked to take
// them all, draws the largest not at all). Call before the application object; a size set in the
// environment stands.
void drawGlyphsOneWay();

// The height `view` asks for at `width`.
int heightFor(const QWidget& view, int width);

// Lays `view` out as `options` say (it is shown offscreen as a window of its own when it has no
// parent) and returns its picture.
QImage render(QWidget& view, const Options& options);

} // namespace plenwick::ViewPicture

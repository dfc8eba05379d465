/*
 * Turns a widget into a still QImage. render forces the appearance and the snapshot flag, notifies
 * the view, and shows a top-level widget offscreen. It then lays the view out twice at a fixed
 * width, using heightFor unless a height is given. Finally it paints the view's background and
 * children into a transparent image scaled by the pixel ratio.
 */
#include "ViewPicture.h"

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace plenwick::ViewPicture {

void drawGlyphsOneWay()
{
    // No glyph is small enough for the cache.
    if (qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE"))
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", "1");
}

int heightFor(const QWidget& view, int width)
{
    // A view's own heightForWidth comes first, then its layout's, then its size hint's height.
    if (view.hasHeightForWidth())
        return view.heightForWidth(width);
    if (const QLayout* layout = view.layout())
        return layoutHeightForWidth(layout, width);
    return view.sizeHint().height();
}

QImage render(QWidget& view, const Options& options)
{
    ViewEnvironment::setAppearance(&view, options.appearance);
    ViewEnvironment::setSnapshotting(&view, options.snapshotting);
    ViewEnvironment::notify(&view);
    if (view.isWindow()) {
        // WA_DontShowOnScreen lets a top-level view be shown, and so laid out and polished,
        // without a window appearing.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    }
    // Events are processed here so the appearance change and the show are handled before any size
    // is measured.
    QCoreApplication::processEvents();
    const int width = options.width > 0 ? options.width : view.sizeHint().width();
    // Twice: a first layout at the width can change what the content asks for (wrapping texts).
    for (int pass = 0; pass < 2; ++pass) {
        // A given height is used as is; otherwise the asked height is clamped to at least 1.
        const int height = options.height ? *options.height : std::max(1, heightFor(view, width));
        view.resize(width, height);
        // The layout is activated so the children are placed at the new size before the second
        // measurement and before drawing.
        if (view.layout())
            view.layout()->activate();
        QCoreApplication::processEvents();
    }
    // For example, a 300 by 200 view at ratio 2 gives a 600 by 400 image, which still measures 300
    // by 200 in logical points.
    QImage image((QSizeF(view.size()) * options.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(options.ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The image starts transparent, so only the view's own window background and its children show
    // up in it.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

} // namespace plenwick::ViewPicture

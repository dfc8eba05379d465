#pragma once
// Fixtures of the interface's tests: one offscreen QApplication for the whole test program, and
// pictures of views to read pixels from. Header-only, so the engine's tests never link widgets.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace plenwick::testkit {

// The test program's application object, made on first use and kept to the end (views made
// by one test never outlive it). Offscreen unless the caller chose a platform.
inline QApplication& guiApplication()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "plenwick-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Tests of views derive from this, so the application exists before any widget.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { guiApplication(); }
};

// `widget` and its children drawn over a transparent background at `ratio`.
inline QImage picture(QWidget& widget, qreal ratio = 1.0)
{
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour at logical point (x, y) of a picture, alpha included.
inline QColor pixel(const QImage& image, int x, int y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

} // namespace plenwick::testkit

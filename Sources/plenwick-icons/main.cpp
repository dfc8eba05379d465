// plenwick-icons: writes the program's icon into an icon theme's folders for installation:
// "<folder>/hicolor/scalable/apps/<name>.svg" and "<folder>/hicolor/<n>x<n>/apps/<name>.png" at
// each size desktops ask for. The build runs it; the drawing is the interface's own (AppIcon),
// so the installed icon and the window's are one picture.
//
//   plenwick-icons FOLDER NAME

#include "DesignSystem/BrandMark.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        std::fprintf(stderr, "plenwick-icons: cannot make the folder of %s\n", qPrintable(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "plenwick-icons: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: plenwick-icons FOLDER NAME\n");
        return 2;
    }
    const QString theme = QFile::decodeName(argv[1]) + QStringLiteral("/hicolor");
    const QString name = QFile::decodeName(argv[2]);
    bool written =
        write(theme + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg"), plenwick::AppIcon::svg());
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        plenwick::AppIcon::image(size).save(&buffer, "PNG");
        const QString folder = QStringLiteral("%1/%2x%2/apps/").arg(theme).arg(size);
        written = write(folder + name + QStringLiteral(".png"), png) && written;
    }
    return written ? 0 : 1;
}

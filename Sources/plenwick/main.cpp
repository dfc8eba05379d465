// Start-up and command-line switches only; everything else lives in PlenwickApp.
#include "MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plenwick"));
    plenwick::MainWindow window;
    window.show();
    return app.exec();
}

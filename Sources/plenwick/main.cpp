// Start-up and command-line switches only; everything else lives in PlenwickApp.
#include "LaunchOptions.h"
#include "PlenwickApp.h"

#include <QtGlobal>

namespace {

// The program keeps no log: the probe line is all it ever writes.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(dropMessage);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const auto options = plenwick::LaunchOptions::parse(arguments);
    plenwick::PlenwickApp::setStartLanguages(options, plenwick::Preferences::shared());
    // Answered before any application object exists, so it needs no display.
    if (options.probeLocale) {
        plenwick::PlenwickApp::printLocaleProbe();
        return 0;
    }
    return plenwick::PlenwickApp::exec(argc, argv, options);
}

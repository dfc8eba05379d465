// Start-up and command-line switches only; everything else lives in PlenwickApp.
#include "LaunchOptions.h"
#include "PlenwickApp.h"
#include "ProgramFacts.h"

#include <QtGlobal>
#include <cstdio>

namespace {

// The program keeps no log: the probe line, the usage and the version are all it ever writes.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(dropMessage);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Answered before anything else, so that none of them needs a display or opens anything.
    using Request = plenwick::LaunchOptions::Request;
    switch (const Request request = plenwick::LaunchOptions::request(arguments); request.kind) {
    case Request::Kind::help:
        write(stdout, plenwick::LaunchOptions::usage());
        return 0;
    case Request::Kind::version:
        write(stdout, QStringLiteral("Plenwick %1\n").arg(plenwick::ProgramFacts::version()));
        return 0;
    case Request::Kind::unknown: {
        const QString line = request.argument.startsWith(u'-')
            ? QStringLiteral("plenwick: unknown switch \"%1\"\n")
            : QStringLiteral("plenwick: unexpected argument \"%1\"\n");
        write(stderr, line.arg(request.argument) + plenwick::LaunchOptions::usage());
        return 2;
    }
    case Request::Kind::missingValue:
        write(stderr,
              QStringLiteral("plenwick: switch \"%1\" needs a value\n").arg(request.argument)
                  + plenwick::LaunchOptions::usage());
        return 2;
    case Request::Kind::run:
        break;
    }
    const auto options = plenwick::LaunchOptions::parse(arguments);
    plenwick::PlenwickApp::setStartLanguages(options, plenwick::Preferences::shared());
    // Answered before any application object exists, so it needs no display.
    if (options.probeLocale) {
        plenwick::PlenwickApp::printLocaleProbe();
        return 0;
    }
    return plenwick::PlenwickApp::exec(argc, argv, options);
}

#pragma once
// What the picture programs (the gallery, the screens program) share: the offscreen platform
// and a runtime folder of their own, a message handler that keeps the offscreen platform's
// chatter out of their output, and the appearances' names in file names. Header-only.

#include "Desktop/Appearance.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <cstdio>

namespace plenwick::picturekit {

inline QString appearanceName(Appearance a)
{
    return a == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

inline QtMessageHandler& standardHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// The offscreen platform reports every window whose size limits change; nothing to act on here.
inline void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (standardHandler())
        standardHandler()(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Set up before the application object: offscreen unless chosen otherwise, a private runtime
// folder (kept while this lives) so nothing of the session's is used, and the quiet handler.
class OffscreenPictures {
public:
    OffscreenPictures()
    {
        standardHandler() = qInstallMessageHandler(quietHandler);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

private:
    QTemporaryDir m_runtime;
};

} // namespace plenwick::picturekit

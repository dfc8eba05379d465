#pragma once
// Why a tool run did not give a result: the tool was missing, was stopped (time limit,
// cancellation, a waiting prompt, runaway output), could not be started for a reason of this
// program's own (no supervisor took it, its control group allows no more processes), ran where
// its end could not be seen (its keeper stopped answering), or a caller found its exit status
// unacceptable (also where the control group ran out of room for the tool's processes).
// Thrown by ProcessRunner and by callers that insist on a zero status.
// Its texts are shown to the user and kept in the history, so anything that looks like a
// credential inside a URL ("scheme://user:secret@host") is masked when the error is made.
// An immutable value, safe to copy between threads.

#include <QByteArray>
#include <QString>
#include <exception>

namespace plenwick {

class ProcessError : public std::exception {
public:
    enum class Kind {
        notFound,       // the executable, as the caller named it, was not found
        failed,         // a caller saw an unsuccessful exit status (never made by the runner)
        waiting,        // stopped because its error output showed it waits for something
        timedOut,       // the time limit passed and the tool was stopped
        cancelled,      // the caller cancelled (before or during the run)
        outputTooLarge, // an output stream grew past the runner's cap and the tool was stopped
        untrusted,      // found only in folders another account can change, so not run
        notStarted,     // no supervisor took the run within its time limit: nothing of it ran
        processLimit,   // this program's control group allows no more processes: nothing of it ran
        endNotSeen,     // its keeper stopped answering: whether the tool finished is not known
        groupFull,      // a caller saw an unsuccessful exit status of a run whose control group ran
                        // out of room for its processes (never made by the runner)
    };

    static ProcessError notFound(const QString& executable);
    static ProcessError failed(qint32 status, const QString& stderrText);
    static ProcessError waiting(const QString& line);
    static ProcessError timedOut();
    static ProcessError cancelled();
    // `limitBytes` is the cap per output stream that was passed.
    static ProcessError outputTooLarge(qint64 limitBytes);
    // `executable` as the caller named it, and the search folder it was found in and passed over.
    static ProcessError untrusted(const QString& executable, const QString& folder);
    static ProcessError notStarted();
    // `group` as the system names the control group (its path in the hierarchy), `limit` its
    // pids.max.
    static ProcessError processLimit(const QString& group, quint64 limit);
    static ProcessError endNotSeen();
    // `group` and `limit` as for processLimit.
    static ProcessError groupFull(const QString& group, quint64 limit);

    Kind kind() const { return m_kind; }
    // notFound and untrusted: the executable's name; waiting: the line (credentials masked);
    // processLimit and groupFull: the control group; else empty.
    QString text() const { return m_text; }
    // untrusted: the folder the tool was found in and not run from; else empty.
    QString folder() const { return m_folder; }
    // notFound or untrusted: the tool cannot be run from here.
    bool isUnavailableTool() const { return m_kind == Kind::notFound || m_kind == Kind::untrusted; }
    // notStarted or processLimit: this program could not start the tool, for a reason of its
    // own, not the tool's; nothing of the run was done.
    bool neverRan() const { return m_kind == Kind::notStarted || m_kind == Kind::processLimit; }
    // failed: the exit status; else 0.
    qint32 status() const { return m_status; }
    // failed: the error output (credentials masked); else empty.
    QString stderrText() const { return m_text; }
    // outputTooLarge: the cap per stream in bytes; processLimit and groupFull: the group's limit
    // of processes; else 0.
    qint64 limitBytes() const { return m_limit; }

    // The user-facing sentence, localised now.
    QString description() const;
    // The description as it read when the error was made (UTF-8).
    const char* what() const noexcept override { return m_what.constData(); }

    // `text` with the secret part of every "scheme://user:secret@host" replaced by "***".
    static QString maskCredentials(const QString& text);

    friend bool operator==(const ProcessError& a, const ProcessError& b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_status == b.m_status && a.m_limit == b.m_limit
            && a.m_folder == b.m_folder;
    }

private:
    ProcessError(Kind kind, QString text, qint32 status, qint64 limit, QString folder = {});

    Kind m_kind;
    QString m_text;
    qint32 m_status = 0;
    qint64 m_limit = 0;
    QString m_folder;
    QByteArray m_what;
};

} // namespace plenwick

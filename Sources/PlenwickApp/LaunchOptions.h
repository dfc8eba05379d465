#pragma once
// The command-line switches and the one environment variable the program honours, read once
// from argv as given (the program's name first) and the process environment. Every switch is
// one whole argument, matched exactly and case-sensitively; a switch that takes a value takes
// the argument right after its first occurrence, whatever it reads, and there is no "=" form.
// A plain value, made in main() and handed to the application.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick {

struct LaunchOptions {
    static inline const QString probeLocaleSwitch = QStringLiteral("--probe-locale");
    static inline const QString snapshotSwitch = QStringLiteral("--snapshot");
    static inline const QString appleLanguagesSwitch = QStringLiteral("-AppleLanguages");
    static inline const QString demoDataSwitch = QStringLiteral("--demo-data");
    static inline const QString validationSwitch = QStringLiteral("--validation");
    static inline const QString ejectAfterLaunchSwitch = QStringLiteral("--eject-after-launch");
    static inline const QString noInstallPromptVariable = QStringLiteral("PLENWICK_NO_INSTALL_PROMPT");
    static inline const QString helpSwitch = QStringLiteral("--help");
    static inline const QString versionSwitch = QStringLiteral("--version");

    QStringList arguments;
    bool probeLocale = false;
    // The folder of snapshot mode, absolute; none without "--snapshot" and a value after it.
    std::optional<QString> snapshotDirectory;
    // "-AppleLanguages" was given; its value, when one follows it.
    bool appleLanguagesGiven = false;
    std::optional<QString> appleLanguagesValue;
    bool demoData = false;
    bool validation = false;
    // The volume to eject after a move into the applications folder relaunched the program.
    std::optional<QString> ejectAfterLaunch;
    // "PLENWICK_NO_INSTALL_PROMPT" is present, whatever its value.
    bool noInstallPrompt = false;

    static LaunchOptions parse(const QStringList& arguments,
                               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    bool isSnapshot() const { return snapshotDirectory.has_value(); }
    // A run driven by a script rather than a person: no move offer, no second-instance handover.
    bool isAutomated() const { return probeLocale || isSnapshot() || validation; }
    // Whether scans of the model record a storage sample and check the low-disk alert: not for
    // pictures, validation runs or the sample report (whose volume would replace the user's
    // 90-day trend).
    bool recordsDiskState() const { return !isSnapshot() && !validation && !demoData; }

    // The languages "-AppleLanguages" names in snapshot mode, parsed from an old-style list
    // "(de, en)"; none outside snapshot mode, without the switch, or when its value is no such
    // list of at least one language.
    std::optional<QStringList> snapshotLanguages() const;

    // An old-style property list array: "(de, en)", "(\"pt-PT\")"; none for anything else.
    static std::optional<QStringList> parseOldStyleList(const QString& text);

    // What the command line asks before anything starts, read from the arguments as given (the
    // program's name first): a run, the usage ("--help", "-h"), the version ("--version"), or
    // nothing at all because `argument` is neither a switch of the program's nor one Qt takes
    // from the command line, or is a switch that takes a value with nothing after it. The
    // arguments are read in order and the first of these decides. The argument after a switch
    // that takes a value is that value, whatever it reads (a folder named "--help" is a folder),
    // as the run reads it; such a switch coming last would otherwise start a plain run, the
    // pictures or the eject it asked for silently not made.
    struct Request {
        enum class Kind { run, help, version, unknown, missingValue };
        Kind kind = Kind::run;
        QString argument;
        bool operator==(const Request&) const = default;
    };
    static Request request(const QStringList& arguments);

    // The usage "--help" prints: the switches, what each does, the environment variable.
    static QString usage();
};

// The index of the first argument exactly equal to `name`, or -1.
qsizetype indexOfSwitch(const QStringList& arguments, const QString& name);
// The argument right after the first `name`; none when there is no such switch or nothing follows.
std::optional<QString> switchValue(const QStringList& arguments, const QString& name);

} // namespace plenwick

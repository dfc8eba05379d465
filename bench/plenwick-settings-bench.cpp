// How fast Settings answers a change, whatever its lists hold, offscreen over a temporary home
// with a real settings file (the file store at a temporary XDG_CONFIG_HOME; nothing of the real
// home is read or written).
//
// A change: a protected path added and taken away, a module switched and the schedule switched,
// with 0, 100 and 1,000 protected paths in the file. For each, the click's own event (press and
// release), the window's thread's whole time spent for the change until it has settled (the
// file's answer heard and the event loop quiet again) and of it what went to drawing the window
// (the offscreen window is drawn as a shown one is), that thread's processor time, and how often
// the window's thread opened preferences.json meanwhile (every open of the file on that thread is
// counted, whoever makes it).
//
// A record of changes not saved (changes-not-saved.json beside the settings) of N valid changes
// found at start and stored with the lock free, with Settings shown and without a window: the
// start (the model made, the screen made and drawn), the longest the event loop stalled after it
// (the lateness of a 10 ms timer), the longest single event, the time until every change is
// stored and the screen shows it, and the window's thread's opens of preferences.json.
//
// One JSON line per measured thing, milliseconds.
//
//     plenwick-settings-bench [--paths 0,100,1000] [--runs N] [--records 1001,3000] [--limit S]
//                             [--only changes|records] [--trace MS]

#include "AppModel.h"
#include "BenchJson.h"
#include "BenchSupport.h"
#include "Desktop/DesktopNotifier.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "InterfaceStrings.h"
#include "Notifier.h"
#include "PictureSupport.h"
#include "Platform/DefaultsStore.h"
#include "Screens/Settings/SettingsView.h"
#include "Support/CoreStrings.h"
#include "Updater.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

using namespace plenwick;

// --- The opens of preferences.json on the window's thread ----------------------------------------
// Every open the program makes goes through these, whichever layer makes it: the one that names
// the settings file on the window's thread is counted, then the system's own is called.

namespace {

std::atomic<bool> g_counting{false};
pthread_t g_windowThread;
std::atomic<long> g_windowOpens{0};

void noteOpen(const char* path)
{
    if (!g_counting.load(std::memory_order_relaxed) || !path)
        return;
    const size_t length = std::strlen(path);
    static constexpr char kName[] = "/preferences.json";
    constexpr size_t kNameLength = sizeof kName - 1;
    if (length >= kNameLength && std::strcmp(path + length - kNameLength, kName) == 0
        && pthread_equal(pthread_self(), g_windowThread))
        g_windowOpens.fetch_add(1, std::memory_order_relaxed);
}

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(const char*, int, ...)>("open");
    return system(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(const char*, int, ...)>("open64");
    return system(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(int, const char*, int, ...)>("openat");
    return system(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    noteOpen(path);
    static const auto system = real<int (*)(int, const char*, int, ...)>("openat64");
    return system(folder, path, flags, mode);
}

} // extern "C"

namespace {

// --- The window's thread's time --------------------------------------------------------------

// Sums the time the window's thread spends handling events (outermost deliveries only), and keeps
// the longest.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // The receiver may go with its event (a deferred delete).
        const char* receiverClass = receiver->metaObject()->className();
        const int type = int(event->type());
        QElapsedTimer took;
        took.start();
        const bool handled = QApplication::notify(receiver, event);
        const qint64 nanoseconds = took.nsecsElapsed();
        --m_depth;
        busy += nanoseconds;
        if (type == int(QEvent::UpdateRequest) || type == int(QEvent::Paint))
            painting += nanoseconds;
        ++deliveries;
        if (traceFrom >= 0 && nanoseconds >= traceFrom)
            std::fprintf(stderr, "event %d to %s: %.2f ms\n", type, receiverClass, nanoseconds / 1e6);
        if (nanoseconds > longest) {
            longest = nanoseconds;
            longestWhat = QStringLiteral("%1 to %2").arg(type).arg(QString::fromLatin1(receiverClass));
        }
        return handled;
    }

    void restart()
    {
        busy = 0;
        painting = 0;
        longest = 0;
        deliveries = 0;
        longestWhat.clear();
    }

    qint64 busy = 0;
    // Of `busy`, what went to drawing the window (its update requests).
    qint64 painting = 0;
    qint64 longest = 0;
    qint64 deliveries = 0;
    QString longestWhat;
    // Every delivery that takes at least this many nanoseconds is printed (none when negative).
    qint64 traceFrom = -1;

private:
    int m_depth = 0;
};

TimedApplication* application()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// --- The desktop, faked ------------------------------------------------------------------------

class SilentDesktop final : public DesktopNotifier {
public:
    QFuture<void> post(const QString&, const QString&, const QString&) override { return QtFuture::makeReadyFuture(); }
    Authorization authorization() const override { return Authorization::authorized; }
    QFuture<void> requestAuthorization() override { return QtFuture::makeReadyFuture(); }
};

class AnsweringChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget*, const Request&) override { return answer; }
    std::optional<QString> answer;
};

// A temporary home: HOME and the XDG folders inside it, for this process.
class TemporaryHome {
public:
    TemporaryHome()
    {
        for (const char* folder : {".config", ".local/share", ".cache", "run"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", QFile::encodeName(path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path() + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path() + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path() + QStringLiteral("/.cache")));
    }
    QString path() const { return m_dir.path(); }
    QString settingsFolder() const { return path() + QStringLiteral("/.config/Plenwick"); }

private:
    QTemporaryDir m_dir;
};

QString protectedPath(const QString& home, const char* kind, int i)
{
    return QStringLiteral("%1/%2/folder-%3").arg(home, QString::fromLatin1(kind)).arg(i, 4, 10, QLatin1Char('0'));
}

// A model over the settings file of `home` as the program has it, with the desktop faked.
struct Program {
    explicit Program(const TemporaryHome& home)
        : store(std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath())),
          updater([](const QString&) { return std::optional<QVariant>(); }, QStringList(), nullptr)
    {
        AppModel::Services services;
        services.scanOperation = [](const ScanContext&, const AppModel::ModuleFinished&) { return ScanReport(); };
        services.preferences = Preferences(store, home.path());
        services.home = home.path();
        services.recordsDiskState = false;
        services.historyDirectory = home.path() + QStringLiteral("/.local/share/Plenwick");
        services.toolRunner = ProcessRunner(QStringList{});
        services.notifier = std::make_shared<Notifier>(std::make_shared<SilentDesktop>(), services.preferences);
        services.desktop.fullDiskAccess = [] { return true; };
        services.desktop.loginItem = std::make_shared<AutostartLoginItem>(home.path() + QStringLiteral("/.config"),
                                                                          QStringLiteral("/opt/Plenwick/plenwick"));
        services.desktop.updater = &updater;
        services.desktop.folderChooser = chooser;
        services.desktop.openURL = [](const QUrl&) {};
        services.desktop.relaunch = [] {};
        model = std::make_unique<AppModel>(services);
    }

    std::shared_ptr<FileDefaultsStore> store;
    std::shared_ptr<AnsweringChooser> chooser = std::make_shared<AnsweringChooser>();
    Updater updater;
    std::unique_ptr<AppModel> model;
};

void click(QWidget* widget)
{
    const QPointF point = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
}

// Runs the event loop for `ms` milliseconds, waiting for events rather than looking for them;
// how many deliveries were made meanwhile, the timer that ends the wait left out.
qint64 runFor(int ms)
{
    static QTimer* const wake = [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    }();
    const qint64 before = application()->deliveries;
    QEventLoop loop;
    const QMetaObject::Connection ends = QObject::connect(wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    wake->start(ms);
    loop.exec();
    QObject::disconnect(ends);
    return application()->deliveries - before - 1;
}

// Runs the event loop until every change asked for has ended and nothing more is delivered for
// 30 ms (at most `limit` seconds); whether it did within the limit.
bool settle(AppModel& model, double limit = 10)
{
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < limit * 1000) {
        if (model.settingsChanges().writesPending()) {
            runFor(2);
            continue;
        }
        if (runFor(30) <= 0 && !model.settingsChanges().writesPending())
            return true;
    }
    return false;
}

struct ChangeFigures {
    std::vector<double> click;
    std::vector<double> busy;
    std::vector<double> painting;
    std::vector<double> processor;
    std::vector<double> opens;
    double longestEvent = 0;
    QString longestWhat;
    int unsettled = 0;
};

void printChange(const char* change, int paths, const ChangeFigures& f)
{
    QJsonObject line{{QStringLiteral("bench"), QStringLiteral("settings-change")},
                     {QStringLiteral("change"), QString::fromLatin1(change)},
                     {QStringLiteral("paths"), paths},
                     {QStringLiteral("runs"), int(f.click.size())},
                     {QStringLiteral("click_ms"), bench::median(f.click) * 1000},
                     {QStringLiteral("click_max_ms"), *std::max_element(f.click.cbegin(), f.click.cend()) * 1000},
                     {QStringLiteral("window_ms"), bench::median(f.busy) * 1000},
                     {QStringLiteral("window_max_ms"), *std::max_element(f.busy.cbegin(), f.busy.cend()) * 1000},
                     {QStringLiteral("window_painting_ms"), bench::median(f.painting) * 1000},
                     {QStringLiteral("window_cpu_ms"), bench::median(f.processor) * 1000},
                     {QStringLiteral("preferences_opens"), bench::median(f.opens)},
                     {QStringLiteral("longest_event_ms"), f.longestEvent * 1000},
                     {QStringLiteral("longest_event"), f.longestWhat}};
    if (f.unsettled > 0)
        line.insert(QStringLiteral("unsettled"), f.unsettled);
    bench::printJsonLine(line);
}

// One change, measured from the click until it has settled.
void measure(AppModel& model, ChangeFigures& figures, const std::function<QWidget*()>& control)
{
    QWidget* target = control();
    if (!target) {
        ++figures.unsettled;
        return;
    }
    application()->restart();
    g_windowOpens = 0;
    const double processorBefore = threadSeconds();
    QElapsedTimer took;
    took.start();
    click(target);
    figures.click.push_back(took.nsecsElapsed() / 1e9);
    if (!settle(model))
        ++figures.unsettled;
    figures.processor.push_back(threadSeconds() - processorBefore);
    figures.busy.push_back(application()->busy / 1e9);
    figures.painting.push_back(application()->painting / 1e9);
    figures.opens.push_back(double(g_windowOpens.load()));
    if (application()->longest / 1e9 > figures.longestEvent) {
        figures.longestEvent = application()->longest / 1e9;
        figures.longestWhat = application()->longestWhat;
    }
}

void measureChanges(int paths, int runs)
{
    const TemporaryHome home;
    {
        FileDefaultsStore file(FileDefaultsStore::standardPath());
        QStringList list;
        for (int i = 0; i < paths; ++i)
            list.append(protectedPath(home.path(), "Kept", i));
        file.setBoolean(Preferences::onboardedKey, true);
        file.setBoolean(Preferences::scheduledScansKey, true);
        if (paths > 0)
            file.setTextList(Preferences::protectedPathsKey, list);
    }
    Program program(home);
    AppModel& model = *program.model;
    auto view = std::make_unique<SettingsView>(model);
    view->resize(1044, 800);
    view->show();
    settle(model);

    const auto named = [&view](const QString& name) { return view->findChild<QWidget*>(name); };
    ChangeFigures add;
    ChangeFigures remove;
    ChangeFigures module;
    ChangeFigures schedule;
    g_counting = true;
    for (int run = 0; run < runs; ++run) {
        const QString added = protectedPath(home.path(), "Added", run);
        program.chooser->answer = added;
        measure(model, add, [&] { return named(QStringLiteral("protected.add")); });
        measure(model, remove, [&]() -> QWidget* {
            QWidget* chip = named(QStringLiteral("protected.chip.") + added);
            return chip ? chip->findChild<QWidget*>(QStringLiteral("remove")) : nullptr;
        });
        measure(model, module, [&] { return named(QStringLiteral("modules.switch.docker")); });
        measure(model, schedule, [&] { return named(QStringLiteral("automation.scheduledScans")); });
    }
    g_counting = false;
    printChange("protect", paths, add);
    printChange("stopProtecting", paths, remove);
    printChange("module", paths, module);
    printChange("schedule", paths, schedule);
    view.reset();
    settle(model);
}

// --- A record of changes not saved, found at start -------------------------------------------------

void measureRecord(int changes, bool shown, double limit)
{
    const TemporaryHome home;
    QJsonArray kept;
    {
        FileDefaultsStore file(FileDefaultsStore::standardPath());
        file.setBoolean(Preferences::onboardedKey, true);
        for (int i = 0; i < changes; ++i) {
            const QString path = protectedPath(home.path(), "Kept", i);
            kept.append(
                QJsonObject{{QStringLiteral("adds"), true},
                            {QStringLiteral("entry"), path},
                            {QStringLiteral("name"), QStringLiteral("Protect ~") + path.mid(home.path().size())},
                            {QStringLiteral("setting"), Preferences::protectedPathsKey}});
        }
        QFile record(home.settingsFolder() + QStringLiteral("/changes-not-saved.json"));
        if (!record.open(QIODevice::WriteOnly)
            || record.write(QJsonDocument(QJsonObject{{QStringLiteral("changes"), kept}}).toJson()) < 0)
            std::fprintf(stderr, "plenwick-settings-bench: the record could not be written\n");
    }

    g_windowOpens = 0;
    g_counting = true;
    application()->restart();
    QElapsedTimer total;
    total.start();
    const double processorBefore = threadSeconds();
    Program program(home);
    AppModel& model = *program.model;
    const int standingAtStart = int(model.settingsChanges().standing().size());
    std::unique_ptr<SettingsView> view;
    if (shown) {
        view = std::make_unique<SettingsView>(model);
        view->resize(1044, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    const double start = total.nsecsElapsed() / 1e9;

    // The event loop's stalls from here: how late a 10 ms timer comes.
    double stall = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        stall = std::max(stall, tick.nsecsElapsed() / 1e6 - 10);
        tick.restart();
    });
    probe.start();
    application()->restart();
    bool settled = false;
    while (total.elapsed() < limit * 1000) {
        runFor(20);
        if (model.settingsChanges().standing().isEmpty() && !model.settingsChanges().writesPending()) {
            probe.stop();
            settled = settle(model, std::max(0.5, limit - total.elapsed() / 1000.0));
            break;
        }
    }
    probe.stop();
    const double seconds = total.nsecsElapsed() / 1e9;
    const double processor = threadSeconds() - processorBefore;
    g_counting = false;

    // What Settings shows is what the file holds.
    int chips = -1;
    if (view) {
        chips = 0;
        for (QWidget* chip : view->findChildren<QWidget*>())
            if (chip->objectName().startsWith(QStringLiteral("protected.chip.")) && chip->isVisibleTo(view.get()))
                ++chips;
    }
    QJsonObject line{{QStringLiteral("bench"), QStringLiteral("settings-record")},
                     {QStringLiteral("changes"), changes},
                     {QStringLiteral("shown"), shown},
                     {QStringLiteral("standing_at_start"), standingAtStart},
                     {QStringLiteral("settled"), settled},
                     {QStringLiteral("standing_left"), int(model.settingsChanges().standing().size())},
                     {QStringLiteral("start_ms"), start * 1000},
                     {QStringLiteral("longest_stall_ms"), stall},
                     {QStringLiteral("longest_event_ms"), application()->longest / 1e6},
                     {QStringLiteral("longest_event"), application()->longestWhat},
                     {QStringLiteral("settle_s"), seconds},
                     {QStringLiteral("window_busy_s"), application()->busy / 1e9 + start},
                     {QStringLiteral("window_cpu_s"), processor},
                     {QStringLiteral("preferences_opens"), double(g_windowOpens.load())},
                     {QStringLiteral("stored_paths"),
                      int(program.model->preferences().read().protectedPaths().size())}};
    if (chips >= 0)
        line.insert(QStringLiteral("chips_shown"), chips);
    bench::printJsonLine(line);
    view.reset();
    // The writes still in line are let go with the model; the record stays in the temporary home.
    program.model->settingsChanges().stopAll();
}

std::vector<int> numbers(bench::CommandLine& arguments)
{
    std::vector<int> found;
    const QStringList parts = QString::fromLocal8Bit(arguments.value()).split(QLatin1Char(','));
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0)
            arguments.fail("a list of whole numbers, such as 0,100,1000, was expected");
        found.push_back(n);
    }
    return found;
}

} // namespace

constexpr const char kUsage[] =
    "usage: plenwick-settings-bench [--paths 0,100,1000] [--runs N] [--records 1001,3000] [--limit S]\n"
    "                               [--only changes|records] [--trace MS]\n"
    "Times Settings offscreen over a temporary home: a change with each count of protected paths in the\n"
    "file (N runs each, default 10), and a record of changes not saved of each size found at start\n"
    "(given up after S seconds, default 600). --trace prints each event of the window's thread that took\n"
    "at least MS milliseconds to standard error.\n";

int main(int argc, char** argv)
{
    std::vector<int> paths{0, 100, 1000};
    std::vector<int> records{1001, 3000};
    int runs = 10;
    double limit = 600;
    std::string only;
    double trace = -1;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--paths"))
            paths = numbers(arguments);
        else if (arguments.is("--records"))
            records = numbers(arguments);
        else if (arguments.is("--runs"))
            runs = arguments.count();
        else if (arguments.is("--limit"))
            limit = arguments.number();
        else if (arguments.is("--trace"))
            trace = arguments.number();
        else if (arguments.is("--only")) {
            only = arguments.value();
            if (only != "changes" && only != "records")
                arguments.fail("--only takes changes or records");
        } else
            arguments.unknown();
    }
    picturekit::OffscreenPictures offscreen;
    g_windowThread = pthread_self();
    TimedApplication app(argc, argv);
    app.traceFrom = trace < 0 ? -1 : qint64(trace * 1e6);
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());

    if (only.empty() || only == "changes")
        for (const int count : paths)
            measureChanges(count, runs);
    if (only.empty() || only == "records")
        for (const int count : records) {
            measureRecord(count, false, limit);
            measureRecord(count, true, limit);
        }
    return 0;
}

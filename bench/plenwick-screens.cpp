// Draws named states of the interface's views and screens, in the light and the dark
// appearance, at device pixel ratio 2 and as snapshots (no scrolling, every row shown), over the
// sample report, and writes one PNG per picture into OUTDIR, printing one JSON line per file.
// Each screen registers its states in bench/screens/<screen>.cpp; a state that names a language
// is drawn in it (the "smallest" states draw every screen in the smallest window in each of the
// five languages). Runs offscreen; it reads nothing of the user's and touches no bus. With
// --words, each line also holds the words the picture's view shows and a reader hears of it (its
// accessible names, descriptions and values), so that a check can read what a picture says.
//
//     plenwick-screens [--words] OUTDIR [name…]     names: "<screen>" or "<screen>-<state>"

#include "screens/ScreenStates.h"

#include "BenchJson.h"
#include "BenchSupport.h"
#include "PictureSupport.h"

#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "Desktop/QtTranslations.h"
#include "InterfaceStrings.h"
#include "Platform/DefaultsStore.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/LanguageLocale.h"
#include "ViewPicture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <cstdio>

namespace plenwick {

ScreenStage::ScreenStage(const std::function<void(AppModel::Services&)>& adjust)
    : m_defaults(std::make_shared<InMemoryDefaultsStore>(DemoReport::home()
                                                         + QStringLiteral("/.config/Plenwick/preferences.json")))
{
    AppModel::Services services;
    services.scanOperation = AppModel::demoScanOperation();
    services.preferences = Preferences(m_defaults, DemoReport::home());
    services.home = DemoReport::home();
    services.recordsDiskState = false;
    services.historyDirectory = QDir::tempPath() + QStringLiteral("/plenwick-screens-no-history");
    if (adjust)
        adjust(services);
    m_model = std::make_unique<testkit::StagedModel>(services);
}

ScreenStage::~ScreenStage() = default;

void ScreenStage::publishSampleReport()
{
    m_model->setReport(DemoReport::report());
    m_model->setPhase(AppModel::Phase::done());
    m_model->selectAllSafe();
}

namespace ScreenStates {

namespace {

QList<Entry>& registry()
{
    static QList<Entry> entries;
    return entries;
}

} // namespace

QList<Entry> all()
{
    return registry();
}

Registrar::Registrar(const QString& screen, const std::function<QList<ScreenState>()>& states)
{
    for (const ScreenState& state : states())
        registry().append({screen, state});
}

} // namespace ScreenStates
} // namespace plenwick

using namespace plenwick;

namespace {

// The program's words in `language`, and its numbers and dates in the forms that language's
// users have (as a run of the program in their locale shows them), while this lives (none
// named: as they were), then back, whatever the picture changed meanwhile (a language chosen in
// Settings switches the engine's words for the whole program).
class InLanguage {
public:
    explicit InLanguage(const QString& language)
        : m_preferred(CoreStrings::preferredLanguages()), m_override(CoreStrings::overrideLanguage()),
          m_interface(InterfaceStrings::language()), m_locale(ByteFormat::overrideLocale())
    {
        if (!language.isEmpty())
            use({language}, language, language, testkit::localeOf(language));
    }
    ~InLanguage() { use(m_preferred, m_override, m_interface, m_locale); }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    static void use(const QStringList& preferred, const std::optional<QString>& override_,
                    const std::optional<QString>& interface, const std::optional<QLocale>& locale)
    {
        CoreStrings::setPreferredLanguages(preferred);
        CoreStrings::setOverrideLanguage(override_);
        InterfaceStrings::setLanguage(interface);
        ByteFormat::setOverrideLocale(locale);
        QtTranslations::install(InterfaceStrings::shownLanguage());
    }

    QStringList m_preferred;
    std::optional<QString> m_override;
    std::optional<QString> m_interface;
    std::optional<QLocale> m_locale;
};

// What a reader hears of `node` and everything shown below it, in the tree's order.
void collectWords(QAccessibleInterface* node, QJsonArray& words, int depth = 0)
{
    if (!node || !node->isValid() || node->state().invisible || depth > 64)
        return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = node->text(kind);
        if (!text.isEmpty())
            words.append(text);
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectWords(node->child(i), words, depth + 1);
}

bool wanted(const QStringList& names, const ScreenStates::Entry& entry)
{
    if (names.isEmpty())
        return true;
    return names.contains(entry.screen) || names.contains(entry.screen + QLatin1Char('-') + entry.state.name);
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-screens [--words] OUTDIR [NAME...]\n"
    "Draws named states of the interface's screens over the sample report, light and dark,\n"
    "into OUTDIR; a NAME is \"<screen>\" or \"<screen>-<state>\" (default: every state).\n"
    "  --words  each picture's line also holds the words its view shows and a reader hears\n";

int main(int argc, char** argv)
{
    QString outdir;
    QStringList names;
    bool words = false;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--words"))
            words = true;
        else if (!arguments.isOperand())
            arguments.unknown();
        else if (outdir.isEmpty())
            outdir = QFile::decodeName(arguments.current());
        else
            names.append(QString::fromLocal8Bit(arguments.current()));
    }
    if (outdir.isEmpty())
        arguments.fail("no OUTDIR given");
    picturekit::OffscreenPictures offscreen;
    // The same bytes run after run, whatever was drawn before a picture.
    ViewPicture::drawGlyphsOneWay();
    QApplication app(argc, argv);
    const QDir out(outdir);
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "plenwick-screens: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    // Relative times read against the sample's own moment.
    AppClock::set(AppClock::fixed(DemoReport::anchor()));

    int failures = 0;
    int drawn = 0;
    for (const ScreenStates::Entry& entry : ScreenStates::all()) {
        if (!wanted(names, entry))
            continue;
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // Each picture in its own language, and nothing it changes outlives it.
            const InLanguage language(entry.state.language);
            const int width = entry.state.widthNow ? entry.state.widthNow() : entry.state.width;
            ScreenStage stage(entry.state.services);
            if (entry.state.arrange)
                entry.state.arrange(stage);
            const int shownWidth = entry.state.widthIn ? entry.state.widthIn(stage) : width;
            std::unique_ptr<QWidget> view(entry.state.make(stage));
            // What the view asked of the model's threads is back before it is drawn.
            stage.model().awaitScreenWork();
            const QImage image =
                ViewPicture::render(*view, {appearance, shownWidth, entry.state.height, 2.0, entry.state.snapshotting});
            const QString name = QStringLiteral("%1-%2-%3.png")
                                     .arg(entry.screen, entry.state.name, picturekit::appearanceName(appearance));
            const bool saved = image.save(out.filePath(name));
            failures += saved ? 0 : 1;
            ++drawn;
            QJsonObject line{{"file", name},
                             {"screen", entry.screen},
                             {"state", entry.state.name},
                             {"appearance", picturekit::appearanceName(appearance)},
                             {"language", entry.state.language},
                             {"width", image.width()},
                             {"height", image.height()},
                             {"devicePixelRatio", image.devicePixelRatio()},
                             {"saved", saved}};
            if (words) {
                QJsonArray shown;
                collectWords(QAccessible::queryAccessibleInterface(view.get()), shown);
                line.insert(QStringLiteral("words"), shown);
            }
            bench::printJsonLine(line);
        }
    }
    if (drawn == 0) {
        std::fprintf(stderr, "plenwick-screens: no state matches\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}

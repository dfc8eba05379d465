/*
 * Builds the first-run page as one fixed-width column: a header, a greeting, chips for the
 * detected toolchains, a Full Disk Access note, the scan and settings buttons, and a privacy line.
 * Construction fills the Services defaults, probes Full Disk Access and runs toolchain detection
 * once. After that, probe repeats the access check on each activation and shows or hides the note
 * and settings button together. finish is static so it works without a page: it saves the
 * preference, closes the sheet and queues the scan for a later turn.
 */
#include "Screens/Onboarding/Onboarding.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/BrandMark.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/Settings/SettingsLogic.h"
#include "SheetPresenter.h"
#include "Support/TextMarker.h"
#include "Platform/FullDiskAccess.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

namespace {

// The wraps flag lets long sentences break across lines inside the page's fixed width.
StyledLabel* label(const QString& value, const TextStyle& style, const DynamicColor& colour, bool wraps)
{
    auto* shown = new StyledLabel(value, style, colour);
    shown->setWraps(wraps);
    return shown;
}

// A toolchain: a dot of its colour and its name in a sunken capsule with a hairline border.
class ToolchainChip : public PaintedView {
public:
    ToolchainChip(ModuleID id, QWidget* parent = nullptr) : PaintedView(parent), m_id(id), m_name(displayName(id))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Width is 9 of padding, a 6-pixel dot, a 5-pixel gap, the text and 9 more of padding;
        // height is one bodySmall line plus 5 above and below. Both are rounded up so the text is
        // not cut by truncation to int.
        return QSize(int(std::ceil(9 + 6 + 5 + Type::width(Type::bodySmall, m_name) + 9)),
                     int(std::ceil(Type::lineHeight(Type::bodySmall) + 2 * 5)));
    }
    AccessibleDescription accessibleDescription() const override { return {false, m_name}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        const QRectF bounds(rect());
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the height as the radius turns both ends into full semicircles, which makes the
        // capsule.
        const qreal radius = bounds.height() / 2;
        painter.fillPath(continuousRoundedRect(bounds, radius), Palette::sunken.resolved(appearance));
        strokeInside(painter, bounds, radius, Palette::hairline.resolved(appearance));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::category(m_id).resolved(appearance));
        // The dot sits at x = 9, centred vertically, and the name starts at 9 + 6 + 5 = 20, the
        // same offsets sizeHint adds up.
        painter.drawEllipse(QRectF(9, (bounds.height() - 6) / 2, 6, 6));
        painter.setPen(Palette::secondary.resolved(appearance));
        Type::draw(painter, Type::bodySmall,
                   QPointF(9 + 6 + 5, Type::centredBaseline(Type::bodySmall, 0, bounds.height())), m_name);
    }

private:
    ModuleID m_id;
    QString m_name;
};

// The warning box behind the Full Disk Access note.
class NoteBox : public PaintedView {
public:
    using PaintedView::PaintedView;

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        const QRectF bounds(rect());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(bounds, 10), Palette::warnSoft.resolved(appearance));
        strokeInside(painter, bounds, 10, Palette::warn.withOpacity(0.4).resolved(appearance));
    }
};

} // namespace

Onboarding::Onboarding(AppModel& model, QWidget* parent) : Onboarding(model, Services(), parent) {}

Onboarding::Onboarding(AppModel& model, Services services, QWidget* parent)
    : QWidget(parent), m_model(model), m_services(std::move(services))
{
    setObjectName(QStringLiteral("onboarding"));
    // With no home given, detection below looks in the model's home folder.
    if (m_services.home.isEmpty())
        m_services.home = m_model.services().home;
    // Probed before any child exists; the note and settings button take this value at the end of
    // the constructor.
    m_needsFullDiskAccess = !m_model.probeFullDiskAccess();
    setFixedWidth(kWidth);
    // Width is fixed while height follows width, so the sheet can size the page to its wrapped
    // text.
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* mark = new BrandMark;
    mark->setColor(Palette::accent);
    mark->setFixedSize(26, 23);
    header->addWidget(mark);
    header->addWidget(new StyledLabel(QStringLiteral("Plenwick"), Type::title3, Palette::primary));
    header->addStretch(1);
    column->addLayout(header);

    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(12);
    StyledLabel* heading = label(text("Let's find what's eating your disk."), Type::displayL, Palette::primary, true);
    greeting->addWidget(heading);
    StyledLabel* offer =
        label(text("Plenwick looks at the places developer tools quietly fill up, works out what each pile of "
                   "bytes actually is, and tells you which ones are safe to remove."),
              Type::body, Palette::secondary, true);
    greeting->addWidget(offer);
    column->addLayout(greeting);
    // The sheet's accessible name and description are read from the labels themselves, so they
    // match what is shown.
    SheetPresenter::describe(this, heading->text(), offer->text());

    const Scanner::ModuleList& modules = m_services.modules ? *m_services.modules : Scanner::defaultModules();
    const QString home = m_services.home;
    // The home folder is copied into the maker, and each call gives detection a fresh ScanContext
    // for it.
    const QList<ModuleID> found = SettingsLogic::detectToolchains(modules, [home] { return ScanContext::fresh(home); });
    m_toolchains = SettingsLogic::shownToolchains(found);
    auto* toolchains = new QWidget;
    toolchains->setObjectName(QStringLiteral("onboarding.toolchains"));
    auto* toolchainColumn = new QVBoxLayout(toolchains);
    toolchainColumn->setContentsMargins(0, 0, 0, 0);
    toolchainColumn->setSpacing(8);
    // An empty detection result switches the heading to "Looking for", while the chips show
    // whatever shownToolchains returns for it.
    auto* toolchainLabel =
        new SectionLabel(found.isEmpty() ? PLENWICK_TEXT("Looking for") : PLENWICK_TEXT("Found on this Mac"));
    toolchainLabel->setObjectName(QStringLiteral("onboarding.toolchainsLabel"));
    toolchainColumn->addWidget(toolchainLabel);
    auto* chips = new QWidget;
    // Chips wrap onto new lines, 7 pixels apart both across and down.
    auto* flow = new FlowLayout(7, 7, Qt::AlignLeft, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (ModuleID id : m_toolchains) {
        auto* chip = new ToolchainChip(id);
        chip->setObjectName(QStringLiteral("onboarding.chip.") + rawValue(id));
        flow->addWidget(chip);
    }
    toolchainColumn->addWidget(chips);
    column->addWidget(toolchains);

    auto* note = new NoteBox;
    note->setObjectName(QStringLiteral("onboarding.permissionNote"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(13, 13, 13, 13);
    noteRow->setSpacing(11);
    noteRow->addWidget(new SymbolView(QStringLiteral("exclamationmark.shield"), 16, Palette::warn, QSize(18, 18)), 0,
                       Qt::AlignTop);
    auto* noteTexts = new QVBoxLayout;
    noteTexts->setSpacing(3);
    noteTexts->addWidget(label(text("Full Disk Access is off"), Type::body, Palette::primary, true));
    noteTexts->addWidget(
        label(text("You can scan without it. Some locations will be unreadable, and Plenwick will name the ones "
                   "it had to skip rather than quietly reporting a smaller number."),
              Type::bodySmall, Palette::secondary, true));
    noteRow->addLayout(noteTexts, 1);
    // Kept so that probe can show or hide the note later.
    m_note = note;
    column->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_scan = new AccentButton(text("Scan My Mac"), AccentButtonStyle{true});
    m_scan->setObjectName(QStringLiteral("onboarding.scan"));
    connect(m_scan, &QAbstractButton::clicked, this, [this] { finish(m_model); });
    buttons->addWidget(m_scan);
    m_openSettings = new AccentButton(text("Open System Settings"), AccentButtonStyle{false});
    m_openSettings->setObjectName(QStringLiteral("onboarding.openSystemSettings"));
    connect(m_openSettings, &QAbstractButton::clicked, this,
            [this] { m_model.openURL(QUrl(FullDiskAccess::settingsURL())); });
    buttons->addWidget(m_openSettings);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(8);
    privacy->addWidget(new SymbolView(QStringLiteral("lock.shield"), 11, Palette::tertiary, QSize(12, 12)));
    privacy->addWidget(label(text("Everything runs locally. No filenames, paths or code ever leave this Mac."),
                             Type::bodySmall, Palette::tertiary, true),
                       1);
    column->addLayout(privacy);

    // The note and the settings button always share one visibility, the negated probe result.
    m_note->setVisible(m_needsFullDiskAccess);
    m_openSettings->setVisible(m_needsFullDiskAccess);
    // Focus given to the page passes to the scan button, so the keyboard lands there.
    setFocusProxy(m_scan);
    // Coming back from System Settings reactivates the application, so a newly granted access can
    // hide the note without rebuilding the page.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            probe();
    });
}

void Onboarding::probe()
{
    m_needsFullDiskAccess = !m_model.probeFullDiskAccess();
    m_note->setVisible(m_needsFullDiskAccess);
    m_openSettings->setVisible(m_needsFullDiskAccess);
    // Showing or hiding the note changes the page's height for its width, so the layout above is
    // asked to recompute it.
    updateGeometry();
}

void Onboarding::finish(AppModel& model)
{
    // Written off the window's thread: another program keeping the settings' lock holds up no
    // window.
    model.writeSettings(nullptr,
                        [](const Preferences& preferences) { return preferences.setHasCompletedOnboarding(true); });
    // The sheet is closed straight away, while the scan waits for the timer below.
    model.closeOnboarding();
    // The scan starts on the next turn, once the sheet has gone, and only when nothing else runs.
    AppModel* target = &model;
    // The model is the timer's context object, so if it is destroyed before the next turn Qt drops
    // the call.
    QTimer::singleShot(0, target, [target] {
        // canScan is checked when the timer fires, not now, so a scan that started in the meantime
        // is not joined by a second one.
        if (target->canScan())
            target->runScan();
    });
}

int Onboarding::heightForWidth(int width) const
{
    // Delegates to the column layout, which totals its rows at that width, wrapped text included.
    return layout()->heightForWidth(width);
}

QSize Onboarding::sizeHint() const
{
    return QSize(kWidth, heightForWidth(kWidth));
}

void Onboarding::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The elevated colour is resolved for this widget's current appearance on every paint, so the
    // fill follows appearance changes.
    painter.fillRect(rect(), Palette::elevated.resolved(this));
}

void Onboarding::keyPressEvent(QKeyEvent* event)
{
    // "Scan My Mac" is the page's default action; Escape does nothing here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // One scan a press: a held key starts no more.
        if (HeldKeys::isFresh(*event))
            m_scan->click();
        return;
    }
    // Accepting Escape keeps it from going on to the parent, leaving finishing as the only way
    // out.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Every other key takes QWidget's default handling.
    QWidget::keyPressEvent(event);
}

} // namespace plenwick

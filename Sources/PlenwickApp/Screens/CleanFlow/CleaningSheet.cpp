/*
 * Draws and voices the running clean-up: ProgressLine is a painted bar that also exposes itself to
 * screen readers as a progress bar carrying a name, and CleaningSheet stacks a heading, that bar,
 * a line naming the finding in hand beside a count, and a closing note. The constructor only
 * builds widgets, then hands the first progress to setProgress, the same path every later update
 * takes. setProgress takes all words and the fraction from CleanFlowLogic and decides which of the
 * sheet or the bar announces a heading change, so readers hear it once.
 */
#include "Screens/CleanFlow/CleaningSheet.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ProgressAccessible.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"
#include "Screens/CleanFlow/CleanFlowLogic.h"
#include "SheetPresenter.h"
#include "Support/ByteFormat.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

// The bar as a progress bar, with the name it was given.
class ProgressLineAccessible : public ProgressAccessible<ProgressLine> {
public:
    using ProgressAccessible::ProgressAccessible;
    // Only the name comes from the widget; value and every other text stay with the generic
    // progress accessible.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const ProgressLine*>(object())->name();
        return ProgressAccessible::text(t);
    }
};

} // namespace

ProgressLine::ProgressLine(QWidget* parent) : PaintedView(parent)
{
    // A reader meets the bar as a progress bar, named by the sheet's heading.
    installAccessibleFactory<ProgressLine, ProgressLineAccessible>();
    // Expands sideways to the sheet's width but keeps the fixed six-pixel height, which also sets
    // the cap radius in draw.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(6);
}

void ProgressLine::setFraction(double fraction)
{
    // An unchanged fraction neither repaints nor tells readers the value again.
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    invalidate();
    tellProgress(this, fraction);
}

void ProgressLine::setName(const QString& name, bool told)
{
    if (name == m_name)
        return;
    m_name = name;
    // Builds the event only while some assistive client listens; with `told` false the name waits
    // until asked.
    if (told && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ProgressLine::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    painter.fillPath(continuousRoundedRect(track, radius), Palette::sunken.resolved(appearance));
    // At zero nothing is filled, so the sunken track shows alone.
    if (m_fraction > 0) {
        // The fill is never narrower than its height: on a 200×6 track at 0.01, 2 pixels become 6,
        // a round dot rather than a sliver.
        const QRectF filled(track.left(), track.top(), std::max(track.height(), track.width() * m_fraction),
                            track.height());
        painter.fillPath(continuousRoundedRect(filled, radius), Palette::accent.resolved(appearance));
    }
}

CleaningSheet::CleaningSheet(const CleanProgress& progress, QWidget* parent, bool waitsForHistory) : SheetFrame(parent)
{
    setObjectName(QStringLiteral("CleaningSheet"));

    auto* heading = new QWidget(this);
    auto* headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(7);
    auto* eyebrow = new QHBoxLayout;
    eyebrow->setSpacing(7);
    eyebrow->addWidget(new Dot(Palette::accent, 6), 0, Qt::AlignVCenter);
    eyebrow->addWidget(new StyledLabel(text(QStringLiteral("cleaning")), Type::eyebrow, Palette::tertiary), 1,
                       Qt::AlignVCenter);
    headingLayout->addLayout(eyebrow);
    m_title = new StyledLabel({}, Type::title1, Palette::primary, heading);
    m_title->setObjectName(QStringLiteral("cleaningTitle"));
    headingLayout->addWidget(m_title);
    addBlock(heading);

    m_bar = new ProgressLine(this);
    m_bar->setObjectName(QStringLiteral("cleaningProgress"));
    // The sheet has no button: the keyboard, and a reader with it, waits on the bar.
    m_bar->setFocusPolicy(Qt::TabFocus);
    FocusRing::attach(m_bar, FocusRing::kCapsule);
    // With no button, the sheet passes focus to the bar, so CleanSheet's setFocus lands there.
    setFocusProxy(m_bar);
    addBlock(m_bar);

    auto* line = new QWidget(this);
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    m_current = new StyledLabel({}, Type::path, Palette::secondary, line);
    m_current->setObjectName(QStringLiteral("cleaningCurrent"));
    // Ignored lets a long path narrow below its text's width, so the count beside it keeps its
    // room.
    m_current->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_count = new StyledLabel({}, Type::numberS, Palette::tertiary, line);
    m_count->setObjectName(QStringLiteral("cleaningCount"));
    lineLayout->addWidget(m_current, 1, Qt::AlignVCenter);
    lineLayout->addSpacing(8);
    lineLayout->addWidget(m_count, 0, Qt::AlignVCenter);
    addBlock(line);

    m_note = new StyledLabel({}, Type::bodySmall, Palette::tertiary, this);
    m_note->setWraps(true);
    addBlock(m_note);
    setProgress(progress, waitsForHistory);
}

void CleaningSheet::setProgress(const CleanProgress& progress, bool waitsForHistory)
{
    const CleanFlowLogic::CleaningTexts texts = CleanFlowLogic::cleaningTexts(progress, waitsForHistory);
    m_title->setText(texts.title);
    m_note->setText(texts.note);
    m_bar->setFraction(CleanFlowLogic::cleaningFraction(progress));
    m_current->setText(texts.current);
    // Raw counts, for example "3 of 10"; the fraction clamping lives in cleaningFraction, not
    // here.
    m_count->setText(text(QStringLiteral("%lld of %lld"), {qint64(progress.completed), qint64(progress.total)}));
    // The removal's running amount is the bar's to tell; the sheet's heading is told as the
    // removal starts and as it begins or ends a wait for the history, and the bar, which holds
    // the keyboard, then takes the same words without telling them again.
    const bool newPhase = m_toldWaiting != waitsForHistory;
    m_toldWaiting = waitsForHistory;
    // The first call always counts as new, since m_toldWaiting starts empty: the sheet tells the
    // heading and the bar renames quietly; later calls in the same phase tell the bar's name
    // instead.
    m_bar->setName(m_title->text(), !newPhase);
    // The count rides on the bar as its description, so a reader on the bar hears "n of m" with
    // the name.
    m_bar->setAccessibleDescription(m_count->text());
    SheetPresenter::describe(this, m_title->text(), m_note->text(),
                             newPhase ? SheetPresenter::Retitle::told : SheetPresenter::Retitle::quietly);
}

} // namespace plenwick

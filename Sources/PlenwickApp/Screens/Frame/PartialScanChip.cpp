#include "Screens/Frame/PartialScanChip.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/SelectableText.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

namespace {

constexpr qreal kHorizontalInset = 11;
constexpr qreal kVerticalInset = 6;
constexpr qreal kSymbolSize = 12;
constexpr qreal kSymbolGap = 6;
constexpr TextStyle kReasonStyle = Type::caps.uppercased().withTracking(0.4);

DynamicColor reviewText()
{
    return Palette::classificationText(Classification::review);
}

// The window that hangs under the chip. It behaves as a popup (a press anywhere else, Escape or
// the program leaving the foreground closes it; the press on the chip that closes it opens
// nothing) but is a tool window: Qt's bridge to assistive technologies leaves popup windows out,
// and a reader must find the details, named as the chip, with the keyboard on its list.
class Popover : public PaintedView {
public:
    Popover(QWidget* details, PartialScanChip* chip) : PaintedView(chip), m_chip(chip), m_name(chip->text())
    {
        setObjectName(QStringLiteral("partialScanPopover"));
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(m_name);
        auto* inner = new QWidget;
        m_innerLayout = new QVBoxLayout(inner);
        const int inset = PartialScanChip::kPopoverInset;
        m_innerLayout->setContentsMargins(inset, inset, inset, inset);
        m_innerLayout->addWidget(details);
        m_scroll = new ScrollIfNeeded(inner, PartialScanChip::kPopoverMaxHeight, this);
        m_scroll->setAreaName(m_name);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_scroll);
        setFixedWidth(PartialScanChip::kPopoverWidth);
        fitHeight();
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                close();
        });
    }

    AccessibleDescription accessibleDescription() const override { return {false, m_name, QAccessible::Window}; }

    // As tall as its text at its width, up to the most it may take. Text that fits at the full
    // width shows no scroll bar: one the scroll area shows on its way to its size would narrow
    // the text, wrap it onto one more line, and so keep itself, the last line cut under it.
    void fitHeight()
    {
        const int contentHeight = m_innerLayout->totalHeightForWidth(PartialScanChip::kPopoverWidth);
        const bool fits = contentHeight <= PartialScanChip::kPopoverMaxHeight;
        setFixedHeight(fits ? contentHeight : PartialScanChip::kPopoverMaxHeight);
        if (QScrollArea* area = m_scroll->scrollArea())
            area->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }

    // The keyboard on the list of gaps (scrolled with the arrows), or on the first path in it.
    void takeKeyboard()
    {
        raise();
        activateWindow();
        if (QScrollArea* area = m_scroll->scrollArea())
            area->setFocus(Qt::PopupFocusReason);
        else if (QWidget* first = nextInFocusChain(); first && isAncestorOf(first))
            first->setFocus(Qt::PopupFocusReason);
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), Palette::elevated.resolved(appearance));
        strokeInside(painter, QRectF(rect()), 0, Palette::hairline.resolved(appearance));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        auto* target = qobject_cast<QWidget*>(watched);
        if (!isVisible() || !target || target == this || isAncestorOf(target))
            return false;
        // The window under the details moving away from them, or its page scrolling, leaves
        // them pointing at nothing: they close, as a popup would.
        const bool chipMoves = (type == QEvent::Move || type == QEvent::Resize) && m_chip && target == m_chip->window();
        if (type == QEvent::Wheel || chipMoves) {
            close();
            return false;
        }
        if (type != QEvent::MouseButtonPress)
            return false;
        // A press elsewhere closes the details; on the chip it is that press's whole work.
        close();
        return target == m_chip.data() || (m_chip && m_chip->isAncestorOf(target));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Escape) {
            PaintedView::keyPressEvent(event);
            return;
        }
        close();
        // The keyboard goes back where it came from.
        if (m_chip) {
            m_chip->window()->activateWindow();
            m_chip->setFocus(Qt::PopupFocusReason);
        }
    }

private:
    QPointer<PartialScanChip> m_chip;
    QString m_name;
    QVBoxLayout* m_innerLayout;
    ScrollIfNeeded* m_scroll;
};

} // namespace

PartialScanDetails::PartialScanDetails(const ScanReport& report, const QString& home, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PartialScanDetails"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowSpacing);
    for (const Row& row : FrameLogic::partialScanRows(report, home)) {
        if (row.kind == Row::Kind::storage) {
            auto* text = new StyledLabel(row.text, Type::bodySmall, Palette::secondary, this);
            text->setObjectName(QStringLiteral("storageRow.") + row.id);
            text->setWraps(true);
            text->setWrapMode(Type::Wrap::anywhere);
            layout->addWidget(text);
            continue;
        }
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("locationRow.") + row.id);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(kLineSpacing);
        auto* reason = new StyledLabel(row.text, kReasonStyle, row.deliberate ? Palette::tertiary : reviewText(), box);
        reason->setObjectName(QStringLiteral("locationReason"));
        auto* path = new SelectableText(row.path, Type::path, Palette::primary, box);
        path->setObjectName(QStringLiteral("locationPath"));
        auto* remedy = new StyledLabel(row.remedy, Type::bodySmall, Palette::secondary, box);
        remedy->setObjectName(QStringLiteral("locationRemedy"));
        remedy->setWraps(true);
        lines->addWidget(reason);
        lines->addWidget(path);
        lines->addWidget(remedy);
        box->setAccessibleName(QStringList{row.text, row.path, row.remedy}.join(QStringLiteral(", ")));
        layout->addWidget(box);
    }
}

PartialScanChip::PartialScanChip(const ScanReport& report, const QString& home, QWidget* parent)
    : PaintedButton(parent), m_report(report), m_home(home)
{
    setObjectName(QStringLiteral("PartialScanChip"));
    setCursor(Qt::PointingHandCursor);
    setText(FrameLogic::partialScanWording(report));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::attach(this, FocusRing::kCapsule);
    connect(this, &QAbstractButton::clicked, this, [this] { setShowingDetails(!showingDetails()); });
}

void PartialScanChip::setReport(const ScanReport& report)
{
    m_report = report;
    setText(FrameLogic::partialScanWording(report));
    setAccessibleName(text());
    updateGeometry();
    invalidate();
}

QSize PartialScanChip::sizeHint() const
{
    const qreal width = 2 * kHorizontalInset + kSymbolSize + kSymbolGap + Type::width(Type::label, text());
    return QSize(int(std::ceil(width)), int(std::ceil(2 * kVerticalInset + Type::lineHeight(Type::label))));
}

void PartialScanChip::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    const qreal radius = bounds.height() / 2;
    painter.fillPath(continuousRoundedRect(bounds, radius), Palette::warnSoft.resolved(appearance));
    strokeInside(painter, bounds, radius, Palette::warn.withOpacity(0.35).resolved(appearance));
    const QColor foreground = reviewText().resolved(appearance);
    const QRectF symbol(kHorizontalInset, (bounds.height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
    Symbols::paint(painter, QStringLiteral("exclamationmark.triangle"), symbol, foreground);
    painter.setPen(foreground);
    const qreal x = symbol.right() + kSymbolGap;
    const QString shown = Type::elided(Type::label, text(), bounds.width() - x - kHorizontalInset);
    const qreal baseline = Type::centredBaseline(Type::label, 0, bounds.height());
    Type::draw(painter, Type::label, QPointF(x, baseline), shown);
}

void PartialScanChip::setShowingDetails(bool showing)
{
    if (showing == showingDetails())
        return;
    if (!showing) {
        m_popover->close();
        m_popover = nullptr;
        return;
    }
    auto* popover = new Popover(new PartialScanDetails(m_report, m_home), this);
    ViewEnvironment::setAppearance(popover, ViewEnvironment::appearance(this));
    // Followed by the guarded pointer alone: a closed one goes a moment later, maybe after the
    // chip itself (a new report), and maybe after the next one opened.
    m_popover = popover;
    // Under the chip, inside the window it belongs to and on its screen.
    const QRect chip(mapToGlobal(QPoint(0, 0)), size());
    const QWidget* top = window();
    const QRect windowRect(top->mapToGlobal(QPoint(0, 0)), top->size());
    const QScreen* screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : windowRect;
    popover->move(FrameLogic::detailsOrigin(chip, popover->size(), 4, windowRect, area));
    popover->show();
    popover->takeKeyboard();
}

} // namespace plenwick

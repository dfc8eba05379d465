#include "DesignSystem/ScrollIfNeeded.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace plenwick {

namespace {

// Qt's scroll area asks its content how tall it is at the width the content has now: once the
// bar shows, the content is narrower by the bar, its lines wrap and make it taller, and the bar
// stays, though the content fits whole at the width it has without the bar (a list of paths
// that just fit their lines, the last line of a page). This one asks again at that width and
// takes a needless bar away.
class ScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize)
            dropNeedlessBar();
        return handled;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        dropNeedlessBar();
    }
    bool viewportEvent(QEvent* event) override
    {
        // Content without a layout of its own (a long list that places its rows) asks for a new
        // height through the viewport: the container's height follows it as it follows a layout.
        if (event->type() == QEvent::LayoutRequest && parentWidget())
            parentWidget()->updateGeometry();
        return QScrollArea::viewportEvent(event);
    }

private:
    void dropNeedlessBar()
    {
        QWidget* content = widget();
        QScrollBar* bar = verticalScrollBar();
        if (m_dropping || !content || !widgetResizable() || bar->isHidden()
            || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
            return;
        // The room without the bar, and what the content needs in it, as Qt itself reckons.
        const QSize room = maximumViewportSize();
        const QSize set = content->minimumSize();
        const QSize hint = content->minimumSizeHint();
        int needed = set.height() > 0 ? set.height() : hint.height();
        if (content->hasHeightForWidth())
            needed = std::max(needed, content->heightForWidth(room.width()));
        if (needed > room.height() || (set.width() > 0 ? set.width() : hint.width()) > room.width())
            return;
        m_dropping = true;
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The area lays its content out again at the width it has now, the bar gone.
        QEvent again(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &again);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_dropping = false;
    }

    bool m_dropping = false;
};

} // namespace

ScrollIfNeeded::ScrollIfNeeded(QWidget* content, std::optional<int> maxHeight, QWidget* parent)
    : QWidget(parent), m_content(content), m_maxHeight(maxHeight)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_content->setParent(this);
    arrange();
}

void ScrollIfNeeded::setMaxHeight(std::optional<int> maxHeight)
{
    m_maxHeight = maxHeight;
    arrange();
}

void ScrollIfNeeded::setAreaTakesFocus(bool takesFocus)
{
    m_areaTakesFocus = takesFocus;
    if (m_area && !takesFocus)
        m_area->setFocusPolicy(Qt::NoFocus);
}

void ScrollIfNeeded::setAreaName(const QString& name)
{
    m_areaName = name;
    if (m_area)
        m_area->setAccessibleName(name);
}

void ScrollIfNeeded::arrange()
{
    const bool snapshotting = ViewEnvironment::isSnapshotting(this);
    if (snapshotting) {
        if (m_area) {
            // Take the content back before the scroll area (which owns it) goes.
            m_area->takeWidget();
            m_content->setParent(this);
            m_layout->removeWidget(m_area);
            delete m_area;
            m_area = nullptr;
        }
        if (m_layout->indexOf(m_content) < 0)
            m_layout->addWidget(m_content);
        m_content->show();
        setMaximumHeight(QWIDGETSIZE_MAX);
        updateGeometry();
        return;
    }
    if (!m_area) {
        m_layout->removeWidget(m_content);
        m_area = new ScrollArea(this);
        m_area->setObjectName(QStringLiteral("scrollArea"));
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setWidgetResizable(true);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_area->viewport()->setAutoFillBackground(false);
        if (!m_areaTakesFocus)
            m_area->setFocusPolicy(Qt::NoFocus);
        // Holding the keyboard to scroll, the area fills its place: it wears the ring inside.
        FocusRing::attach(m_area, 0, FocusRing::Placement::within);
        m_area->setAccessibleName(m_areaName);
        m_area->setWidget(m_content);
        // The scroll area paints its widget's background; the content shows what lies behind.
        m_content->setAutoFillBackground(false);
        m_layout->addWidget(m_area);
        restyle();
    }
    setMaximumHeight(m_maxHeight ? *m_maxHeight : QWIDGETSIZE_MAX);
    updateGeometry();
}

void ScrollIfNeeded::restyle()
{
    if (!m_area)
        return;
    // A slim indicator in the palette's colours instead of the platform's bevelled bar, which
    // knows nothing of the dark appearance.
    const QColor thumb = Palette::strong.resolved(ViewEnvironment::appearance(this));
    m_area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px;"
                       " margin: 1px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(thumb.name()));
}

int ScrollIfNeeded::contentHeight(int width) const
{
    if (m_content->hasHeightForWidth() && width > 0)
        return m_content->heightForWidth(width);
    return std::max(m_content->sizeHint().height(), m_content->minimumHeight());
}

QSize ScrollIfNeeded::sizeHint() const
{
    const QSize content = m_content->sizeHint().expandedTo(m_content->minimumSize());
    int height = contentHeight(width() > 0 ? width() : content.width());
    if (m_area && m_maxHeight)
        height = std::min(height, *m_maxHeight);
    return QSize(content.width(), height);
}

bool ScrollIfNeeded::event(QEvent* event)
{
    // Content whose height follows its width is as tall as it needs at the width this now has:
    // what stands around asks again.
    if (event->type() == QEvent::Resize && m_content->hasHeightForWidth()
        && static_cast<QResizeEvent*>(event)->oldSize().width() != width())
        updateGeometry();
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        if (ViewEnvironment::isSnapshotting(this) != !m_area)
            arrange();
        restyle();
        return true;
    }
    return QWidget::event(event);
}

} // namespace plenwick

#include "Screens/Frame/ScreenScaffold.h"

#include "AppModel.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/Frame/ScanningPanel.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace plenwick {

ScreenScaffold::ScreenScaffold(AppModel& model, bool requiresReport, bool showsPartialChip, QWidget* content,
                               QWidget* parent)
    : PaintedView(parent), m_model(model), m_requiresReport(requiresReport), m_showsPartialChip(showsPartialChip),
      m_content(content)
{
    setObjectName(QStringLiteral("ScreenScaffold"));
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("screenColumn"));
    QSizePolicy columnPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    columnPolicy.setHeightForWidth(true);
    m_column->setSizePolicy(columnPolicy);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(kHorizontalMargin, kVerticalMargin, kHorizontalMargin, kVerticalMargin);
    m_columnLayout->setSpacing(0);
    // The content keeps its height for the width and stands at the top: a trailing stretch takes
    // what is left. (Aligning the layout itself to the top would cap the column at its ideal
    // height, taken at its ideal width, and squeeze content that wraps taller when narrower.)
    m_columnLayout->addStretch(1);
    m_content->setParent(m_column);
    m_scroll = new ScrollIfNeeded(m_column, std::nullopt, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    connect(&m_model, &AppModel::reportChanged, this, &ScreenScaffold::refresh);
    refresh();
}

void ScreenScaffold::setPageName(const QString& name)
{
    m_scroll->setAreaName(name);
}

bool ScreenScaffold::takeKeyboard()
{
    QWidget* area = page();
    if (!area)
        return false;
    area->setFocus(Qt::OtherFocusReason);
    return true;
}

QWidget* ScreenScaffold::page() const
{
    QScrollArea* area = m_scroll->scrollArea();
    return area && area->focusPolicy() != Qt::NoFocus ? area : nullptr;
}

void ScreenScaffold::refresh()
{
    const bool showsPanel = m_requiresReport && !m_model.report();
    if (showsPanel && !m_panel) {
        m_panel = new ScanningPanel(m_model, m_column);
        m_columnLayout->insertWidget(0, m_panel);
    } else if (!showsPanel && m_panel) {
        delete m_panel;
        m_panel = nullptr;
    }
    const bool chipShown = !showsPanel && FrameLogic::showsChip(m_requiresReport, m_showsPartialChip, m_model.report());
    if (chipShown) {
        if (m_chip) {
            m_chip->setReport(*m_model.report());
        } else {
            m_chip = new PartialScanChip(*m_model.report(), m_model.reportHome(), m_column);
            m_chipSpace = new QWidget(m_column);
            m_chipSpace->setFixedHeight(kChipSpacing);
            m_columnLayout->insertWidget(0, m_chip, 0, Qt::AlignLeft);
            m_columnLayout->insertWidget(1, m_chipSpace);
        }
    } else if (m_chip) {
        delete m_chip;
        delete m_chipSpace;
        m_chip = nullptr;
        m_chipSpace = nullptr;
    }
    if (m_columnLayout->indexOf(m_content) < 0)
        m_columnLayout->insertWidget(m_columnLayout->count() - 1, m_content);
    m_content->setVisible(!showsPanel);
    sizePanel();
    updateGeometry();
}

void ScreenScaffold::sizePanel()
{
    if (!m_panel)
        return;
    const bool snapshotting = ViewEnvironment::isSnapshotting(this);
    const int panel = FrameLogic::panelHeight(height(), snapshotting);
    if (snapshotting) {
        m_panel->setMinimumHeight(panel);
        m_panel->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_panel->setFixedHeight(panel);
    }
}

int ScreenScaffold::contentWidth(const std::function<int(int)>& contentHeightForWidth) const
{
    // The scaffold's own size is the page's, also before it was first shown.
    int width = this->width() - 2 * kHorizontalMargin;
    QScrollArea* area = m_scroll->scrollArea();
    if (!area)
        return width;
    int above = 0;
    if (m_chip)
        above = m_chip->sizeHint().height() + kChipSpacing;
    if (above + contentHeightForWidth(width) + 2 * kVerticalMargin > height())
        width -= area->verticalScrollBar()->sizeHint().width();
    return width;
}

QSize ScreenScaffold::sizeHint() const
{
    return QSize(640, 480);
}

bool ScreenScaffold::hasHeightForWidth() const
{
    return ViewEnvironment::isSnapshotting(this);
}

int ScreenScaffold::heightForWidth(int width) const
{
    return layoutHeightForWidth(m_columnLayout, width);
}

void ScreenScaffold::draw(QPainter& painter, Appearance appearance)
{
    painter.fillRect(rect(), Palette::canvas.resolved(appearance));
}

void ScreenScaffold::paintEvent(QPaintEvent*)
{
    // A flat colour is filled where it is asked for, straight onto the window: kept as a
    // picture it would be an image of the whole page, made and cleared for every new screen.
    QPainter painter(this);
    draw(painter, appearance());
}

void ScreenScaffold::resizeEvent(QResizeEvent* event)
{
    PaintedView::resizeEvent(event);
    sizePanel();
}

void ScreenScaffold::environmentChanged()
{
    sizePanel();
    updateGeometry();
}

} // namespace plenwick

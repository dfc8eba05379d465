#pragma once
// A vertical scroll container that gives up scrolling while snapshotting. Normally its content
// sits in a frameless vertical scroll area at most `maxHeight` tall (no limit when none); while
// the view is drawn for a still picture the content stands alone at its full height, so the
// picture shows all of it. It switches when the inherited snapshot flag changes. Its bar shows
// only while the content does not fit the view at the width it has without the bar, so content
// that wraps (paths that just fit their lines) never keeps a bar it made itself. GUI thread only.
//
// Children by objectName: "scrollArea" (the QScrollArea, absent while snapshotting).

#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace plenwick {

class ScrollIfNeeded : public QWidget {
    Q_OBJECT
public:
    // Takes over `content`.
    explicit ScrollIfNeeded(QWidget* content, std::optional<int> maxHeight = std::nullopt, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void setMaxHeight(std::optional<int> maxHeight);
    std::optional<int> maxHeight() const { return m_maxHeight; }
    bool isScrolling() const { return m_area != nullptr; }
    QScrollArea* scrollArea() const { return m_area; }
    // Whether the scroll area itself is a stop of the Tab chain (it is, as Qt makes it, unless
    // its content moves the focus through itself and keeps it in view). While it holds the
    // keyboard it wears the focus ring along its edges.
    void setAreaTakesFocus(bool takesFocus);
    // What a reader hears the scroll area called when the keyboard stops on it: what it holds
    // (a screen's title, a list's heading).
    void setAreaName(const QString& name);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void arrange();
    void restyle();
    int contentHeight(int width) const;

    QWidget* m_content;
    std::optional<int> m_maxHeight;
    QVBoxLayout* m_layout;
    QScrollArea* m_area = nullptr;
    bool m_areaTakesFocus = true;
    QString m_areaName;
};

} // namespace plenwick

#pragma once
// Shows the first of several arrangements of the same content whose ideal width fits the width
// it is given: a wide arrangement first, narrower ones after it, the last one when none fits.
// Heights are not tested. The choice is made again on every resize and whenever an arrangement's
// size hint changes; only the chosen arrangement is visible, and the container's height for a
// width is that of the arrangement chosen at that width, so a snapshot draws it whole. The
// container's own ideal width is the first arrangement's, its minimum the narrowest's. Assistive
// technologies see only the chosen arrangement: the others are the same content again.
// GUI thread only.
//
//     auto* hero = new ViewThatFits({wideHero, stackedHero});
//     layout->addWidget(hero);
//
// Children by objectName: the arrangements keep their own names.

#include <QList>
#include <QWidget>

namespace plenwick {

class ViewThatFits : public QWidget {
    Q_OBJECT
public:
    // Takes over `arrangements`, widest first.
    explicit ViewThatFits(const QList<QWidget*>& arrangements = {}, QWidget* parent = nullptr);

    // Adds an arrangement after the others (taken over).
    void addArrangement(QWidget* arrangement);
    QList<QWidget*> arrangements() const { return m_arrangements; }
    // The arrangement shown now (nullptr without any).
    QWidget* chosen() const;
    int chosenIndex() const { return m_chosen; }

    // The rule: the index of the first ideal width not above `width`, else the last index;
    // -1 for no arrangements.
    static int choose(const QList<int>& idealWidths, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<int> idealWidths() const;
    int indexFor(int width) const;
    static int heightOf(const QWidget* widget, int width);
    void apply();

    QList<QWidget*> m_arrangements;
    int m_chosen = -1;
};

} // namespace plenwick

#pragma once

#include <QObject>

#include <optional>

class QAbstractButton;

namespace nolvar {

// Drops the second press of a double click from a button that came under the pointer after the first (a
// list that reloaded after the first click, a row shown or moved there): it would act on a click never aimed
// at it, such as removing the next row too. A button's own double click still presses it twice, and so does
// a quick click on a neighbour that stood still (the next day of a month grid, icon buttons 2 px apart), or
// that was made again just as it stood, in the same part of the window (a row rebuilt by the first click);
// not another row's button of the same name that came to its place.
class StrayPress : public QObject {
    Q_OBJECT
public:
    explicit StrayPress(QAbstractButton* button);
    ~StrayPress() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_button;
    // When the button took its last press. Qt turns the second press of a double click into the double
    // click itself, so this is the first press of a pair that ends on this button.
    std::optional<quint64> m_lastPress;
    // The press under way is a stray second press: its moves and release do nothing.
    bool m_stray = false;
};

} // namespace nolvar

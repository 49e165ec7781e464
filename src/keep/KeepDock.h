#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace nolvar {

class MButton;
class ScreenKeep;
class Thinking;

// The keep card in the quick-ask panel, one face per step of the screen keep: reading (a thumbnail and
// "Nolvar is reading it"), the card (the picture, its title, where it came from, the space picker, "Not
// now" and "Keep"), and the kept line with "Open" and "Undo". Hidden while there is no keep.
class KeepDock : public QWidget {
    Q_OBJECT
public:
    KeepDock(ScreenKeep& keep, QWidget* parent = nullptr);

    QString titleText() const;
    MButton* keepButton() const { return m_keepButton; }
    MButton* notNowButton() const { return m_notNow; }
    MButton* undoButton() const { return m_undo; }
    MButton* openButton() const { return m_open; }
    QToolButton* spacePicker() const { return m_where; }
    QLabel* statusLabel() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshWhere();

    ScreenKeep& m_keep;
    QLabel* m_thumb;
    QWidget* m_reading;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_source;
    QLabel* m_text;
    QToolButton* m_where;
    MButton* m_notNow;
    MButton* m_keepButton;
    QWidget* m_kept;
    QLabel* m_status;
    MButton* m_open;
    MButton* m_undo;
};

} // namespace nolvar

#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace nolvar {

class AppMark;
class Badge;
class FlowLayout;
class Icon;
class MButton;
class ScreenKeep;
class Settled;
class SpacePickerFace;
class Thinking;
class TokenLabel;
class TwoLines;

// The keep card in the quick-ask panel, one face per step of the screen keep: reading (a thumbnail and
// "Nolvar is reading it"), the card (the picture, its title, where it came from with the app's mark, what
// was read in it or its labels, the space picker, "Not now" and "Keep"), and the settled "Kept in" line
// with "Open" and "Undo". Hidden while there is no keep.
class KeepDock : public QWidget {
    Q_OBJECT
public:
    KeepDock(ScreenKeep& keep, QWidget* parent = nullptr);

    QString titleText() const;
    QString sourceText() const;
    // Whether the source line shows the app's own icon rather than the generic window icon.
    bool showsAppIcon() const;
    // The detail shown: the reading text, or the labels as badges; empty when there is none.
    QString detailText() const;
    QStringList detailBadges() const;
    MButton* keepButton() const { return m_keepButton; }
    MButton* notNowButton() const { return m_notNow; }
    MButton* undoButton() const { return m_undo; }
    MButton* openButton() const { return m_open; }
    QWidget* spacePicker() const;
    QString spaceText() const;
    Settled* keptLine() const { return m_status; }
    // The card face, on its own surface.
    QWidget* cardFace() const { return m_card; }
    // Whether its face stands on the card surface (reading and the card; the kept line has none). The panel
    // casts the surface's shadow, which falls outside it.
    bool showsSurface() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshWhere();

    ScreenKeep& m_keep;
    QLabel* m_readingThumb;
    QLabel* m_thumb;
    QWidget* m_reading;
    QWidget* m_card;
    TokenLabel* m_title;
    AppMark* m_appMark;
    TokenLabel* m_source;
    TwoLines* m_text;
    QWidget* m_badges;
    FlowLayout* m_badgeFlow;
    SpacePickerFace* m_where;
    MButton* m_notNow;
    MButton* m_keepButton;
    QWidget* m_kept;
    Settled* m_status;
    MButton* m_open;
    MButton* m_undo;
};

} // namespace nolvar

#pragma once

#include "client/Space.h"

#include <QList>
#include <QWidget>

namespace nolvar {

class AppModel;
class MSwitch;
class RoutinesPart;
class SelectField;
class SpaceSettings;
class TextCard;

// The assistant's tab of a space: what it knows of the space, its voice and what the summaries should
// know, then "Answers" (the length and three knowledge switches), then the space's routines. It shows
// nothing until the settings hold a "settings" object; switches and the length show the loaded values and
// move when a save has reloaded them.
class NolvarTab : public QWidget {
    Q_OBJECT
public:
    NolvarTab(AppModel& app, const Space& space, QWidget* parent = nullptr);

    SpaceSettings* settings() const { return m_settings; }
    QList<TextCard*> cards() const { return m_cards; }
    SelectField* lengthField() const { return m_length; }
    // "General knowledge", "OpenAI", "Claude", in that order.
    QList<MSwitch*> switches() const { return m_switches; }
    RoutinesPart* routines() const { return m_routines; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void build();
    void empty();
    void arrange();
    void showAnswers();

    AppModel& m_app;
    Space m_space;
    SpaceSettings* m_settings;
    QWidget* m_content = nullptr;
    QWidget* m_cardsBox = nullptr;
    QWidget* m_answersRows = nullptr;
    QList<TextCard*> m_cards;
    SelectField* m_length = nullptr;
    QList<MSwitch*> m_switches;
    RoutinesPart* m_routines = nullptr;
    bool m_editable = false;
    int m_arranged = -1;
};

} // namespace nolvar

#pragma once

#include "calendar/GuestSuggestions.h"
#include "client/JSON.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLineEdit;

namespace nolvar {

class AppModel;
class FlowLayout;
class GuestChip;
class MemberList;
class NoticeLine;

// The people of an event in one box: who it comes from, a chip per guest, and the text field where a
// name or an address is typed. Return, a comma or leaving the field commits the text: a member of the
// event's space named or addressed by it, else a well-formed address. While the field has the focus, the
// members that match are suggested under it. Disabled, it shows the chips only, at 60% opacity. By keyboard,
// each guest's remove button is a Tab stop before the field, and Backspace in the empty field takes off the
// last guest. A reader hears each guest added or taken off; Return or a comma on text that adds no one
// says why, aloud and in `refusal`, which the form shows under the field.
class GuestField : public QWidget {
    Q_OBJECT
    // The guests as the user adds and takes them off: the event's dialog counts them as a change.
    Q_PROPERTY(QByteArray guestList READ guestList NOTIFY guestsChanged USER true)
public:
    explicit GuestField(AppModel& app, QWidget* parent = nullptr);
    ~GuestField() override;

    const JSONArray& guests() const { return m_guests; }
    QByteArray guestList() const;
    void setGuests(JSONArray guests);
    void setFrom(const QString& from);
    // The space whose members are suggested; empty for none (nothing is loaded).
    void setTeam(const QString& team);
    const JSONArray& members() const;

    // What is typed and not yet committed.
    QString typed() const;
    // Commits the typed text; true when nothing is left typed afterwards.
    bool commit();
    // Why the text last committed by Return or a comma added no one; empty once it did, or was edited.
    QString refusal() const { return m_refusal; }
    void addMember(const JSON& member);
    // Takes off the guest at this position, and only it.
    void remove(qsizetype index);
    // The members suggested for what is typed now.
    JSONArray suggestions() const;

    QLineEdit* editor() const { return m_edit; }
    QList<GuestChip*> chips() const { return m_chips; }
    GuestSuggestions* suggestionList() const { return m_suggestions; }
    bool showsSuggestions() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void guestsChanged();
    void refusalChanged(const QString& refusal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void updateSuggestions();
    void onEdited(const QString& text);
    // Commits as Return and a comma do: what adds no one is refused, with why.
    void commitTyped();
    void setRefusal(const QString& refusal);
    // Tells a reader, without showing anything.
    void say(const QString& words);
    void focusAfterRemoval(qsizetype index);
    QString meId() const;

    AppModel& m_app;
    MemberList* m_members;
    JSONArray m_guests;
    QString m_from;
    FlowLayout* m_flow;
    QLineEdit* m_edit;
    QList<GuestChip*> m_chips;
    QGraphicsOpacityEffect* m_fade;
    QPointer<GuestSuggestions> m_suggestions;
    NoticeLine* m_spoken;
    QString m_refusal;
};

} // namespace nolvar

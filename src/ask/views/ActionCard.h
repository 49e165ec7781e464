#pragma once

#include "client/Card.h"

#include "design/MButton.h"
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace nolvar {

class AppModel;
class CardDecisions;
class MButton;

// An action the assistant proposes: open, it shows the title, a summary of the values, the fields to edit
// under Review (none for a card without fields), the warnings and Cancel and Confirm; decided, it collapses
// into a settled row that offers Undo while an undo id is known. The decisions belong to the card's holder,
// not to this view: a view made again while one runs shows it running, and its outcome reaches the holder
// when this view is gone. An outcome is told to a reader as it settles where the card is shown; a card made
// already settled (an old chat opened) reads as the outcome it draws, silently. One decision runs at a time:
// both buttons stay disabled until its reply. Inside the card Return presses the focused button, and confirms
// from a one-line field; in the composer it still sends.
class ActionCard : public QWidget {
    Q_OBJECT
public:
    using OnSettled = std::function<void(const QString& state, const QString& receipt, const QString& undo)>;

    // A card of a holder that keeps the decisions (a chat's conversation), which hears their outcome.
    ActionCard(CardDecisions& decisions, const Card& card, const QString& chatId, QWidget* parent = nullptr);
    // A card of a holder that keeps no decisions (an entry's follow-ups): the card keeps them, and tells
    // `onSettled` how they settled while it lives.
    ActionCard(AppModel& app, const Card& card, const QString& chatId, OnSettled onSettled,
               QWidget* parent = nullptr);
    ~ActionCard() override;

    const QString& state() const { return m_state; }
    const QString& receipt() const { return m_receipt; }
    const QString& undoId() const { return m_undo; }
    const QString& busy() const { return m_busy; }
    const QMap<QString, QString>& values() const { return m_values; }
    void setValue(const QString& key, const QString& value);

    void act(const QString& action);
    void undo();

    MButton* confirmButton() const { return m_confirm; }
    MButton* cancelButton() const { return m_cancel; }
    MButton* undoButton() const { return m_undoButton; }
    // The open card's face or the settled row.
    QWidget* body() const { return m_body; }

    static QString verbIcon(const QString& verb);
    // The first task, event or routine field that offers two or more existing items to pick from.
    static std::optional<Card::Field> targetField(const Card& card);
    // The short wording of one field's value in the summary line, in the card's language.
    static QString fieldSummary(const Card::Field& field, const QString& value,
                                const QString& lang = QStringLiteral("en"));
    static QString settledText(const QString& state, const QString& receipt);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start(CardDecisions& decisions);
    void settle(const QString& state, const QString& receipt, const QString& undo);
    void setBusy(const QString& busy);
    // The buttons as the running request, if any, wants them.
    void showBusy();
    // Puts the body's Tab stops right after the card, in the order drawn.
    void chainStops();
    void rebuild();
    void riseOnce(bool open);
    QString summary() const;
    // The card's accessible description: the summary while it is open.
    void describe();

    Card m_card;
    QString m_chatId;
    OnSettled m_onSettled;
    QPointer<CardDecisions> m_decisions;
    QMap<QString, QString> m_values;
    QString m_state;
    QString m_receipt;
    QString m_undo;
    QString m_busy;
    bool m_review = false;
    // The settled row is told as it shows: the card settled while shown, or was made again for it then.
    bool m_tell = false;
    bool m_openRisen = false;
    bool m_settledRisen = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QPointer<MButton> m_confirm;
    QPointer<MButton> m_cancel;
    QPointer<MButton> m_undoButton;
};

} // namespace nolvar

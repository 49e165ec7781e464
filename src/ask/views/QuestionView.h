#pragma once

#include "client/Message.h"

#include <QWidget>

#include <functional>

class QTextEdit;

namespace nolvar {

class AppModel;
class HoverFade;
class IconButton;
class MButton;
class TokenLabel;

// One question of a thread: a bubble on the trailing side with the asked text (its known "/" scope words
// highlighted) and the subject line, with Copy and Edit under it. Edit turns the bubble into an editor
// whose Send hands the trimmed text to onEdit, which says whether it went: one that waits for the user's
// word (what follows would be dropped) leaves the editor open, with its text, until endEditing().
class QuestionView : public QWidget {
    Q_OBJECT
public:
    using OnEdit = std::function<bool(QuestionView* view, const QString& text)>;
    QuestionView(AppModel& app, const Message& message, bool busy, OnEdit onEdit, QWidget* parent = nullptr);

    const Message& message() const { return m_message; }
    void setBusy(bool busy);
    bool isEditing() const { return m_editing; }
    void startEditing();
    // Closes the editor once its text was sent.
    void endEditing();
    QTextEdit* editor() const { return m_editor; }
    MButton* sendButton() const { return m_send; }
    IconButton* editButton() const { return m_edit; }
    HoverFade* actionsFade() const { return m_fade; }
    QWidget* bubble() const { return m_bubble; }
    // The subject above the text, shown when the text does not name it.
    QWidget* subjectLine() const { return m_subject; }

    // The question as rich text: plain text escaped, known scope words lower-cased, semibold and coloured.
    static QString highlighted(const QString& text, const QStringList& known, const QColor& brand);
    // The label's text: highlighted() laid out with the question's own spaces and line breaks; with a
    // subject and its chip, the first place the subject's title stands shows the chip instead.
    static QString shownText(const QString& text, const QStringList& known, const QColor& brand,
                             const QString& subject = {}, const QString& chip = {});
    // The subject's chip as an inline picture of the label, without a remove mark; empty when none could
    // be drawn.
    static QString chipHtml(const QString& title, bool dark);
    static QStringList knownScopes(const AppModel& app);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void copy();
    void finishEditing(bool send);
    void refresh();

    AppModel& m_app;
    Message m_message;
    bool m_busy;
    bool m_editing = false;
    OnEdit m_onEdit;
    QWidget* m_bubble = nullptr;
    QWidget* m_subject = nullptr;
    TokenLabel* m_text = nullptr;
    QWidget* m_actions = nullptr;
    HoverFade* m_fade = nullptr; // the actions row's
    IconButton* m_edit = nullptr;
    QWidget* m_editorBox = nullptr;
    QTextEdit* m_editor = nullptr;
    MButton* m_send = nullptr;
};

} // namespace nolvar

#pragma once

#include "design/Dialog.h"
#include "design/MButton.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace nolvar {

class Seance;

// The question about a séance kept apart (recorded before its account was known), asked in the main window
// whenever the séance has one to ask: keep it in the account signed in, or delete it (asked once more). Put
// off ("Not now", where the keys start) or closed without an answer, it is asked again at the next sign-in.
// Main thread.
class ApartQuestion : public QObject {
    Q_OBJECT
public:
    // `window` gives a widget of the window the question shows in (one with a dialog host).
    ApartQuestion(Seance& seance, std::function<QWidget*()> window, QObject* parent = nullptr);
    ~ApartQuestion() override;

    // The sentence naming the day of the recording made at `at`, as of `now`.
    static QString sentence(const QDateTime& at, const QDateTime& now);

    Dialog* dialog() const { return m_dialog; }
    MButton* keepButton() const { return m_keep; }
    MButton* deleteButton() const { return m_delete; }
    // The question asked after "Delete it", while it shows.
    Dialog* confirmation() const { return m_confirm; }

private:
    // Shows the séance's question, or closes the one shown when the séance has another or none.
    void follow();
    void close();

    Seance& m_seance;
    std::function<QWidget*()> m_window;
    QPointer<Dialog> m_dialog;
    QPointer<MButton> m_keep;
    QPointer<MButton> m_delete;
    QPointer<Dialog> m_confirm;
    // The file the shown question is about.
    QString m_file;
};

} // namespace nolvar

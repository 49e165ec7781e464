#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>

class QWidget;

namespace nolvar {

class Dialog;
class MButton;

// Whether the page behind a kept region may be read, and the one question that decides it. Reading goes
// through the desktop's accessibility, which, once on, lets any program of the user read what other
// windows show; so it is turned on only after the user's yes here, never silently. The question is asked
// at most once (settings::pageConsentAsked) and the answer kept (settings::pageConsentAllowed): a
// no, or a question closed without an answer, keeps the reader off and keeps go on without the page.
// Main thread.
class PageConsent : public QObject {
    Q_OBJECT
public:
    explicit PageConsent(QDBusConnection session = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~PageConsent() override;

    // Gives a widget of the window the question shows in (one with a dialog host), brought forward.
    void setWindow(std::function<QWidget*()> window) { m_window = std::move(window); }

    // Whether pages may be read now: the user said yes and the desktop's accessibility is on. Not asked
    // yet: asks and answers false, as the answer comes later (the next keep reads the page).
    QCoro::Task<bool> trusted();
    // The question's answer (its buttons); a yes turns the desktop's accessibility on.
    void answer(bool yes);

    Dialog* dialog() const;
    MButton* allowButton() const;
    MButton* declineButton() const;

signals:
    void answered(bool yes);

private:
    bool ask();
    static QCoro::Task<> switchOn(QDBusConnection session);

    QDBusConnection m_session;
    std::function<QWidget*()> m_window;
    QPointer<Dialog> m_dialog;
    QPointer<MButton> m_allow;
    QPointer<MButton> m_decline;
};

} // namespace nolvar

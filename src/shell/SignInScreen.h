#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

class AppModel;
class MButton;
class NoticeLine;

// Fills the main window while nobody is signed in: starts the web sign-in and shows a failure under its
// button. The sign-in goes on in the browser, which a line under the button says while it waits; the
// browser cannot tell the app that it was closed, so a "Cancel" ends the wait without a message. A new screen
// is made each time it is shown, so it starts without an error.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignInScreen(AppModel& app, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    MButton* signInButton() const { return m_button; }
    // The line under the button while the browser has the sign-in; empty when hidden.
    QString waitingText() const;

    // The button's action (also Return); does nothing while a sign-in runs, when Escape cancels the wait.
    void startSignIn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void showWaiting();
    void run();

    AppModel& m_app;
    bool m_busy = false;
    std::optional<QString> m_error;
    MButton* m_button;
    MButton* m_cancel;
    QWidget* m_errorGap;
    NoticeLine* m_errorLine;
    QWidget* m_waitGap;
    // Room above Cancel for the ring the keys draw around it.
    QWidget* m_cancelGap;
    NoticeLine* m_waitLine;
};

} // namespace nolvar

#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace nolvar {

class AppModel;
class ChipButton;

// The banner that asks whether the service may use cookies and usage analytics: one sentence, a link to
// the cookie policy, and "Refuse" and "Accept". The answer goes to the account; the host hides the banner
// once the profile carries one. Both answers stay disabled while one is being sent.
class Consent : public QWidget {
    Q_OBJECT
public:
    explicit Consent(AppModel* app, QWidget* parent = nullptr);

    // The public web site's cookie policy, on the host of the default service origin.
    static QUrl cookiePolicyURL();

    // "no" or "yes" while an answer is being sent; empty otherwise.
    const QString& busy() const { return m_busy; }
    void answer(const QString& value);

    ChipButton* refuseButton() const { return m_refuse; }
    ChipButton* acceptButton() const { return m_accept; }

signals:
    void busyChanged();

private:
    void setBusy(const QString& busy);

    QPointer<AppModel> m_app;
    QString m_busy;
    ChipButton* m_refuse;
    ChipButton* m_accept;
};

} // namespace nolvar

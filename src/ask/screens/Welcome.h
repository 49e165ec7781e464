#pragma once

#include "client/JSON.h"
#include "client/Me.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

#include <optional>

namespace nolvar {

class AppModel;
class BrandLabel;
class FlowLayout;
class WelcomeModel;
struct Lucide;

// The card that greets a new user in an empty chat: up to three connectors suggested for their line of
// work, three example prompts and a closing button ("Done" once something is connected, else "Skip for
// now"). Closing it tells the service and reloads the profile, whose welcome flag then turns false.
class Welcome : public QWidget {
    Q_OBJECT
public:
    struct Example {
        const Lucide* icon;
        QString text;
        // The prompt is a beginning for the user to finish.
        bool finish;
    };
    static const QList<Example>& examples();
    static const QStringList& defaultKinds();
    // The card as a thing the keys find their place by (see KeysLanding::markThing).
    static QString thingKey() { return QStringLiteral("welcome"); }

    explicit Welcome(AppModel& app, QWidget* parent = nullptr);

    // The connectors to offer for a profile, at most three, in the order of the craft's kinds.
    static JSONArray suggested(const std::optional<Me>& me, const JSONArray& connectors);
    JSONArray suggested() const { return suggested(m_me, connectors()); }
    bool anyConnected() const;
    // "Google Calendar" for google, else the connector's label.
    static QString displayName(const JSON& connector);
    QString introText() const;

    const JSONArray& connectors() const;
    const QString& busy() const;
    // The chips in flow order: connector chips, example chips, the closing button.
    QList<QWidget*> chips() const;

    QCoro::Task<> loadConnectors();
    QCoro::Task<> connectKind(const QString& kind);
    // A beginning to finish goes to the ask box on screen; a whole prompt is asked at once through the ask
    // hook, and ends with its request.
    QCoro::Task<> tryExample(const Example& example);
    // How the card asks a prompt at once.
    void setAsk(std::function<QCoro::Task<>(const QString&)> ask) { m_ask = std::move(ask); }
    QCoro::Task<> finish();

private:
    void follow();
    void rebuild();
    // Every chip is disabled while something runs; the one pressed for it is busy through PressBusy.
    void syncBusy();

    AppModel& m_app;
    WelcomeModel* m_model;
    std::function<QCoro::Task<>(const QString&)> m_ask;
    std::optional<Me> m_me;
    std::optional<QString> m_workspace;
    BrandLabel* m_intro;
    QWidget* m_flowHost;
    FlowLayout* m_flow;
};

} // namespace nolvar

#include "ask/screens/ChatShareForm.h"

#include "ask/screens/ShareExpiry.h"
#include "client/API.h"
#include "design/Field.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/RoundedFill.h"
#include "design/SelectField.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

ChatShareForm::ChatShareForm(AppModel& app, const QString& chatId, std::function<void()> onClosed,
                             QWidget* parent)
    : QWidget(parent), m_app(app), m_chatId(chatId), m_onClosed(std::move(onClosed)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const bool team = app.me() && app.me()->workspace.kind == QLatin1String("team");
    m_visibility = new SelectField(
        {{QStringLiteral("private"), team ? QStringLiteral("People in this workspace, signed in")
                                          : QStringLiteral("Only you, signed in")},
         {QStringLiteral("public"), QStringLiteral("Anyone with the link")}},
        QStringLiteral("private"));
    column->addWidget(new Field(QStringLiteral("Who can open it"), m_visibility));
    m_expiry = new SelectField({}, QStringLiteral("keep"));
    column->addWidget(new Field(QStringLiteral("It stops working"), m_expiry));

    m_linkRow = new RoundedFill(10, Palette::fill, this);
    auto* link = new QHBoxLayout(m_linkRow);
    link->setContentsMargins(12, 8, 12, 8);
    link->setSpacing(8);
    m_link = new TokenLabel(QString(), systemFont(13), Palette::textMuted);
    link->addWidget(m_link, 1);
    auto* copy = new IconButton(Lucide::named(u"copy"), QStringLiteral("Copy"));
    link->addWidget(copy);
    connect(copy, &QAbstractButton::clicked, this, [this] { copyLink(); });
    column->addWidget(m_linkRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(8);
    m_remove = new MButton(QStringLiteral("Remove the link"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_save = new MButton(QStringLiteral("Make a link"), &Lucide::named(u"link-2"), ButtonVariant::primary,
                         ControlSize::md);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { remove(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    refresh();
    load();
}

QString ChatShareForm::path() const {
    return QStringLiteral("/api/chats/") + API::segment(m_chatId) + "/share";
}

QString ChatShareForm::linkText() const {
    return m_share.isObject() ? m_share["url"].text() : QString();
}

void ChatShareForm::refresh() {
    const QVariant expires = m_expiry->value();
    QList<SelectOption> options;
    for (const auto& choice : shareExpiryChoices(m_share))
        options << SelectOption{choice.key, choice.label};
    m_expiry->setOptions(options);
    m_expiry->setValue(expires);
    m_link->setText(linkText());
    m_linkRow->setVisible(!linkText().isEmpty());
    m_remove->setVisible(!m_share.isNull());
    m_save->setText(m_share.isNull() ? QStringLiteral("Make a link") : QStringLiteral("Save and copy"));
    m_save->setLoading(m_busy);
}

void ChatShareForm::setShare(const JSON& share) {
    m_share = share;
    refresh();
}

void ChatShareForm::setBusy(bool busy) {
    m_busy = busy;
    m_save->setEnabled(!busy);
    m_remove->setEnabled(!busy);
    refresh();
}

JSON ChatShareForm::saveBody(const QString& visibility, const QString& expires, const JSON& share,
                             bool loaded) {
    // Without a link a kept end means none; but only a load that answered tells there is no link.
    const QString sent =
        loaded && share.isNull() && expires == QLatin1String("keep") ? QStringLiteral("never") : expires;
    return JSON::object({{QStringLiteral("visibility"), visibility}, {QStringLiteral("expires"), sent}});
}

void ChatShareForm::load() {
    auto run = [](QPointer<ChatShareForm> self, QPointer<AppModel> app, QString path) -> QCoro::Task<> {
        auto reply = co_await app->api().get(path);
        if (!self || !reply.ok())
            co_return;
        const JSON share = reply->isObject() ? (*reply)["share"] : JSON();
        self->m_loaded = true;
        const QString visibility = share.isObject() ? share["visibility"].text() : QString();
        self->m_visibility->setValue(visibility.isEmpty() ? QStringLiteral("private") : visibility);
        self->setShare(share);
    };
    run(QPointer<ChatShareForm>(this), QPointer<AppModel>(&m_app), path());
}

void ChatShareForm::save() {
    if (m_busy)
        return;
    setBusy(true);
    auto run = [](QPointer<ChatShareForm> self, QPointer<AppModel> app, QString path,
                  JSON body) -> QCoro::Task<> {
        auto reply = co_await app->api().post(path, body);
        if (!self || !app)
            co_return;
        if (reply.ok()) {
            self->setShare(reply->isObject() ? (*reply)["share"] : JSON());
            self->m_loaded = true;
            const QString url = self->linkText();
            if (!url.isEmpty()) {
                QGuiApplication::clipboard()->setText(url);
                app->toasts().present(QStringLiteral("Link copied"));
            } else {
                app->toasts().present(QStringLiteral("The link didn't come back. Try again."), true);
            }
        } else {
            app->toasts().showError(reply.failure());
        }
        self->setBusy(false);
    };
    run(QPointer<ChatShareForm>(this), QPointer<AppModel>(&m_app), path(),
        saveBody(m_visibility->value().toString(), m_expiry->value().toString(), m_share, m_loaded));
}

void ChatShareForm::remove() {
    if (m_busy)
        return;
    setBusy(true);
    auto run = [](QPointer<ChatShareForm> self, QPointer<AppModel> app, QString path) -> QCoro::Task<> {
        auto reply = co_await app->api().del(path);
        if (!app)
            co_return;
        if (!reply.ok()) {
            // The link still works: say so and keep the dialog for another try.
            app->toasts().showError(reply.failure());
            if (self)
                self->setBusy(false);
            co_return;
        }
        app->toasts().present(QStringLiteral("Link removed"));
        if (self && self->m_onClosed)
            self->m_onClosed();
    };
    run(QPointer<ChatShareForm>(this), QPointer<AppModel>(&m_app), path());
}

void ChatShareForm::copyLink() {
    const QString url = linkText();
    if (url.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(url);
    m_app.toasts().present(QStringLiteral("Link copied"));
}

} // namespace nolvar

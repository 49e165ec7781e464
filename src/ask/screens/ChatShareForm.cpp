/*
 * Builds the form for sharing one chat and keeps its widgets in step with a ChatShare model, which
 * holds the share, the link and the busy state. Clicks go down to the model through save() and
 * remove(). Its signals come back up, and refresh() redraws the expiry choices, link row and
 * buttons from what the model then holds. The form keeps no copy of the share, only whether the
 * user has picked a visibility.
 */
#include "ask/screens/ChatShareForm.h"

#include "ask/model/ChatShare.h"
#include "design/Field.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/SelectField.h"
#include "design/ShareLink.h"
#include "design/wording/ShareExpiry.h"
#include "session/AppModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace nolvar {

ChatShareForm::ChatShareForm(AppModel& app, const QString& chatId, std::function<void()> onClosed,
                             QWidget* parent)
    : QWidget(parent), m_app(app), m_model(new ChatShare(app, chatId, this)),
      m_onClosed(std::move(onClosed)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    // With no account loaded, me() is null and the wording for a single person is used; the stored
    // value is "private" either way.
    const bool team = app.me() && app.me()->workspace.kind == QLatin1String("team");
    m_visibility = new SelectField(
        {{QStringLiteral("private"), team ? QStringLiteral("People in this workspace, signed in")
                                          : QStringLiteral("Only you, signed in")},
         {QStringLiteral("public"), QStringLiteral("Anyone with the link")}},
        QStringLiteral("private"));
    column->addWidget(new Field(QStringLiteral("Who can open it"), m_visibility));
    // Starts with no options: refresh() fills them in, since they depend on the share.
    m_expiry = new SelectField({}, QStringLiteral("keep"));
    column->addWidget(new Field(QStringLiteral("It stops working"), m_expiry));

    m_linkRow = new ShareLinkRow(this);
    connect(m_linkRow, &ShareLinkRow::copyRequested, this, [this] { copyLink(); });
    column->addWidget(m_linkRow);
    m_buttons = new ShareButtons(this);
    m_remove = m_buttons->removeButton();
    m_save = m_buttons->saveButton();
    column->addWidget(m_buttons);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { remove(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    // A load that answers after the user picked who can open it leaves the pick as it is.
    connect(m_visibility, &SelectField::picked, this, [this] { m_picked = true; });
    connect(m_model, &ChatShare::loaded, this, [this](const QString& visibility) {
        if (!m_picked)
            m_visibility->setValue(visibility);
    });
    connect(m_model, &ChatShare::shareChanged, this, &ChatShareForm::refresh);
    // Both buttons go off together while a request runs, so a click cannot start a save and a
    // removal at once.
    connect(m_model, &ChatShare::busyChanged, this, [this] {
        m_save->setEnabled(!isBusy());
        m_remove->setEnabled(!isBusy());
        refresh();
    });
    connect(m_model, &ChatShare::removed, this, [this] {
        // An empty std::function throws when called, so a form made without a callback must skip
        // it.
        if (m_onClosed)
            m_onClosed();
    });
    // Needs the link row and buttons to exist already; load() comes last so that every signal it
    // leads to finds its handler connected.
    refresh();
    load();
}

const JSON& ChatShareForm::share() const {
    return m_model->share();
}

bool ChatShareForm::isLoaded() const {
    return m_model->isLoaded();
}

bool ChatShareForm::isBusy() const {
    return m_model->isBusy();
}

TokenLabel* ChatShareForm::linkLabel() const {
    return m_linkRow->label();
}

QString ChatShareForm::linkText() const {
    return m_model->link();
}

void ChatShareForm::refresh() {
    // Read before the options are replaced and put back after, so a redraw carries the chosen
    // expiry over.
    const QVariant expires = m_expiry->value();
    const JSON& share = m_model->share();
    // A null share means no link: ends stays empty, and the choices are built from false and no
    // date.
    const std::optional<QDateTime> ends = share.isObject() ? share["expires_at"].date() : std::nullopt;
    m_expiry->setOptions(expiryOptions(shareExpiryChoices(!share.isNull(), ends)));
    m_expiry->setValue(expires);
    m_linkRow->setLink(linkText());
    m_buttons->setHasLink(!share.isNull());
    m_save->setLoading(isBusy());
}

JSON ChatShareForm::saveBody(const QString& visibility, const QString& expires, const JSON& share,
                             bool loaded) {
    return ChatShare::saveBody(visibility, expires, share, loaded);
}

void ChatShareForm::load() {
    m_model->load();
}

void ChatShareForm::save() {
    m_model->save(m_visibility->value().toString(), m_expiry->value().toString());
}

void ChatShareForm::remove() {
    m_model->remove();
}

void ChatShareForm::copyLink() {
    const QString url = linkText();
    // Without a link the clipboard keeps what it had and no toast claims a copy.
    if (url.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(url);
    m_app.toasts().present(QStringLiteral("Link copied"));
}

} // namespace nolvar

#include "moc_ChatShareForm.cpp"

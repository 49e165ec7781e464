/*
 * Shows and hides the entry page's dialogs according to one text held by the model. Buttons and
 * forms do not close a dialog themselves: they change the model's text, dialogChanged runs follow,
 * and follow presents the dialog whose name matches and withdraws the others. bind covers the
 * other direction, a dialog that closes by itself. An export answer such as "export:1:0:md"
 * matches no name, so it closes the export dialog too.
 */
#include "brain/entry/EntryDialogs.h"

#include "brain/entry/EntryForms.h"
#include "brain/model/EntryModel.h"
#include "design/Dialog.h"
#include "design/MButton.h"

namespace nolvar {

EntryDialogs::EntryDialogs(EntryModel& model, QWidget* owner) : QObject(owner), m_model(model) {
    m_shareForm = new ShareForm(model);
    m_exportForm = new ExportForm(model);
    m_replaceForm = new ReplaceForm(model);
    m_keep = new MButton(QStringLiteral("Keep it"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_deleteButton = new MButton(QStringLiteral("Delete"), nullptr, ButtonVariant::danger, ControlSize::md);
    m_share = new Dialog(owner, QStringLiteral("Share"), std::nullopt, false, m_shareForm);
    m_export = new Dialog(owner, QStringLiteral("Export"), std::nullopt, false, m_exportForm);
    m_replace = new Dialog(owner, QStringLiteral("Replace a word"), std::nullopt, false, m_replaceForm);
    m_delete =
        new Dialog(owner, QStringLiteral("Delete for good?"),
                   QStringLiteral("It leaves the Brain, its share link stops working, and Nolvar forgets it. "
                                  "Archive keeps it out of the way instead."),
                   false, nullptr, {m_keep, m_deleteButton});
    bind(m_share, QStringLiteral("share"));
    bind(m_export, QStringLiteral("export"));
    bind(m_replace, QStringLiteral("replace"));
    bind(m_delete, QStringLiteral("delete"));
    // A dialog closes after the click that closes it is over, never under the button's own event.
    const auto dismiss = [this] {
        // The model is the context object of the queued call, so a model destroyed before the next
        // turn of the loop drops the call.
        QMetaObject::invokeMethod(
            &m_model, [model = &m_model] { model->setDialog(QString()); }, Qt::QueuedConnection);
    };
    connect(m_shareForm, &ShareForm::closeRequested, this, dismiss);
    connect(m_replaceForm, &ReplaceForm::closeRequested, this, dismiss);
    connect(m_keep, &QAbstractButton::clicked, this, dismiss);
    // No dismiss here: the dialog stays until the model changes its text.
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { m_model.deleteEntry(); });
    connect(&model, &EntryModel::dialogChanged, this, &EntryDialogs::follow);
    // The model may already name a dialog before the signal was connected.
    follow();
}

void EntryDialogs::bind(Dialog* dialog, const QString& name) {
    // The name is checked because a dialog also closes when the model moves on to another one.
    // Going from "share" to "export", the closing share dialog finds "export" in the model and
    // must not wipe it.
    connect(dialog, &Dialog::presentedChanged, this, [this, name](bool presented) {
        // Closing writes the empty text back; opening changes nothing here.
        if (!presented && shows(m_model.dialog(), name))
            m_model.setDialog(QString());
    });
}

void EntryDialogs::follow() {
    const QString dialog = m_model.dialog();
    const struct {
        Dialog* dialog;
        QString name;
    } all[] = {{m_share, QStringLiteral("share")},
               {m_export, QStringLiteral("export")},
               {m_replace, QStringLiteral("replace")},
               {m_delete, QStringLiteral("delete")}};
    for (const auto& [each, name] : all) {
        const bool shown = shows(dialog, name);
        // Only the step from hidden to shown fills a form; doing it on each call would throw away
        // choices made in a dialog that is already open.
        if (shown && !each->isPresented()) {
            // A form starts from its first values each time it opens.
            if (each == m_share)
                m_shareForm->fill();
            else if (each == m_export)
                m_exportForm->reset();
            else if (each == m_replace)
                m_replaceForm->reset();
        }
        each->setPresented(shown);
    }
}

} // namespace nolvar

#include "moc_EntryDialogs.cpp"

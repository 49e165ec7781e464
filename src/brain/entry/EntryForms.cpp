/*
 * Builds the bodies of the share, export and replace dialogs and passes their choices to the entry
 * model. The share and replace forms call the model directly and ask to be closed only when its
 * answer signal reports success, so a failure leaves the choices on screen. The export form has no
 * answer signal: it writes its choices as text into the model's dialog field. fill and reset set
 * the starting values for an opening dialog, while ShareForm::refresh follows the model's data in
 * between.
 */
#include "brain/entry/EntryForms.h"

#include "brain/model/EntryModel.h"
#include "brain/model/EntryRules.h"
#include "design/Field.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/SelectField.h"
#include "design/ShareLink.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A row: the switch's name as a reader hears it, a flexible space, the switch.
QWidget* switchRow(MSwitch* toggle) {
    // The visible text is taken from the switch's accessible name, so the words on screen and
    // those a reader hears cannot drift apart.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TokenLabel(toggle->accessibleName(), systemFont(13), Palette::text));
    layout->addStretch(1);
    layout->addWidget(toggle);
    return row;
}

QList<SelectOption> options(const QList<QPair<QString, QString>>& pairs) {
    QList<SelectOption> list;
    for (const auto& [value, label] : pairs)
        list << SelectOption{value, label};
    return list;
}

} // namespace

// The controls are created with neutral values; fill sets them from the share record. Only refresh
// runs at the end, because the link row and the buttons have to fit the entry before the first
// opening.
ShareForm::ShareForm(EntryModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    m_visibility = new SelectField(
        options({{QStringLiteral("private"), QStringLiteral("People in this workspace, signed in")},
                 {QStringLiteral("public"), QStringLiteral("Anyone with the link")}}),
        QStringLiteral("private"));
    column->addWidget(new Field(QStringLiteral("Who can open it"), m_visibility));
    m_expires = new SelectField(expiryOptions(entry::expiryChoices(model.share())), QStringLiteral("keep"));
    column->addWidget(new Field(QStringLiteral("It stops working"), m_expires));
    m_transcript = new MSwitch(QStringLiteral("Include the transcript"));
    column->addWidget(switchRow(m_transcript));

    m_linkRow = new ShareLinkRow;
    column->addWidget(m_linkRow);
    connect(m_linkRow, &ShareLinkRow::copyRequested, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The clipboard is emptied first, so that nothing of its former contents stays beside the
        // new text.
        clipboard->clear();
        clipboard->setText(m_linkRow->link());
        m_model.app().toasts().present(QStringLiteral("Link copied"));
    });
    m_buttons = new ShareButtons;
    m_remove = m_buttons->removeButton();
    m_save = m_buttons->saveButton();
    column->addWidget(m_buttons);

    connect(m_save, &QAbstractButton::clicked, this, [this] {
        m_model.saveShare(m_visibility->value().toString(), m_transcript->isChecked(),
                          m_expires->value().toString());
    });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_model.removeLink(); });
    // The button shows its loading state for as long as the model reports a share request under
    // way, whichever way that request ends.
    connect(&m_model, &EntryModel::sharingChanged, this, [this] { m_save->setLoading(m_model.sharing()); });
    connect(&m_model, &EntryModel::dataChanged, this, &ShareForm::refresh);
    // A failed removal keeps the dialog open, with the link still in its row.
    connect(&m_model, &EntryModel::linkRemoved, this, [this](bool ok) {
        if (ok)
            emit closeRequested();
    });
    refresh();
}

// An entry without a share record starts as "private" without the transcript, and so does a record
// whose visibility is empty. The expiry starts at "keep" each time and is not read from the
// record. The closing refresh brings the expiry choices and the link up to date with the same
// record.
void ShareForm::fill() {
    const JSON share = m_model.share();
    const QString visibility = share.isObject() ? share["visibility"].text() : QString();
    m_visibility->setValue(visibility.isEmpty() ? QStringLiteral("private") : visibility);
    m_transcript->setChecked(share.isObject() && entry::flag(share["transcript"]));
    m_expires->setValue(QStringLiteral("keep"));
    refresh();
}

void ShareForm::refresh() {
    const JSON share = m_model.share();
    const bool hasLink = !share.isNull();
    // The chosen value is read before the options are replaced and set again afterwards, so that a
    // reload of the entry does not undo a choice not yet saved. Visibility and transcript are not
    // touched here for the same reason: only fill sets them.
    const QVariant expires = m_expires->value();
    m_expires->setOptions(expiryOptions(entry::expiryChoices(share)));
    m_expires->setValue(expires);
    // Any share value but null counts as a link for the buttons, while the address itself can only
    // be read from an object; otherwise the row gets an empty text.
    m_linkRow->setLink(share.isObject() ? share["url"].text() : QString());
    m_buttons->setHasLink(hasLink);
}

ExportForm::ExportForm(EntryModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    m_summary = new MSwitch(QStringLiteral("The summary and analysis"), true);
    column->addWidget(switchRow(m_summary));
    m_transcript = new MSwitch(QStringLiteral("The transcript"));
    column->addWidget(switchRow(m_transcript));
    m_format = new SelectField(options({{QStringLiteral("md"), QStringLiteral("Markdown (.md)")},
                                        {QStringLiteral("txt"), QStringLiteral("Plain text (.txt)")}}),
                               QStringLiteral("md"));
    column->addWidget(new Field(QStringLiteral("Format"), m_format));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, Spacing::sm, 0, 0);
    buttons->addStretch(1);
    m_download = new MButton(QStringLiteral("Download"), &Lucide::named(u"download"), ButtonVariant::primary,
                             ControlSize::md);
    buttons->addWidget(m_download);
    column->addLayout(buttons);
    // The answer closes this dialog: after the click is over, never under the button's own event.
    connect(m_download, &QAbstractButton::clicked, this, [this] {
        // The answer is worked out at the click, in the capture, and not when the queued call
        // runs. Later changes to the switches therefore do not reach this request.
        QMetaObject::invokeMethod(
            &m_model, [model = &m_model, text = answer()] { model->setDialog(text); }, Qt::QueuedConnection);
    });
}

// Sets the same values the constructor starts with: summary on, transcript off, Markdown. A change
// to one of the two places needs the other.
void ExportForm::reset() {
    m_summary->setChecked(true);
    m_transcript->setChecked(false);
    m_format->setValue(QStringLiteral("md"));
}

// Switches are written as "1" and "0", followed by the format's value and not its label: the
// starting choices give "export:1:0:md".
QString ExportForm::answer() const {
    return entry::ExportRequest{m_summary->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                                m_transcript->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                                m_format->value().toString()}
        .text();
}

ReplaceForm::ReplaceForm(EntryModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    m_find = new InputField;
    column->addWidget(new Field(QStringLiteral("What was heard"), m_find));
    m_by = new InputField;
    column->addWidget(new Field(QStringLiteral("What was meant"), m_by));
    m_dictionary = new MSwitch(QStringLiteral("Remember it in the dictionary"), true);
    column->addWidget(switchRow(m_dictionary));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, Spacing::sm, 0, 0);
    buttons->setSpacing(Spacing::sm);
    buttons->addStretch(1);
    m_cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    buttons->addWidget(m_cancel);
    m_replace = new MButton(QStringLiteral("Replace"), nullptr, ButtonVariant::primary, ControlSize::md);
    buttons->addWidget(m_replace);
    column->addLayout(buttons);
    // Spaces alone do not count as a word to find, so "  " leaves Replace disabled. The
    // replacement may be empty, since only the first field is looked at. Calling it once by hand
    // sets the state before the first keystroke.
    const auto follow = [this] { m_replace->setEnabled(!m_find->text().trimmed().isEmpty()); };
    connect(m_find, &InputField::textChanged, this, follow);
    follow();
    connect(m_cancel, &QAbstractButton::clicked, this, &ReplaceForm::closeRequested);
    // The words go to the model as typed, untrimmed; trimming serves only the test that enables
    // the button.
    connect(m_replace, &QAbstractButton::clicked, this,
            [this] { m_model.replaceWord(m_find->text(), m_by->text(), m_dictionary->isChecked()); });
    // A replacement that failed keeps the dialog and both words, so it can be tried again without
    // typing them anew.
    connect(&m_model, &EntryModel::replaced, this, [this](bool ok) {
        if (ok)
            emit closeRequested();
    });
}

void ReplaceForm::reset() {
    m_find->setText(QString());
    m_by->setText(QString());
    m_dictionary->setChecked(true);
}

} // namespace nolvar

#include "moc_EntryForms.cpp"

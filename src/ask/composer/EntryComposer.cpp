/*
 * Builds the form for writing down a séance or a note and hands the result to its owner. The
 * header's blanks, the text and imported files all write into m_draft; keep() turns that draft
 * into a JSON body, passes it to onKeep and then calls onClose. Files arrive from the import menu
 * or by drop and meet in importFile. Changes to the text or the files end in refresh(), which
 * matches the prompt and the keep button to the draft, while rebuildFiles() redraws the chips from
 * it.
 */
#include "ask/composer/EntryComposer.h"
#include "design/MenuAnchor.h"
#include "design/PlainTip.h"

#include "ask/composer/Blank.h"
#include "ask/composer/CircleButton.h"
#include "ask/composer/DayBlank.h"
#include "ask/composer/EntryImport.h"
#include "ask/composer/FileChip.h"
#include "ask/model/ComposerReads.h"
#include "client/Reading.h"
#include "design/Appearance.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"
#include "design/OwnToggle.h"
#include "design/PressStyle.h"
#include "design/Shapes.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

// The kind chip: icon, "Séance" or "Note", and the close button, on a brand capsule.
class KindChip : public QWidget {
public:
    KindChip(bool seance, const QString& closeLabel, std::function<void()> onClose) {
        setFixedHeight(28);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::smPlus, 0, Spacing::xs, 0);
        row->setSpacing(Spacing::xsPlus);
        row->addWidget(
            new Icon(Lucide::named(seance ? u"file-audio" : u"notebook-pen"), 15, 1.75, Palette::brandText));
        row->addWidget(new TokenLabel(seance ? QStringLiteral("Séance") : QStringLiteral("Note"),
                                      systemFont(13, semibold), Palette::brandText));
        auto* close = new CloseMark(closeLabel);
        connect(close, &QAbstractButton::clicked, this, [onClose] {
            if (onClose)
                onClose();
        });
        row->addWidget(close);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A radius of half the height, 14 for the fixed 28, rounds the ends into full half
        // circles.
        p.fillPath(roundedPath(QRectF(rect()), height() / 2.0), Palette::brandSoft.on(this));
    }

private:
    // Draws itself entirely, so the opacity taken from PressStyle is its visible answer to a
    // press.
    class CloseMark : public QAbstractButton {
    public:
        explicit CloseMark(const QString& label) : m_press(this) {
            setFixedSize(20, 20);
            setAccessibleName(label);
            setToolTip(plainTip(label));
            setCursor(Qt::PointingHandCursor);
            // The kind chip's one control: the keyboard reaches it with Tab.
            setFocusPolicy(Qt::TabFocus);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setOpacity(m_press.opacity());
            paintIcon(p, Lucide::named(u"x"), QRectF(3.5, 3.5, 13, 13), 1.75, Palette::brandText.on(this));
        }

    private:
        PressStyle m_press;
    };
};

// The growing text of the form: one to ten lines, plain text.
class EntryText : public QTextEdit {
public:
    // With no document margin, the measured height in fitText is that of the lines alone. The
    // vertical policy is fixed because fitText sets the height, and Tab moves on to the next
    // control instead of typing a tab.
    EntryText() {
        setAcceptRichText(false);
        setFrameStyle(QFrame::NoFrame);
        setFont(systemFont(15));
        document()->setDocumentMargin(0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

QWidget* word(const QString& text) {
    return new TokenLabel(text, systemFont(15), Palette::textMuted);
}

// A field with the punctuation that follows it, pulled close.
QWidget* withMark(QWidget* field, const QString& mark) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(field);
    row->addWidget(word(mark));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

EntryComposer::EntryComposer(AppModel& app, const QString& kind, bool big, const QString& closeLabel,
                             std::function<void(const QString&, const JSON&)> onKeep,
                             std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_app(app), m_kind(kind), m_onKeep(std::move(onKeep)), m_onClose(std::move(onClose)) {
    // Set before makeHeader runs, because the day blank takes its first value from the draft.
    m_draft.day = dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader(big, closeLabel));

    m_files = new QWidget;
    m_filesFlow = new FlowLayout(Spacing::sm);
    m_files->setLayout(m_filesFlow);
    m_files->setContentsMargins(Spacing::lgPlus, Spacing::md, Spacing::lgPlus, 0);
    m_files->hide();
    column->addWidget(m_files);

    auto* textBox = new QWidget;
    auto* textLayout = new QVBoxLayout(textBox);
    textLayout->setContentsMargins(Spacing::lgPlus, Spacing::lg, Spacing::lgPlus, 0);
    m_text = new EntryText;
    m_text->installEventFilter(this);
    textLayout->addWidget(m_text);
    textBox->setMinimumHeight(40 + 16);
    // A press anywhere around the text, above or below its lines, puts the caret in it (the policy before
    // the proxy, which would take it too).
    textBox->setFocusPolicy(Qt::ClickFocus);
    textBox->setFocusProxy(m_text);
    column->addWidget(textBox);
    // clear() emits textChanged again while this handler is still running. m_settingText makes
    // that inner call stop after fitText, so the empty text is not given to the draft. When
    // takeText returns true, the field is emptied and the chips are rebuilt; refresh follows in
    // either case.
    connect(m_text, &QTextEdit::textChanged, this, [this] {
        fitText();
        if (m_settingText)
            return;
        if (m_draft.takeText(m_kind, m_text->toPlainText())) {
            m_settingText = true;
            m_text->clear();
            m_settingText = false;
            rebuildFiles();
        }
        refresh();
    });
    column->addWidget(makeFooter());
    // refresh uses both m_text and m_keepButton, so it cannot run before the footer is made.
    refresh();
    fitText();
    // The text field and the blanks take drops of their own, as text; files dropped on them come here.
    for (QWidget* part : findChildren<QWidget*>())
        if (part->acceptDrops())
            part->installEventFilter(this);
}

QWidget* EntryComposer::makeHeader(bool big, const QString& closeLabel) {
    auto* header = new QWidget;
    auto* flow = new FlowLayout(Spacing::xs, Spacing::sm);
    header->setLayout(flow);
    header->setContentsMargins(Spacing::lgPlus, big ? Spacing::lgPlus : Spacing::lg, Spacing::lgPlus, 0);
    // The header reads as a sentence: for a séance "with who, for which project, today.", for a
    // note the same without the "with" part.
    flow->addWidget(new KindChip(isSeance(), closeLabel, [this] {
        if (m_onClose)
            m_onClose();
    }));
    if (isSeance()) {
        flow->addWidget(word(QStringLiteral("with")));
        m_who = new Blank(QStringLiteral("who"), QStringLiteral("Who was there"));
        connect(m_who, &Blank::textChanged, this, [this](const QString& t) { m_draft.who = t; });
        // m_project is made further down, but the lambda reads the member only when Return is
        // pressed in the blank. Submitting leads from who to project and from there to the text.
        connect(m_who, &Blank::submitted, this, [this] { m_project->editor()->setFocus(); });
        flow->addWidget(withMark(m_who, QStringLiteral(",")));
    }
    flow->addWidget(word(QStringLiteral("for")));
    m_project = new Blank(QStringLiteral("which project"), QStringLiteral("Project"));
    connect(m_project, &Blank::textChanged, this, [this](const QString& t) { m_draft.project = t; });
    connect(m_project, &Blank::submitted, this, [this] { m_text->setFocus(); });
    flow->addWidget(withMark(m_project, QStringLiteral(",")));
    m_day = new DayBlank(m_draft.day);
    // The blank's changes are copied into the draft at once, so keep() never has to read the
    // header's widgets.
    connect(m_day, &DayBlank::dayChanged, this, [this](const QString& d) { m_draft.day = d; });
    flow->addWidget(withMark(m_day, QStringLiteral(".")));
    return header;
}

QWidget* EntryComposer::makeFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::xs);
    if (isSeance()) {
        m_import = new IconButton(Lucide::named(u"file-up"), QStringLiteral("Import"), ControlSize::md);
        connect(m_import, &QAbstractButton::clicked, this, [this] {
            // A fresh menu is made on each click, so its items say "Replace" or "Import" according
            // to what the draft holds at that moment. It deletes itself on closing.
            auto* menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            MenuItem::add(menu,
                          m_draft.file ? QStringLiteral("Replace the transcript")
                                       : QStringLiteral("Import a transcript"),
                          &Lucide::named(u"file-text"), MenuItem::Role::plain,
                          [this] { openImporter(QStringLiteral("transcript")); });
            MenuItem::add(menu,
                          m_draft.given ? QStringLiteral("Replace its summary")
                                        : QStringLiteral("Import its summary"),
                          &Lucide::named(u"scroll-text"), MenuItem::Role::plain,
                          [this] { openImporter(QStringLiteral("summary")); });
            MenuAnchor::popup(m_import, menu, m_import->mapToGlobal(QPoint(0, m_import->height())));
        });
        row->addWidget(m_import);
    }
    // Made inside the footer, so that outside a team workspace it stays hidden once the form shows.
    m_own = new OwnToggle(m_app.me(), false, footer);
    connect(m_own, &OwnToggle::onChanged, this, [this](bool on) { m_draft.personal = on; });
    // m_own is the context object, so the connection ends with the toggle.
    connect(&m_app, &AppModel::meChanged, m_own, [this] { m_own->setMe(m_app.me()); });
    row->addWidget(m_own);
    row->addStretch(1);
    m_keepButton =
        new CircleButton(&Lucide::named(u"arrow-up"), 18,
                         isSeance() ? QStringLiteral("Keep and summarize") : QStringLiteral("Keep"));
    connect(m_keepButton, &QAbstractButton::clicked, this, &EntryComposer::keep);
    row->addWidget(m_keepButton);
    return footer;
}

QString EntryComposer::placeholder() const {
    // Once a transcript is attached the text field serves for notes, and the prompt changes with
    // it.
    if (isSeance())
        return m_draft.file ? QStringLiteral("Add your notes") : QStringLiteral("Paste the transcript");
    return QStringLiteral("Write it down");
}

void EntryComposer::refresh() {
    m_text->setPlaceholderText(placeholder());
    // Named by its prompt, as it shows while empty.
    m_text->setAccessibleName(placeholder());
    // The colors are set together with the enabled state, so the button looks faint exactly when
    // keep() would refuse.
    const bool can = canKeep();
    m_keepButton->setEnabled(can);
    if (can)
        m_keepButton->setColors(Palette::onBrand, Palette::brand);
    else
        m_keepButton->setColors(Palette::textFaint, Palette::fill);
}

void EntryComposer::fitText() {
    QTextDocument* doc = m_text->document();
    // The document has to wrap at the visible width before its height means anything. The lower
    // bound of 1 covers a viewport that has no width yet.
    doc->setTextWidth(std::max(1, m_text->viewport()->width()));
    const double line = QFontMetricsF(systemFont(15)).lineSpacing();
    // Heights are rounded up so that the last line is not cut. With a line spacing of 18.5, the
    // field ranges from 19 to 185; longer text scrolls.
    const double h = std::clamp(std::ceil(doc->size().height()), std::ceil(line), std::ceil(line * 10));
    // Setting the height causes a resize, which comes back here through eventFilter. Acting only
    // on a different height ends that loop.
    if (int(h) != m_text->height())
        m_text->setFixedHeight(int(h));
}

// The transcript comes before the summary, an order that rebuildFiles relies on when it takes
// names by position.
QStringList EntryComposer::fileChipNames() const {
    QStringList names;
    if (m_draft.file)
        names << (m_draft.file->name.isEmpty() ? QStringLiteral("Transcript") : m_draft.file->name);
    if (m_draft.given)
        names << (m_draft.given->name.isEmpty() ? QStringLiteral("Summary")
                                                : QStringLiteral("Summary: ") + m_draft.given->name);
    return names;
}

void EntryComposer::rebuildFiles() {
    // takeAt hands over the layout item but not its widget, so both are disposed of. The chip goes
    // through deleteLater because this often runs inside that chip's own removeRequested signal,
    // where deleting it directly would destroy the sender.
    while (QLayoutItem* item = m_filesFlow->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QStringList names = fileChipNames();
    // Advances only for files that are present: with just a summary, names has one entry and the
    // summary chip takes names[0].
    int at = 0;
    if (m_draft.file) {
        auto* chip = new FileChip(Lucide::named(u"file-text"), names[at++], m_draft.file->text);
        connect(chip, &FileChip::removeRequested, this, [this] {
            // Removing the transcript changes the prompt and perhaps whether the form can be kept,
            // hence the refresh after the rebuild.
            m_draft.file.reset();
            rebuildFiles();
            refresh();
        });
        m_filesFlow->addWidget(chip);
    }
    if (m_draft.given) {
        auto* chip = new FileChip(Lucide::named(u"scroll-text"), names[at++], m_draft.given->text);
        connect(chip, &FileChip::removeRequested, this, [this] {
            m_draft.given.reset();
            rebuildFiles();
            refresh();
        });
        m_filesFlow->addWidget(chip);
    }
    // An empty row is hidden so that its top margin leaves no gap above the text.
    m_files->setVisible(m_draft.file || m_draft.given);
}

void EntryComposer::keep() {
    // Return and Ctrl+Return call this directly, without passing through the button, so its
    // disabled state alone would not stop them.
    if (!canKeep())
        return;
    const JSON body = m_draft.body(m_kind, m_app.me());
    // onKeep must leave this form alive, since m_onClose is read from it afterwards. The body is
    // complete before either callback runs.
    if (m_onKeep)
        m_onKeep(m_kind, body);
    if (m_onClose)
        m_onClose();
}

// Reads one file into the draft, where it replaces what the slot held. The slot "summary" fills
// given; any other value fills the transcript.
void EntryComposer::importFile(const QUrl& url, const QString& slot) {
    const EntryImport::Outcome outcome = EntryImport::read(url);
    if (const auto* refusal = std::get_if<EntryImport::Refusal>(&outcome)) {
        const QString text = EntryImport::refusalText(*refusal);
        // A refusal whose text is empty ends the import silently, and the draft stays as it was.
        if (!text.isEmpty())
            m_app.toasts().present(text, true);
        return;
    }
    const NamedText read = std::get<NamedText>(outcome);
    if (slot == QLatin1String("summary"))
        m_draft.given = read;
    else
        m_draft.file = read;
    rebuildFiles();
    refresh();
    m_text->setFocus();
}

// Returns whether the form takes the drop at all, not whether a file was read: a séance answers
// true even if no URL was local, a note always false.
bool EntryComposer::dropFiles(const QList<QUrl>& urls) {
    if (!isSeance())
        return false;
    // Only files on this machine are read; an address from elsewhere is taken and shows nothing.
    QList<QUrl> local;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            local << url;
    // routeDrop pairs each file with a slot, and is told whether a transcript is already attached
    // before the first of these files is imported.
    for (const auto& [url, slot] : EntryImport::routeDrop(local, m_draft.file.has_value()))
        importFile(url, slot);
    return true;
}

void EntryComposer::openImporter(const QString& slot) {
    auto* dialog =
        new QFileDialog(this, slot == QLatin1String("summary") ? QStringLiteral("Import its summary")
                                                               : QStringLiteral("Import a transcript"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("Text (*.txt *.text *.json *.vtt *.srt *.md)")});
    // open() returns at once and the choice arrives later, so the lambda checks that the form
    // still exists before using it.
    QPointer<EntryComposer> self(this);
    connect(dialog, &QFileDialog::urlSelected, this, [self, slot](const QUrl& url) {
        if (self)
            self->importFile(url, slot);
    });
    dialog->open();
}

void EntryComposer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first focus and the loading of projects happen once. Showing the form again leaves the
    // caret where it was.
    if (m_shown)
        return;
    m_shown = true;
    if (m_who)
        m_who->editor()->setFocus();
    else
        m_text->setFocus();
    loadProjects();
}

void EntryComposer::loadProjects() {
    // The loader is made on first use and connected once, so a repeated call only loads again and
    // does not add a second connection.
    if (!m_projectNames) {
        m_projectNames = new ProjectNames(this);
        connect(m_projectNames, &ProjectNames::namesChanged, this, [this] {
            m_projects = m_projectNames->names();
            m_project->setSuggestions(m_projects);
        });
    }
    m_projectNames->load();
}

bool EntryComposer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (isSeance() && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        // Qt derives the drag enter and drag move events from QDropEvent, so this one cast fits
        // all three types.
        auto* drag = static_cast<QDropEvent*>(event);
        // Only drags with URLs are taken from the child widget. Plain text falls through, and the
        // field inserts it itself.
        if (drag->mimeData() && drag->mimeData()->hasUrls()) {
            if (type == QEvent::Drop)
                dropFiles(drag->mimeData()->urls());
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return keeps the entry, while Shift+Return goes on to the editor and makes a new line.
        // The key is swallowed even when keep() refuses, so a plain Return never adds a line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            keep();
            return true;
        }
    }
    // A different width can change how many lines the text wraps into, so the height is measured
    // again.
    if (watched == m_text && event->type() == QEvent::Resize)
        fitText();
    return QWidget::eventFilter(watched, event);
}

void EntryComposer::mousePressEvent(QMouseEvent* event) {
    // A press on the card that no control took (its padding, the words of the header, the room of the
    // send row) puts the caret in the text, so that what is typed next lands there.
    if (event->button() == Qt::LeftButton) {
        m_text->setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EntryComposer::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Return keeps from any of the form's controls, as Return does in its text.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        keep();
        return;
    }
    // Escape closes without calling onKeep, so the draft is not handed over.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_onClose)
            m_onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Handles drags over the form's own surface; those over child widgets that accept drops are caught
// in eventFilter. A note leaves the event unaccepted.
void EntryComposer::dragEnterEvent(QDragEnterEvent* event) {
    if (isSeance() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void EntryComposer::dropEvent(QDropEvent* event) {
    // dropFiles checks the kind itself, so a drop on a note is neither read nor accepted.
    if (dropFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

} // namespace nolvar

#include "moc_EntryComposer.cpp"

/*
 * Builds the two lists of a space's dictionary with their add fields, and keeps them in step with
 * a SpaceDictionary model. Edits go one way: a field or remove button calls the model, and a
 * coroutine waits for the outcome to speak it or to give the typed text back. The lists come back
 * the other way: the model's changed signal rebuilds them whole from its words and corrections.
 * The coroutines can outlive the tab, so they hold it by QPointer and check it after waiting.
 */
#include "workspace/DictionaryTab.h"

#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Part.h"
#include "design/Parts.h"
#include "design/PressStyle.h"
#include "design/Spoken.h"
#include "design/TokenLabel.h"
#include "settings/kit/Quiet.h"
#include "workspace/model/SpaceDictionary.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The remove button of a word chip: a 12-point "x" in a 20-point round target.
class ChipRemove : public QAbstractButton {
public:
    explicit ChipRemove(const QString& word) : m_press(this) {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Remove ") + word);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_press.opacity());
        // An inset of 4 on each side centres the 12-point icon in the 20-point button: 4 + 12 + 4.
        paintIcon(p, Lucide::named(u"x"), QRectF(4, 4, 12, 12), 1.75, Palette::textFaint.on(this));
    }
    // Narrows the target from the square to the circle inside it. The centre is (10, 10) and the
    // radius 10, so a press at (1, 1), about 12.7 away, does not count.
    bool hitButton(const QPoint& pos) const override {
        return QLineF(QPointF(pos), QRectF(rect()).center()).length() <= width() / 2.0;
    }

private:
    PressStyle m_press;
};

// One word on a capsule of the quiet fill, with its remove button.
class WordChip : public QWidget {
public:
    // Adding `remove` to the layout makes it a child of the chip, so it is deleted together with
    // the chip.
    WordChip(const QString& word, QAbstractButton* remove) {
        setFixedHeight(28);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::md, 0, Spacing::xs, 0);
        row->setSpacing(Spacing::xs);
        row->addWidget(new TokenLabel(word, systemFont(13), Palette::text));
        row->addWidget(remove);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::fill.on(this));
        // A radius of half the height, 14 for the fixed 28, makes the ends full half circles.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

// What was heard, struck through, an arrow, and what was meant.
class CorrectionLine : public QWidget {
public:
    // Takes over `remove` as its child through the layout, as the word chip does.
    CorrectionLine(const Correction& correction, IconButton* remove) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Spacing::sm);
        QFont struck = systemFont(13);
        struck.setStrikeOut(true);
        row->addWidget(new TokenLabel(correction.heard, struck, Palette::textMuted));
        row->addWidget(new Icon(Lucide::named(u"arrow-right"), 14, 1.75, Palette::textFaint));
        row->addWidget(new TokenLabel(correction.meant, systemFont(13), Palette::text));
        row->addWidget(remove);
        // Takes up the spare width, so the texts and the button stay together at the leading edge.
        row->addStretch();
        setAccessibleName(correction.heard + QStringLiteral(" to ") + correction.meant);
    }
};

// Puts a list above its add row. The left alignment lets the add row keep its preferred width
// instead of being stretched across the tab.
QWidget* column(QWidget* list, QWidget* adds) {
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::lg);
    stack->addWidget(list);
    stack->addWidget(adds, 0, Qt::AlignLeft);
    return box;
}

QWidget* addRow(const QList<QWidget*>& items, int maxWidth) {
    auto* row = new QWidget;
    row->setMaximumWidth(maxWidth);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::sm);
    // Buttons get stretch 0 and keep their own width; the fields get 1 each and share what is left
    // equally.
    for (QWidget* item : items)
        layout->addWidget(item, qobject_cast<MButton*>(item) ? 0 : 1);
    return row;
}

// Text of nothing but white space counts as blank. The trimming serves this test only: callers
// send the text as it was typed.
bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

DictionaryTab::DictionaryTab(AppModel& app, const Space& space, QWidget* parent)
    : QWidget(parent), m_model(new SpaceDictionary(app, space.id, this)), m_words(new QWidget),
      m_corrections(new QWidget) {
    // Only a first layout for the words: showLists deletes it and sets up another on every run.
    // The corrections' layout below stays for the life of the tab, and showLists only changes the
    // widgets in it.
    new QVBoxLayout(m_words);
    m_words->layout()->setContentsMargins(0, 0, 0, 0);
    auto* correctionsList = new QVBoxLayout(m_corrections);
    correctionsList->setContentsMargins(0, 0, 0, 0);
    correctionsList->setSpacing(Spacing::xs);

    m_word = new InputField(QStringLiteral("Add a word"));
    m_word->setAccessibleName(QStringLiteral("Add a word"));
    m_addWord = new MButton(QStringLiteral("Add"), nullptr, ButtonVariant::secondary, ControlSize::md);
    m_addWord->setAccessibleName(QStringLiteral("Add the word"));
    m_heard = new InputField(QStringLiteral("Heard"));
    m_heard->setAccessibleName(QStringLiteral("Heard"));
    m_meant = new InputField(QStringLiteral("Meant"));
    m_meant->setAccessibleName(QStringLiteral("Meant"));
    m_addCorrection = new MButton(QStringLiteral("Add"), nullptr, ButtonVariant::secondary, ControlSize::md);
    m_addCorrection->setAccessibleName(QStringLiteral("Add the correction"));

    auto* parts = new Parts({
        new Part(QStringLiteral("Words"), std::nullopt, nullptr,
                 column(m_words, addRow({m_word, m_addWord}, 520))),
        new Part(QStringLiteral("Corrections"), std::nullopt, nullptr,
                 column(m_corrections, addRow({m_heard, m_meant, m_addCorrection}, 720))),
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(parts);

    connect(m_word, &InputField::textChanged, this, &DictionaryTab::updateButtons);
    connect(m_heard, &InputField::textChanged, this, &DictionaryTab::updateButtons);
    connect(m_meant, &InputField::textChanged, this, &DictionaryTab::updateButtons);
    connect(m_word, &InputField::submitted, this, &DictionaryTab::addWord);
    connect(m_addWord, &QAbstractButton::clicked, this, &DictionaryTab::addWord);
    connect(m_heard, &InputField::submitted, this, &DictionaryTab::addCorrection);
    connect(m_meant, &InputField::submitted, this, &DictionaryTab::addCorrection);
    connect(m_addCorrection, &QAbstractButton::clicked, this, &DictionaryTab::addCorrection);
    // Connected before the first load, which waits for the tab to be shown. The two calls below
    // then set the buttons and lists from what the fields and the model hold now.
    connect(m_model, &SpaceDictionary::changed, this, &DictionaryTab::showLists);
    updateButtons();
    showLists();
}

// Asks the model to load each time the tab is shown, not just the first time, so changes made
// elsewhere can turn up when the user comes back.
void DictionaryTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->load();
}

void DictionaryTab::updateButtons() {
    m_addWord->setEnabled(!blank(m_word->text()));
    // A correction needs both halves; one filled field leaves its button disabled.
    m_addCorrection->setEnabled(!blank(m_heard->text()) && !blank(m_meant->text()));
}

void DictionaryTab::addWord() {
    const QString word = m_word->text();
    // The field's submitted signal leads here without passing through the button, so the button
    // being disabled does not stop a blank word. This check does.
    if (blank(word))
        return;
    // Emptied before the model is called, because giveBackIfRefused restores a text only into an
    // empty field. `word` holds the copy to send and to restore.
    m_word->setText(QString());
    giveBackIfRefused(this, m_model->addWord(word), {{m_word, word}});
}

void DictionaryTab::addCorrection() {
    const QString heard = m_heard->text();
    const QString meant = m_meant->text();
    if (blank(heard) || blank(meant))
        return;
    m_heard->setText(QString());
    m_meant->setText(QString());
    // The order of the pairs matters: giveBackIfRefused takes the first as what was heard and the
    // last as what was meant.
    giveBackIfRefused(this, m_model->addCorrection(heard, meant), {{m_heard, heard}, {m_meant, meant}});
}

// Static, with everything passed by value, so that nothing it needs depends on the tab while it
// waits. The field pointers in `typed` are plain ones and may be used only after `self` has been
// checked, since the fields go with the tab.
QCoro::Task<> DictionaryTab::giveBackIfRefused(QPointer<DictionaryTab> self, QCoro::Task<bool> adding,
                                               QList<std::pair<InputField*, QString>> typed) {
    const bool added = co_await std::move(adding);
    if (!self)
        co_return;
    if (added) {
        // One pair means a word, two a correction. For "Jon" heard and "John" meant, the text
        // passed on names John first and then Jon, joined by "for" with a quote mark on either
        // side.
        speak(self,
              addedWords(typed.size() == 1 ? typed.constFirst().second
                                           : typed.constLast().second + QStringLiteral("\u201d for \u201c") +
                                                 typed.constFirst().second));
        co_return;
    }
    // A field typed into again meanwhile keeps what it holds now.
    for (const auto& [field, text] : typed)
        if (field->text().isEmpty())
            field->setText(text);
}

// `what` is a copy, since the chip or row it came from may have been rebuilt or deleted by the
// time the removal ends. A failed removal is not spoken here.
QCoro::Task<> DictionaryTab::sayRemoved(QPointer<DictionaryTab> self, QCoro::Task<bool> removing,
                                        QString what) {
    const bool removed = co_await std::move(removing);
    // The chip goes with its word: a reader is told what went.
    if (self && removed)
        speak(self, removedWords(what));
}

void DictionaryTab::showLists() {
    // Every chip and row is made anew for its position: equal texts stay two widgets of their own.
    m_wordRemovers.clear();
    // Both lists of buttons are emptied before the widgets go, so wordRemovers and
    // correctionRemovers do not hand out deleted buttons.
    m_correctionRemovers.clear();
    // A widget takes no second layout while it has one, and the words switch between a column and
    // a flow, so the old layout goes first. Deleting a layout leaves its widgets alive, hence the
    // next step.
    delete m_words->layout();
    // Direct children only: each chip deletes its own label and button, and a recursive search
    // would list those too and delete them twice.
    qDeleteAll(m_words->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    QPointer<SpaceDictionary> model(m_model);
    if (m_model->words().isEmpty()) {
        auto* layout = new QVBoxLayout(m_words);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new Quiet(QStringLiteral("No words yet: names, places, titles the recogniser gets wrong.")));
    } else {
        auto* flow = new FlowLayout(Spacing::xsPlus, std::nullopt, FlowAlignment::leading, m_words);
        for (const QString& word : m_model->words()) {
            auto* remove = new ChipRemove(word);
            QPointer<DictionaryTab> self(this);
            // The word is captured by value, because the loop's reference points into the model's
            // list, which may have changed by the time of the click. `model` is checked as well,
            // since the model is an object of its own.
            connect(remove, &QAbstractButton::clicked, this, [self, model, word] {
                if (model)
                    sayRemoved(self, model->removeWord(word), word);
            });
            flow->addWidget(new WordChip(word, remove));
            m_wordRemovers.append(remove);
        }
    }
    // Here the layout is kept: Qt takes a deleted widget out of its layout, so the new rows start
    // from an empty one.
    qDeleteAll(m_corrections->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    if (m_model->corrections().isEmpty()) {
        m_corrections->layout()->addWidget(
            new Quiet(QStringLiteral("What the recogniser keeps mishearing, and what was meant.")));
        // The list of correction buttons stays empty, as cleared above; the hint has no remove
        // button.
        return;
    }
    for (const Correction& correction : m_model->corrections()) {
        auto* remove = new IconButton(Lucide::named(u"x"), QStringLiteral("Remove"), ControlSize::sm, false,
                                      ButtonVariant::ghost);
        // The buttons look alike, so the accessible name says which correction each one removes.
        remove->setAccessibleName(QStringLiteral("Remove ") + correction.heard);
        const QString heard = correction.heard;
        QPointer<DictionaryTab> self(this);
        // A correction is removed by its heard text alone; the meant text is not passed.
        connect(remove, &QAbstractButton::clicked, this, [self, model, heard] {
            if (model)
                sayRemoved(self, model->removeCorrection(heard), heard);
        });
        m_corrections->layout()->addWidget(new CorrectionLine(correction, remove));
        m_correctionRemovers.append(remove);
    }
}

} // namespace nolvar

#include "moc_DictionaryTab.cpp"

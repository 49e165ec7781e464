/*
 * Edits plain text that can hold a subject chip inline, as one object replacement character whose
 * format carries the subject's id and title. Changes the owner asks for run through replace(),
 * which keeps the field quiet during the edit and then reports the new state once; typing reports
 * through the text, cursor and selection signals. Positions count stored characters, where a chip
 * is one, while the reported text spells out its title, so the two must not be mixed. Keys such as
 * Enter and the arrows are offered to the owner first, and the height follows the text by
 * measuring a copy of the document.
 */
#include "ask/composer/MessageField.h"

#include "ask/composer/FieldControl.h"
#include "design/Appearance.h"
#include "design/ChipImage.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Palette.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nolvar {

// Draws the subject chip wherever the document holds one; the picture follows the field's width,
// appearance and hover state.
class ChipObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The field is the parent, so the handler lives as long as the field and also serves the
    // copies that fitHeight() measures.
    explicit ChipObject(MessageField* field) : QObject(field), m_field(field) {}

    // The picture is asked for anew on each call, so width, appearance and hover are those of the
    // moment. A value that can't be parsed gives an empty title.
    QImage image(const QTextFormat& format) const {
        const auto about =
            MessageField::parseChipValue(format.stringProperty(MessageField::chipValueProperty));
        const QString title = about ? about->title : QString();
        return chipImage(title, m_field->isDark(), m_field->isHovering(), systemFont(MessageField::fontSize),
                         m_field->chipWidthBudget(), m_field->chipHeight());
    }

    // Without a picture the character still takes one pixel of width and a chip's height, so the
    // line keeps its shape. The size is in logical units, the same that drawObject() uses.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QImage picture = image(format);
        if (picture.isNull())
            return {1, m_field->chipHeight()};
        return picture.deviceIndependentSize();
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const QImage picture = image(format);
        if (!picture.isNull())
            painter->drawImage(QRectF(rect.topLeft(), picture.deviceIndependentSize()), picture);
    }

private:
    MessageField* m_field;
};

class MessageField::ChipHandler : public ChipObject {
public:
    using ChipObject::ChipObject;
};

// The chip handler is registered before text can arrive, and the control is attached last, when
// format, colours, signals and height are in place.
MessageField::MessageField(FieldControl& control, QWidget* parent)
    : QTextEdit(parent), m_control(control), m_handler(new ChipHandler(this)) {
    setAcceptRichText(false);
    setFrameStyle(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab has to reach keyPressEvent(), where the owner may take it before the focus moves.
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setAccessibleName(QStringLiteral("Message"));
    // Each chat keeps its unsent words: leaving it loses none of them.
    HeldInput::setKeeping(this, HeldInput::Keeping::byOwner);
    setFont(systemFont(fontSize));
    document()->setDefaultFont(systemFont(fontSize));
    document()->setDocumentMargin(0);
    document()->documentLayout()->registerHandler(chipObjectType, m_handler);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    // The field sets its own fixed height from the text, so a layout may stretch only its width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCurrentCharFormat(baseFormat());

    recolour();
    connect(&Appearance::shared(), &Appearance::changed, this, &MessageField::recolour);

    connect(this, &QTextEdit::textChanged, this, [this] {
        // The height is fitted before the owner hears of the change. A viewport without a width
        // yet is measured as unbounded.
        setFittedHeight(viewport()->width() > 0 ? viewport()->width() : unboundedWidth);
        publish();
    });
    // The reported state includes the text before the cursor, so a cursor move alone is a change
    // too.
    connect(this, &QTextEdit::cursorPositionChanged, this, &MessageField::publish);
    connect(this, &QTextEdit::selectionChanged, this, &MessageField::publish);
    setFittedHeight(unboundedWidth);
    m_control.attach(this);
}

MessageField::~MessageField() {
    // The text edit tears its document down after this; nothing may report to the owner by then.
    disconnect(this, nullptr, this, nullptr);
    m_onChange = nullptr;
    m_onFocus = nullptr;
    m_onKey = nullptr;
}

// The text colours of the appearance the field is drawn in; a forced appearance above it counts too.
void MessageField::recolour() {
    const bool dark = isDark();
    QPalette p = palette();
    const QColor text = Palette::text.resolve(dark);
    // This check also ends a loop: setPalette() raises a palette change, and changeEvent() calls
    // back here. The brush test makes sure the text colour is set on the field itself and not
    // merely inherited.
    if (p.color(QPalette::Text) == text && p.color(QPalette::Base) == QColor(Qt::transparent) &&
        p.isBrushSet(QPalette::Active, QPalette::Text))
        return;
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Highlight, Palette::brandSoft.resolve(dark));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::PlaceholderText, Palette::textFaint.resolve(dark));
    setPalette(p);
    redrawChip();
}

void MessageField::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolour();
}

// It carries no object type or chip value, so text inserted with it can't take on those of a chip
// beside it.
QTextCharFormat MessageField::baseFormat() const {
    QTextCharFormat format;
    format.setFont(systemFont(fontSize));
    return format;
}

// The newline separates id from title, so an id must not contain one; parseChipValue() cuts at the
// first newline after the id begins.
QTextCharFormat MessageField::chipFormat(const QString& id, const QString& title) const {
    QTextCharFormat format = baseFormat();
    format.setObjectType(chipObjectType);
    format.setProperty(chipValueProperty, id + QLatin1Char('\n') + title);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    return format;
}

// Newlines in front are skipped, then the next one divides: "7\nBudget" gives id "7" and title
// "Budget", and later newlines stay in the title. A value with no divider, or with an empty title
// as in "7\n", gives nothing.
std::optional<About> MessageField::parseChipValue(const QString& value) {
    int start = 0;
    while (start < value.size() && value.at(start) == QLatin1Char('\n'))
        ++start;
    const qsizetype cut = value.indexOf(QLatin1Char('\n'), start);
    if (cut < 0)
        return std::nullopt;
    const QString id = value.mid(start, cut - start);
    const QString title = value.mid(cut + 1);
    if (id.isEmpty() || title.isEmpty())
        return std::nullopt;
    return About{id, title};
}

// Qt counts the closing paragraph separator as a character, so an empty document has a count of 1
// and a length of 0.
int MessageField::storageLength() const {
    return std::max(0, document()->characterCount() - 1);
}

// With a selection this is its end, whichever way it was drawn: 2 to 5 gives 5.
int MessageField::cursorPosition() const {
    return std::clamp(textCursor().selectionEnd(), 0, storageLength());
}

// Out of range it yields a null character, which equals no space, so callers may look one past the
// end.
QChar MessageField::storageChar(int position) const {
    if (position < 0 || position >= storageLength())
        return {};
    return document()->characterAt(position);
}

bool MessageField::isSpaceAt(int position) const {
    if (position < 0 || position >= storageLength())
        return false;
    return storageChar(position).isSpace();
}

// Appends the text a person would read up to a stored position, with the chip's title in place of
// its character. For "Ask ", a chip titled "Plan" and " now", end 9 gives "Ask Plan now" and end 5
// gives "Ask Plan". It appends to what is passed in and leaves about untouched when there is no
// chip, so callers start with empty values.
void MessageField::derive(int end, QString* text, std::optional<About>* about) const {
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // A block that starts exactly at the end still counts, since the line break before it has
        // been passed.
        if (block.position() > end)
            break;
        if (block != doc->begin())
            text->append(QLatin1Char('\n'));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int start = fragment.position();
            if (start >= end)
                break;
            QString piece = fragment.text().left(end - start);
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == chipObjectType &&
                piece == QString(QChar::ObjectReplacementCharacter)) {
                if (const auto chip = parseChipValue(format.stringProperty(chipValueProperty))) {
                    text->append(chip->title);
                    *about = chip;
                    continue;
                }
            }
            // Object characters that aren't a readable chip have no text to show and are dropped;
            // soft line breaks become ordinary ones.
            piece.remove(QChar::ObjectReplacementCharacter);
            piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text->append(piece);
        }
    }
}

// Both texts come from the same walk, so the part before the cursor is a prefix of the whole even
// when a chip lies in it.
FieldState MessageField::state() const {
    FieldState state;
    derive(storageLength(), &state.text, &state.about);
    std::optional<About> ignored;
    derive(cursorPosition(), &state.before, &ignored);
    return state;
}

QList<int> MessageField::chipPositions() const {
    QList<int> positions;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().objectType() != chipObjectType)
                continue;
            const QString text = fragment.text();
            // Neighbouring characters with equal formats share one fragment, so each character is
            // looked at. The positions come out in ascending order.
            for (int i = 0; i < text.size(); ++i)
                if (text.at(i) == QChar::ObjectReplacementCharacter)
                    positions.append(fragment.position() + i);
        }
    return positions;
}

std::optional<MessageField::Chip> MessageField::firstChip() const {
    for (const int position : chipPositions()) {
        QTextCursor cursor(document());
        // A cursor's format is that of the character before it, so it is placed just past the
        // chip.
        cursor.setPosition(position + 1);
        const auto about = parseChipValue(cursor.charFormat().stringProperty(chipValueProperty));
        if (about)
            return Chip{position, *about};
    }
    return std::nullopt;
}

// Takes one following space along when the chip stands at the start or after whitespace, so no
// double space remains. With "Ask ", a chip at 4 and " now", the range is 4 to 6 and "Ask now" is
// left. After other characters the space stays, so the words don't run together.
std::pair<int, int> MessageField::removalRange(int start, int end) const {
    const bool separated = start == 0 || isSpaceAt(start - 1);
    if (separated && storageChar(end) == QLatin1Char(' '))
        return {start, end + 1};
    return {start, end};
}

// Swaps a range for whatever insert writes, as a single undo step. Bounds are clamped and a
// read-only field is left as it is. A negative cursorAt puts the cursor after the inserted text;
// other values are positions in the finished text.
void MessageField::replace(int start, int end, const std::function<void(QTextCursor&)>& insert,
                           int cursorAt) {
    if (isReadOnly())
        return;
    const int length = storageLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    // The signals of the edit still fit the height, but publish() holds back until the text and
    // cursor are both final. The flag is cleared before the closing publish(), which would
    // otherwise return at once.
    m_editing = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (insert)
        insert(cursor);
    cursor.endEditBlock();
    placeCursor(cursorAt < 0 ? cursor.position() : cursorAt);
    m_editing = false;
    publish();
}

void MessageField::placeCursor(int position) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, storageLength()));
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Next to a chip Qt would type with the chip's format, so the plain one is set again. With a
// selection this must not run: Qt would apply the format to the selected text and strip a chip in
// it of its value.
void MessageField::resetTypingFormat() {
    if (textCursor().hasSelection())
        return;
    const QTextCharFormat base = baseFormat();
    if (currentCharFormat() != base)
        setCurrentCharFormat(base);
}

void MessageField::publish() {
    if (m_editing)
        return;
    resetTypingFormat();
    if (m_onChange)
        m_onChange(state());
}

// In a window not yet visible the focus is tried once more on the next turn of the event loop, and
// given up if the window is still hidden.
void MessageField::focusField() {
    if (window() && window()->isVisible()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (window() && window()->isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

// Replaces everything, a chip included. The dictation mark is a position in the old text and goes
// with it.
void MessageField::setFieldText(const QString& text, bool focus) {
    m_dictationMark.reset();
    const QTextCharFormat base = baseFormat();
    replace(
        0, storageLength(), [&](QTextCursor& c) { c.insertText(text, base); }, -1);
    if (focus)
        focusField();
}

// Where a token typed before the cursor may begin: never before the end of a chip, so that replacing a
// query that runs over a chip's title leaves the text in front of the chip alone.
static int tokenFloor(const QList<int>& chips, int end) {
    int floor = 0;
    for (const int position : chips)
        if (position < end)
            floor = std::max(floor, position + 1);
    return floor;
}

// With the cursor at 9, a chip at 4 and a count of 20, the start is max(-11, 0, 5) = 5, so the
// chip survives a count that is too large.
void MessageField::replaceToken(int count, const QString& text) {
    const int end = cursorPosition();
    const int start = std::max({end - count, 0, tokenFloor(chipPositions(), end)});
    const QTextCharFormat base = baseFormat();
    replace(
        start, end, [&](QTextCursor& c) { c.insertText(text, base); }, -1);
}

// Puts a chip in place of the last back characters before the cursor, or at the end, after
// removing any chip there is. Take "A ", a chip at 2, " @pl", the cursor at 7 and back 3: removing
// 2 to 4 moves the position to 5, then 2 to 5 becomes the new chip and a space, with the cursor at
// 4.
void MessageField::insertAbout(const QString& id, const QString& title, int back, bool atEnd) {
    int position = atEnd ? storageLength() : cursorPosition();
    int floor = 0;
    const QList<int> chips = chipPositions();
    // Chips are removed from the last to the first, so the positions collected before the loop
    // still hold for those to come.
    for (auto it = chips.crbegin(); it != chips.crend(); ++it) {
        const auto [start, end] = removalRange(*it, *it + 1);
        replace(start, end, {}, cursorPosition());
        if (start < position) {
            // The position moves back by the part of the removed range that lay before it, and the
            // floor keeps the token from reaching into the text ahead of the old chip.
            position -= std::min(position - start, end - start);
            floor = std::max(floor, start);
        }
    }
    floor = std::max(floor, tokenFloor(chipPositions(), position));
    const int start = atEnd ? position : std::max({position - back, 0, floor});
    // A space already there is used instead of adding a second one; either way start + 2 puts the
    // cursor behind the chip and its space.
    const bool spaced = isSpaceAt(position);
    const QTextCharFormat chip = chipFormat(id, title);
    const QTextCharFormat base = baseFormat();
    replace(
        start, position,
        [&](QTextCursor& c) {
            c.insertText(QString(QChar::ObjectReplacementCharacter), chip);
            if (!spaced)
                c.insertText(QStringLiteral(" "), base);
        },
        start + 2);
    focusField();
}

void MessageField::removeChip() {
    const auto chip = firstChip();
    if (!chip)
        return;
    const auto [start, end] = removalRange(chip->position, chip->position + 1);
    // The remove zone vanishes with the chip, so the hover state must not carry over to a later
    // one.
    m_hovering = false;
    replace(start, end, {}, start);
    focusField();
}

AskDraft MessageField::draft() const {
    AskDraft draft;
    // The raw text keeps the object character, so restore() knows where the chip stood and the
    // saved cursor positions still fit.
    draft.text = document()->toRawText();
    if (const auto chip = firstChip())
        draft.about = chip->about;
    draft.anchor = textCursor().anchor();
    draft.cursor = textCursor().position();
    return draft;
}

void MessageField::restore(const AskDraft& draft) {
    m_dictationMark.reset();
    const QTextCharFormat base = baseFormat();
    replace(
        0, storageLength(),
        [&](QTextCursor& c) {
            // The chip stands at its place; any other object character is nothing the field can show.
            bool chipped = false;
            // The text is split at the object characters: "Ask ", a chip and " now" give two
            // pieces, and the chip goes between them. Without a subject in the draft the pieces
            // are simply joined.
            const QStringList pieces = draft.text.split(QChar::ObjectReplacementCharacter);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0 && draft.about && !chipped) {
                    c.insertText(QString(QChar::ObjectReplacementCharacter),
                                 chipFormat(draft.about->id, draft.about->title));
                    chipped = true;
                }
                c.insertText(pieces.at(i), base);
            }
        },
        0);
    // Undo must not lead from the restored draft back to the text that stood here before it.
    document()->clearUndoRedoStacks();
    QTextCursor cursor = textCursor();
    // The anchor is set before the cursor, so a selection keeps its direction. Both are clamped,
    // as dropped object characters can make the text shorter than the one saved.
    cursor.setPosition(std::clamp(draft.anchor, 0, storageLength()));
    cursor.setPosition(std::clamp(draft.cursor, 0, storageLength()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void MessageField::beginDictation() {
    QString text;
    std::optional<About> about;
    derive(storageLength(), &text, &about);
    // The spoken words need a space in front unless the field is empty or already ends in
    // whitespace. The readable text is used, so a chip at the end counts by its title.
    m_dictationLead = !text.isEmpty() && !text.back().isSpace() ? QStringLiteral(" ") : QString();
    m_dictationMark = storageLength();
}

// Each call replaces everything from the mark to the end, so interim results overwrite one
// another. After "Hello" the mark is 5: "how" gives "Hello how", then "how are" gives "Hello how
// are". Empty words take the dictated part away again. Without a mark the current end becomes the
// mark.
void MessageField::showDictation(const QString& words) {
    const int length = storageLength();
    const int mark = std::min(m_dictationMark.value_or(length), length);
    m_dictationMark = mark;
    const QString shown = words.isEmpty() ? QString() : m_dictationLead + words;
    const QTextCharFormat base = baseFormat();
    replace(
        mark, length, [&](QTextCursor& c) { c.insertText(shown, base); }, -1);
}

// Measures a clone, so trying out a width doesn't disturb the field's own layout. The result lies
// between one line and ten.
int MessageField::fitHeight(int width) const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    // The copy draws its chip at the same size as the field does.
    copy->documentLayout()->registerHandler(chipObjectType, m_handler);
    copy->setDocumentMargin(0);
    copy->setDefaultFont(systemFont(fontSize));
    copy->setTextWidth(std::max(width, 1));
    const QString plain = copy->toPlainText();
    if (copy->isEmpty() || plain.endsWith(QLatin1Char('\n')) || plain.endsWith(QChar::ParagraphSeparator) ||
        plain.endsWith(QChar::LineSeparator)) {
        // An empty last line gets a space in the copy, so that it holds something to measure and
        // the field makes room for the cursor there.
        QTextCursor cursor(copy.get());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" "), baseFormat());
    }
    const double height = std::ceil(copy->size().height());
    const double line = QFontMetricsF(systemFont(fontSize)).lineSpacing();
    return int(std::clamp(height, std::ceil(line), std::ceil(line * 10)));
}

void MessageField::setFittedHeight(int width) {
    const int height = fitHeight(std::max(width, 1));
    // Up to ten lines the field grows and never scrolls; beyond, it scrolls.
    const double line = QFontMetricsF(systemFont(fontSize)).lineSpacing();
    setVerticalScrollBarPolicy(height < int(std::ceil(line * 10)) ? Qt::ScrollBarAlwaysOff
                                                                  : Qt::ScrollBarAsNeeded);
    // A new height brings a resize, which comes back here through resizeEvent(); leaving an equal
    // height alone ends that.
    if (height != this->height())
        setFixedHeight(height);
}

QSize MessageField::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : unboundedWidth;
    return {unboundedWidth, fitHeight(width)};
}

QSize MessageField::minimumSizeHint() const {
    return {0, fitHeight(std::max(width(), 1))};
}

int MessageField::heightForWidth(int width) const {
    return fitHeight(width);
}

double MessageField::chipWidthBudget() const {
    // A viewport 200 wide allows 192, one of 100 still allows 120, and one of 600 is held to 320.
    return std::min(std::max(double(viewport()->width()) - 8, 120.0), 320.0);
}

double MessageField::chipHeight() const {
    const QFontMetricsF metrics(systemFont(fontSize));
    return std::floor(metrics.ascent() + metrics.descent());
}

bool MessageField::isDark() const {
    return Appearance::isDark(this);
}

// Gives the chip's frame in viewport coordinates, to match mouse positions. The line's place is
// relative to its block, the block's to the document, and the scroll offsets are taken off at the
// end.
std::optional<MessageField::ChipRects> MessageField::chipRects() const {
    const auto chip = firstChip();
    if (!chip)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(chip->position);
    const QTextLayout* layout = block.layout();
    if (!layout)
        return std::nullopt;
    const int offset = chip->position - block.position();
    const QTextLine line = layout->lineForTextPosition(offset);
    if (!line.isValid())
        return std::nullopt;
    const double left = line.cursorToX(offset);
    const double right = line.cursorToX(offset + 1);
    const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
    QRectF rect(blockRect.x() + left, blockRect.y() + line.y(), right - left, line.height());
    rect.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // Put as a negation, the test also turns away a width that isn't a number.
    if (!(rect.width() > 0))
        return std::nullopt;
    return ChipRects{rect, QRectF(rect.right() - removeZone, rect.top(), removeZone, rect.height())};
}

void MessageField::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    viewport()->update();
}

void MessageField::redrawChip() {
    const auto chip = firstChip();
    if (!chip)
        return;
    // Marking the character dirty makes the layout ask for the chip's size again; a repaint alone
    // would keep the old width.
    document()->markContentsDirty(chip->position, 1);
    viewport()->update();
}

void MessageField::keyPressEvent(QKeyEvent* event) {
    // True means the owner took the key; without an owner every key counts as declined.
    const auto ask = [this](FieldKey key) { return m_onKey ? m_onKey(key) : false; };
    const auto lineBreak = [this] {
        QTextCursor cursor = textCursor();
        cursor.insertText(QStringLiteral("\n"), baseFormat());
        setTextCursor(cursor);
        ensureCursorVisible();
    };
    // The keypad flag is dropped so that keypad Enter and arrows act like the main ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // During input method composition Return belongs to the text being composed, so it goes to
        // the base class and sends nothing.
        if (m_composing)
            break;
        if (mods & (Qt::ShiftModifier | Qt::AltModifier)) {
            lineBreak();
            event->accept();
            return;
        }
        // An Enter the owner declines becomes a line break, as with Shift or Alt.
        if (!ask(FieldKey::enter))
            lineBreak();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods == Qt::NoModifier && ask(event->key() == Qt::Key_Up ? FieldKey::up : FieldKey::down)) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier && ask(FieldKey::tab)) {
            event->accept();
            return;
        }
        // Declined, Tab moves the focus on as in every field of the desktop; it never types a tab.
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            // The QWidget version is called by name because QTextEdit's own refuses to move the
            // focus while the field is editable and Tab isn't set to change it.
            QWidget::focusNextPrevChild(!(mods & Qt::ShiftModifier));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backtab:
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            QWidget::focusNextPrevChild(false);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape is always taken: the owner's, else the parent's to act on.
        if (ask(FieldKey::escape))
            event->accept();
        else
            event->ignore();
        return;
    default:
        break;
    }
    QTextEdit::keyPressEvent(event);
}

void MessageField::inputMethodEvent(QInputMethodEvent* event) {
    // An empty preedit string means the composition was committed or cancelled, and Return then
    // acts normally again.
    m_composing = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
}

void MessageField::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    if (m_onFocus)
        m_onFocus(true);
}

void MessageField::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    if (m_onFocus)
        m_onFocus(false);
}

bool MessageField::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

// Only the plain text is taken, in the field's own format, and it replaces the selection.
void MessageField::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text(), baseFormat());
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Copies what the reader sees, with a chip as its title. Reading up to both ends of the selection
// and cutting off the first part does it: "Ask " from "Ask Plan " leaves "Plan ".
QMimeData* MessageField::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    QString before;
    QString upTo;
    std::optional<About> ignored;
    derive(cursor.selectionStart(), &before, &ignored);
    derive(cursor.selectionEnd(), &upTo, &ignored);
    auto* data = new QMimeData;
    data->setText(upTo.mid(before.size()));
    return data;
}

// A press on the chip takes the focus but doesn't reach the text edit, so the cursor stays put;
// within the remove zone it also removes the chip.
void MessageField::mousePressEvent(QMouseEvent* event) {
    const auto rects = chipRects();
    const QPointF point = event->position();
    if (rects && rects->chip.contains(point)) {
        setFocus(Qt::MouseFocusReason);
        if (rects->remove.contains(point))
            removeChip();
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

// Only the remove zone counts as hovering; over the rest of the chip the pointer acts as over
// text.
void MessageField::mouseMoveEvent(QMouseEvent* event) {
    const auto rects = chipRects();
    const bool inside = rects && rects->remove.contains(event->position());
    setHovering(inside);
    if (inside) {
        viewport()->setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    viewport()->setCursor(Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

bool MessageField::viewportEvent(QEvent* event) {
    // Once the pointer has left no more moves arrive, so the hover state is cleared here.
    if (event->type() == QEvent::Leave)
        setHovering(false);
    return QTextEdit::viewportEvent(event);
}

// The menu deletes itself when it closes, so whoever asks for it must show it or delete it.
QMenu* MessageField::makeContextMenu(const QPoint& at) {
    QMenu* menu = createStandardContextMenu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Removing the chip by name, as assistive technologies would offer it.
    if (const auto chip = firstChip()) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Remove ") + chip->about.title, this, &MessageField::removeChip);
    }
    return menu;
}

void MessageField::contextMenuEvent(QContextMenuEvent* event) {
    makeContextMenu(event->pos())->popup(event->globalPos());
}

void MessageField::resizeEvent(QResizeEvent* event) {
    const double budget = chipWidthBudget();
    QTextEdit::resizeEvent(event);
    if (budget != chipWidthBudget())
        redrawChip();
    // The width decides where lines wrap, so the height is fitted again.
    setFittedHeight(viewport()->width());
}

} // namespace nolvar

#include "MessageField.moc"

#include "moc_MessageField.cpp"

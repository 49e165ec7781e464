/*
 * Draws an underlined field that grows with its text, and a floating list of suggestions below it.
 * A change of the text, of the focus or of the suggestions leads to refresh(), which asks
 * shownSuggestions() what to offer and then hides the list or fills it with new rows. Clicking a
 * row calls choose(), and the new text runs through the same path again. The list is a child of
 * the window rather than of the field, so the field's edges do not clip it.
 */
#include "ask/composer/Blank.h"

#include "ask/composer/RowHover.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/TokenLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The floating list under a Blank: a surface with rows, never focused.
class SuggestionList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        // The inset leaves room for the shadow within the widget: a list of 184 by 50 gets a box
        // of 172 by 38, placed at (6, 2).
        const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -10);
        paintShadow(p, box, Radius::control, ShadowToken::md, dark);
        p.fillPath(roundedPath(box, Radius::control), Palette::surface.resolve(dark));
        p.setPen(QPen(Palette::line.resolve(dark), 1));
        p.drawPath(innerBorderPath(box, Radius::control));
    }
};

} // namespace

Blank::Blank(const QString& placeholder, const QString& label, QWidget* parent)
    : QWidget(parent), m_placeholder(placeholder) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Spacing::xxs, 0, Spacing::xxs, Spacing::hairline);
    m_edit = new QLineEdit;
    styleEditor(m_edit, 15);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(label);
    m_edit->setFrame(false);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size hint follows the text, so the layout around the field has to measure it again. The
    // signal goes out last, when the list already fits the new text.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        updateGeometry();
        if (parentWidget() && parentWidget()->layout())
            parentWidget()->layout()->invalidate();
        refresh();
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &Blank::submitted);
}

// The list belongs to the window and would stay behind without this. The pointer is null if the
// window has already destroyed it.
Blank::~Blank() {
    if (m_list)
        m_list->deleteLater();
}

QString Blank::text() const {
    return m_edit->text();
}

void Blank::setText(const QString& text) {
    // Setting the same text again would still move the caret to the end and clear the undo
    // history.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void Blank::setSuggestions(const QStringList& suggestions) {
    m_suggestions = suggestions;
    refresh();
}

QStringList Blank::matches(const QString& text, const QStringList& suggestions) {
    const QString q = text.trimmed().toLower();
    QStringList out;
    for (const QString& s : suggestions) {
        const QString lower = s.toLower();
        // For "an", the list "Anna", "an", "Bob" gives only "Anna": "an" is already typed in full
        // and "Bob" begins otherwise. Blank text lets each suggestion through, up to the limit.
        if (q.isEmpty() || (lower.startsWith(q) && lower != q))
            out << s;
        if (out.size() == maxSuggestions)
            break;
    }
    return out;
}

QStringList Blank::shownSuggestions() const {
    // The empty result is also what makes refresh() hide the list when the focus leaves.
    if (!m_edit->hasFocus())
        return {};
    return matches(m_edit->text(), m_suggestions);
}

void Blank::choose(const QString& suggestion) {
    // The chosen text no longer matches itself, so the list closes unless a longer suggestion
    // begins with it: after "Ann", "Anna" is still offered.
    m_edit->setText(suggestion);
}

QSize Blank::sizeHint() const {
    // As the field measures what it draws: whole-pixel advances, its own margin of 2 on each side, room for
    // a glyph that starts left of its origin and for the caret after the last one; then this row's margins.
    const QFontMetrics metrics(m_edit->font());
    const QString shown = m_edit->text().isEmpty() ? m_placeholder : m_edit->text();
    // An advance of 40 and a left bearing of -1 give 40 + 1 + 4 + 1 = 46, and 50 with the row's
    // margins. Those margins are set in the constructor, so both places must change together.
    const int field = metrics.horizontalAdvance(shown) + std::max(0, -metrics.minLeftBearing()) + 2 * 2 + 1;
    return {field + 2 + 2, metrics.height() + 3};
}

void Blank::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Token& line = m_edit->hasFocus() ? Palette::accent : Palette::lineStrong;
    p.fillRect(QRectF(0, height() - 1, width(), 1), line.on(this));
}

bool Blank::eventFilter(QObject* watched, QEvent* event) {
    // The focus decides both the colour of the underline and whether suggestions show. The event
    // is only observed here and still reaches the editor.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void Blank::refresh() {
    const QStringList shown = shownSuggestions();
    if (shown.isEmpty()) {
        if (m_list)
            m_list->hide();
        return;
    }
    QWidget* host = window();
    // Made when first needed, then kept and refilled. If the window destroys the list, the pointer
    // turns null and the list is made anew along with its column.
    if (!m_list) {
        m_list = new SuggestionList(host);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_listColumn = new QVBoxLayout(m_list);
        m_listColumn->setContentsMargins(Spacing::smPlus, Spacing::xsPlus, Spacing::smPlus, Spacing::mdPlus);
        m_listColumn->setSpacing(0);
    }
    // A chosen row asks for this from inside its own signal: the old rows go once it returns.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // The row lives on until the event loop deletes it, so it is hidden now to keep it
            // from showing among the new ones.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (const QString& s : shown) {
        auto* row = new RowHoverButton(RowHover{10});
        row->setFixedHeight(32);
        row->setMinimumWidth(172);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::smPlus, 0, Spacing::smPlus, 0);
        line->addWidget(new TokenLabel(s, systemFont(13), Palette::text));
        row->setAccessibleName(s);
        // The text is captured by value, because the strings in shown are gone by the time of a
        // click.
        connect(row, &QAbstractButton::clicked, this, [this, s] { choose(s); });
        m_listColumn->addWidget(row);
    }
    m_list->adjustSize();
    // The list hangs from the field's bottom edge, 10 to the left. For a field at (100, 50) that
    // is 21 high, it lands at (90, 71) and its visible box starts at (96, 73).
    m_list->move(mapTo(host, QPoint(-10, height())));
    // Puts the list above the window's other child widgets, which could otherwise cover it.
    m_list->raise();
    m_list->show();
}

} // namespace nolvar

#include "moc_Blank.cpp"

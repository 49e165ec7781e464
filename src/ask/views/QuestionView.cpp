#include "ask/views/QuestionView.h"
#include "design/OwnedMenu.h"

#include "design/Appearance.h"
#include "design/ChipImage.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/HoverFade.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/RoundedFill.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

// The bubble's share of the thread's width.
constexpr double bubbleShare = 0.78;
constexpr int bubbleSide = Spacing::lg; // its padding left and right
constexpr double chipWidth = 280;
constexpr double chipHeight = 28;

// The bubble: rounded by 20 but at the bottom right, where a 6 corner points at the asker's side.
class QuestionBubble : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const double big = std::min({20.0, r.width() / 2, r.height() / 2});
        const double small = std::min(6.0, big);
        QPainterPath path;
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        path.arcTo(QRectF(r.right() - 2 * big, r.top(), 2 * big, 2 * big), 90, -90);
        path.lineTo(r.right(), r.bottom() - small);
        path.arcTo(QRectF(r.right() - 2 * small, r.bottom() - 2 * small, 2 * small, 2 * small), 0, -90);
        path.lineTo(r.left() + big, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * big, 2 * big, 2 * big), 270, -90);
        path.lineTo(r.left(), r.top() + big);
        path.arcTo(QRectF(r.left(), r.top(), 2 * big, 2 * big), 180, -90);
        path.closeSubpath();
        painter.fillPath(path, Palette::fill.on(this));
    }
};

// The edited question: one line high at first, growing with its text up to eight lines, then scrolling.
// Escape cancels the edit.
class QuestionEditor : public QTextEdit {
public:
    QuestionEditor(std::function<void()> onEscape, QWidget* parent)
        : QTextEdit(parent), m_onEscape(std::move(onEscape)) {
        setAcceptRichText(false);
        setFrameStyle(QFrame::NoFrame);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAccessibleName(QStringLiteral("Question"));
        // Tab goes on to the edit's buttons; a question has no use for a Tab character.
        setTabChangesFocus(true);
        setFont(systemFont(15));
        document()->setDefaultFont(systemFont(15));
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        connect(this, &QTextEdit::textChanged, this, [this] { fit(); });
        fit();
    }

    // The height of `lines` lines of the editor's text.
    static int linesHeight(int lines) {
        QTextDocument probe;
        probe.setDefaultFont(systemFont(15));
        probe.setDocumentMargin(0);
        probe.setPlainText(QString(lines - 1, QLatin1Char('\n')));
        return int(std::ceil(probe.size().height()));
    }

    void fit() {
        static const int one = linesHeight(1);
        static const int eight = linesHeight(8);
        const int content = int(std::ceil(document()->size().height()));
        const int height = std::clamp(content, one, eight);
        setVerticalScrollBarPolicy(content > eight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        if (height != this->height())
            setFixedHeight(height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        fit();
    }
    bool event(QEvent* event) override {
        // Escape is the editor's before any shortcut of the window (a panel that closes on it).
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QTextEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            m_onEscape();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_onEscape;
};

// The question's text, which keeps the height it measured at each width until its text or font changes:
// the thread measures every row each time a streamed answer below it grows, and a wrapping label lays
// its text out afresh each time it is asked. A word longer than the line breaks anywhere, as the answers
// do, where the label alone would break only between words and cut the word at the bubble's edge.
class QuestionText : public QLabel {
public:
    using QLabel::QLabel;

    void setQuestion(const QString& text) {
        m_heights.clear();
        setText(text);
    }
    // The width it asks for (its longest line); it still narrows to what a narrow window leaves.
    void setPreferredWidth(int width) {
        m_preferred = width;
        updateGeometry();
    }
    QSize sizeHint() const override {
        if (m_preferred <= 0)
            return QLabel::sizeHint();
        return {m_preferred, heightForWidth(m_preferred)};
    }
    int heightForWidth(int width) const override {
        for (const auto& [known, height] : m_heights)
            if (known == width)
                return height;
        if (m_heights.size() == 4)
            m_heights.removeFirst();
        m_heights.append({width, wrappedHeight(width)});
        return m_heights.last().second;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        wrappedHeight(contentsRect().width());
        QLabel::paintEvent(event);
    }

private:
    // The height at `width`. The label tells its document to break only between words each time it lays
    // out a new text or font, which it does when first asked: asked once, its document is then told to
    // break a word that does not fit anywhere.
    int wrappedHeight(int width) const {
        const int height = QLabel::heightForWidth(width);
        auto* document = findChild<QTextDocument*>();
        if (!document)
            return height;
        QTextOption option = document->defaultTextOption();
        if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
            return height;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
        return QLabel::heightForWidth(width);
    }

    mutable QList<QPair<int, int>> m_heights;
    int m_preferred = 0;
};

// The bubble's row: the bubble at the trailing edge, as wide as it asks up to its share of the row, and
// measured at that width: measured at the whole row's width, a wrapped question would be given the height
// of fewer lines than it shows.
class ShareRow : public QLayout {
public:
    ShareRow() { setContentsMargins(0, 0, 0, 0); }
    ~ShareRow() override { delete m_item; }

    void addItem(QLayoutItem* item) override {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override {
        if (index != 0 || !m_item)
            return nullptr;
        QLayoutItem* item = m_item;
        m_item = nullptr;
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override {
        if (!m_item || m_item->isEmpty())
            return {0, 0};
        return m_item->sizeHint();
    }
    QSize minimumSize() const override {
        if (!m_item || m_item->isEmpty())
            return {0, 0};
        return {0, m_item->hasHeightForWidth() ? 0 : m_item->minimumSize().height()};
    }
    bool hasHeightForWidth() const override {
        return m_item && !m_item->isEmpty() && m_item->hasHeightForWidth();
    }
    int heightForWidth(int width) const override { return m_item->heightForWidth(widthIn(width)); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (!m_item || m_item->isEmpty())
            return;
        const int width = widthIn(rect.width());
        const int height =
            m_item->hasHeightForWidth() ? m_item->heightForWidth(width) : m_item->sizeHint().height();
        m_item->setGeometry(
            QRect(rect.right() + 1 - width, rect.top(), width, std::min(height, rect.height())));
    }

private:
    int widthIn(int row) const {
        const int share = std::max(2 * bubbleSide + 1, int(std::floor(row * bubbleShare)));
        return std::min(m_item->sizeHint().width(), share);
    }

    QLayoutItem* m_item = nullptr;
};

} // namespace

QuestionView::QuestionView(AppModel& app, const Message& message, bool busy, OnEdit onEdit, QWidget* parent)
    : QWidget(parent), m_app(app), m_message(message), m_busy(busy), m_onEdit(std::move(onEdit)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, Spacing::md);
    column->setSpacing(Spacing::xs);

    m_bubble = new QuestionBubble(this);
    auto* inner = new QVBoxLayout(m_bubble);
    inner->setContentsMargins(bubbleSide, Spacing::smPlus, bubbleSide, Spacing::smPlus);
    inner->setSpacing(Spacing::xs);
    if (message.about && !message.about->title.isEmpty() && !message.text.contains(message.about->title)) {
        m_subject = new QWidget(m_bubble);
        m_subject->setObjectName(QStringLiteral("subjectLine"));
        auto* line = new QHBoxLayout(m_subject);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::xsPlus);
        line->addWidget(new Icon(Lucide::named(u"file-text"), 14, 1.75, Palette::brandText, m_subject), 0,
                        Qt::AlignVCenter);
        auto* title = new TokenLabel(message.about->title, systemFont(13), Palette::brandText, m_subject);
        title->setMinimumWidth(0);
        line->addWidget(title, 1, Qt::AlignVCenter);
        inner->addWidget(m_subject);
    }
    auto* text = new QuestionText(m_bubble);
    text->setObjectName(QStringLiteral("questionText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(systemFont(15));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A wrapping label asks for little width; it asks for its longest line, up to the bubble's share of
    // the thread, and wraps in less where the window is narrow.
    const QString subject = message.about ? message.about->title : QString();
    const QFontMetrics metrics(text->font());
    int longest = 0; // the widest line of the question
    for (const QString& line : message.text.split(QLatin1Char('\n'))) {
        int width = metrics.horizontalAdvance(line);
        // The line that holds the subject shows the chip in place of its title.
        if (!subject.isEmpty() && line.contains(subject)) {
            const QImage chip =
                chipImage(subject, false, false, systemFont(15), chipWidth, chipHeight, false);
            width +=
                int(std::ceil(chip.deviceIndependentSize().width())) - metrics.horizontalAdvance(subject);
        }
        longest = std::max(longest, width);
    }
    text->setPreferredWidth(longest + 4);
    inner->addWidget(text);
    auto* bubbleRow = new ShareRow;
    bubbleRow->addWidget(m_bubble);
    column->addLayout(bubbleRow);

    m_editorBox = new RoundedFill(Radius::sheet, Palette::fill, this);
    auto* editColumn = new QVBoxLayout(m_editorBox);
    editColumn->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    editColumn->setSpacing(Spacing::sm);
    m_editor = new QuestionEditor([this] { finishEditing(false); }, m_editorBox);
    editColumn->addWidget(m_editor);
    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(Spacing::sm);
    editRow->addStretch(1);
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::sm);
    m_send = new MButton(QStringLiteral("Send"), nullptr, ButtonVariant::primary, ControlSize::sm);
    editRow->addWidget(cancel);
    editRow->addWidget(m_send);
    editColumn->addLayout(editRow);
    m_editorBox->hide();
    column->addWidget(m_editorBox);
    connect(cancel, &QAbstractButton::clicked, this, [this] { finishEditing(false); });
    connect(m_send, &QAbstractButton::clicked, this, [this] { finishEditing(true); });
    // Left for another place at the user's word: the edit ends as its Cancel ends it.
    connect(&HeldInput::shared(), &HeldInput::giveUpAsked, this, [this](QWidget* field) {
        if (field == m_editor && m_editing)
            finishEditing(false);
    });
    connect(m_editor, &QTextEdit::textChanged, this, [this] { refresh(); });

    m_actions = new QWidget(this);
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xxs);
    auto* copyButton = new IconButton(Lucide::named(u"copy"), QStringLiteral("Copy"));
    m_edit = new IconButton(Lucide::named(u"pencil"), QStringLiteral("Edit"));
    row->addWidget(copyButton);
    row->addWidget(m_edit);
    column->addWidget(m_actions, 0, Qt::AlignRight);
    // Shown while the pointer is over the question, keeping its place otherwise.
    m_fade = new HoverFade(this, m_actions);
    connect(copyButton, &QAbstractButton::clicked, this, [this] { copy(); });
    connect(m_edit, &QAbstractButton::clicked, this, [this] { startEditing(); });
    // The question is a thing of its thread: a control of it that goes (the editor's Send, the question
    // built again as sent) hands the keys to its Edit, kept in its place while the answer runs.
    const QString thing = QStringLiteral("question:%1").arg(message.index);
    KeysLanding::markThing(this, thing);
    KeysLanding::landsFor(m_edit, thing);
    refresh();
}

QStringList QuestionView::knownScopes(const AppModel& app) {
    QStringList known;
    if (app.me())
        for (const auto& space : app.me()->workspaces)
            known << space.handle.toLower();
    known << QStringLiteral("me") << QStringLiteral("personal") << QStringLiteral("perso")
          << QStringLiteral("moi") << QStringLiteral("all") << QStringLiteral("everything")
          << QStringLiteral("tout");
    return known;
}

QString QuestionView::highlighted(const QString& text, const QStringList& known, const QColor& brand) {
    static const QRegularExpression pattern(QStringLiteral(R"((^|\s)\/([a-z0-9-]+)(?=$|\s|[,.:;!?]))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto escape = [](const QString& piece) { return piece.toHtmlEscaped().replace('\n', "<br>"); };
    QString out;
    qsizetype at = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString name = match.captured(2);
        if (!known.contains(name.toLower()))
            continue;
        out += escape(text.mid(at, match.capturedStart(2) - 1 - at));
        out += QStringLiteral("<span style=\"font-weight:600;color:%1\">/%2</span>")
                   .arg(brand.name(), name.toLower().toHtmlEscaped());
        at = match.capturedEnd(2);
    }
    out += escape(text.mid(at));
    return out;
}

QString QuestionView::shownText(const QString& text, const QStringList& known, const QColor& brand,
                                const QString& subject, const QString& chip) {
    // Rich text only for the scope marks and the chip: the question itself reads as typed, its spaces kept.
    QString body;
    const qsizetype at = subject.isEmpty() || chip.isEmpty() ? -1 : text.indexOf(subject);
    if (at < 0)
        body = highlighted(text, known, brand);
    else
        body = highlighted(text.left(at), known, brand) + chip +
               highlighted(text.mid(at + subject.size()), known, brand);
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + body + QStringLiteral("</span>");
}

QString QuestionView::chipHtml(const QString& title, bool dark) {
    const QImage image = chipImage(title, dark, false, systemFont(15), chipWidth, chipHeight, false);
    if (image.isNull())
        return {};
    // The picture is kept for the run, and so is its encoding: a thread redraws without either.
    static QHash<qint64, QString> encoded;
    QString& source = encoded[image.cacheKey()];
    if (source.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }
    const QSizeF size = image.deviceIndependentSize();
    // Centred on the line the text runs on.
    return QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" align=\"middle\">")
        .arg(source)
        .arg(std::lround(size.width()))
        .arg(std::lround(size.height()));
}

void QuestionView::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

void QuestionView::startEditing() {
    m_editor->setPlainText(m_message.text);
    // The caret after the question, where typing goes on.
    m_editor->moveCursor(QTextCursor::End);
    m_editing = true;
    refresh();
    m_editor->setFocus();
    // The edit holds the user's words until it is sent or given up: a change of place waits for it.
    HeldInput::shared().setHeld(m_editor, true);
}

void QuestionView::finishEditing(bool send) {
    const QString draft = m_editor->toPlainText().trimmed();
    if (send && (draft.isEmpty() || m_busy))
        return;
    // Sending asks first when it drops later questions: the editor stays until it has gone.
    if (send && m_onEdit && !m_onEdit(this, draft))
        return;
    const bool hadKeys = m_editorBox->isAncestorOf(QApplication::focusWidget());
    m_editing = false;
    refresh();
    HeldInput::shared().setHeld(m_editor, false);
    // A cancelled edit gives the keys back to the Edit that opened it.
    if (!send && hadKeys && m_edit->isEnabled())
        m_edit->setFocus(Qt::TabFocusReason);
}

void QuestionView::endEditing() {
    if (!m_editing)
        return;
    m_editing = false;
    refresh();
    HeldInput::shared().setHeld(m_editor, false);
}

void QuestionView::copy() {
    QGuiApplication::clipboard()->setText(m_message.text);
    m_app.toasts().present(QStringLiteral("Copied"));
}

void QuestionView::refresh() {
    const bool dark = Appearance::isDark(this);
    auto* text = static_cast<QuestionText*>(m_bubble->findChild<QLabel*>(QStringLiteral("questionText")));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Palette::text.resolve(dark));
    text->setPalette(palette);
    const QString subject = m_message.about ? m_message.about->title : QString();
    const QString chip =
        !subject.isEmpty() && m_message.text.contains(subject) ? chipHtml(subject, dark) : QString();
    text->setQuestion(
        shownText(m_message.text, knownScopes(m_app), Palette::brandText.resolve(dark), subject, chip));
    m_bubble->setVisible(!m_editing);
    m_editorBox->setVisible(m_editing);
    m_actions->setVisible(!m_editing);
    m_edit->setEnabled(!m_busy);
    m_send->setEnabled(!m_busy && !m_editor->toPlainText().trimmed().isEmpty());
}

void QuestionView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
}

void QuestionView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
}

void QuestionView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void QuestionView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = OwnedMenu::make(this);
    menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    menu->addAction(QStringLiteral("Edit"), this, [this] { startEditing(); });
    OwnedMenu::exec(menu, event->globalPos());
}

} // namespace nolvar

#include "moc_QuestionView.cpp"

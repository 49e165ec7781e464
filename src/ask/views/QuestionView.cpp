#include "ask/views/QuestionView.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/HoverFade.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/RoundedFill.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The question's text, which keeps the height it measured at each width until its text or font changes:
// the thread measures every row each time a streamed answer below it grows, and a wrapping label lays
// its text out afresh each time it is asked.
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
        m_heights.append({width, QLabel::heightForWidth(width)});
        return m_heights.last().second;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QList<QPair<int, int>> m_heights;
    int m_preferred = 0;
};

} // namespace

QuestionView::QuestionView(AppModel& app, const Message& message, bool busy,
                           std::function<void(const QString&)> onEdit, QWidget* parent)
    : QWidget(parent), m_app(app), m_message(message), m_busy(busy), m_onEdit(std::move(onEdit)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(4);

    m_bubble = new RoundedFill(18, Palette::fill, this);
    auto* inner = new QVBoxLayout(m_bubble);
    inner->setContentsMargins(16, 10, 16, 10);
    inner->setSpacing(6);
    if (message.about && !message.text.contains(message.about->title)) {
        auto* about = new TokenLabel(message.about->title, systemFont(13), Palette::brandText, m_bubble);
        inner->addWidget(about);
    }
    auto* text = new QuestionText(m_bubble);
    text->setObjectName(QStringLiteral("questionText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(systemFont(15));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMaximumWidth(560);
    // A wrapping label asks for little width; it asks for its longest line, up to the bubble's limit, and
    // wraps in less where the window is narrow.
    int longest = 0;
    for (const QString& line : message.text.split(QLatin1Char('\n')))
        longest = std::max(longest, QFontMetrics(text->font()).horizontalAdvance(line));
    text->setPreferredWidth(std::min(560, longest + 4));
    inner->addWidget(text);
    column->addWidget(m_bubble, 0, Qt::AlignRight);

    m_editorBox = new QWidget(this);
    auto* editColumn = new QVBoxLayout(m_editorBox);
    editColumn->setContentsMargins(0, 0, 0, 0);
    m_editor = new QTextEdit(m_editorBox);
    m_editor->setAcceptRichText(false);
    m_editor->setFont(systemFont(15));
    m_editor->setFixedHeight(96);
    editColumn->addWidget(m_editor);
    auto* editRow = new QHBoxLayout;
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
    connect(m_editor, &QTextEdit::textChanged, this, [this] { refresh(); });

    m_actions = new QWidget(this);
    auto* row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* copyButton = new IconButton(Lucide::named(u"copy"), QStringLiteral("Copy"));
    m_edit = new IconButton(Lucide::named(u"pencil"), QStringLiteral("Edit"));
    row->addWidget(copyButton);
    row->addWidget(m_edit);
    column->addWidget(m_actions, 0, Qt::AlignRight);
    // Shown while the pointer is over the question, keeping its place otherwise.
    m_fade = new HoverFade(this, m_actions);
    connect(copyButton, &QAbstractButton::clicked, this, [this] { copy(); });
    connect(m_edit, &QAbstractButton::clicked, this, [this] { startEditing(); });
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

QString QuestionView::shownText(const QString& text, const QStringList& known, const QColor& brand) {
    // Rich text only for the scope marks: the question itself reads as typed, its spaces kept.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + highlighted(text, known, brand) +
           QStringLiteral("</span>");
}

void QuestionView::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

void QuestionView::startEditing() {
    m_editor->setPlainText(m_message.text);
    m_editing = true;
    refresh();
    m_editor->setFocus();
}

void QuestionView::finishEditing(bool send) {
    const QString draft = m_editor->toPlainText().trimmed();
    if (send && (draft.isEmpty() || m_busy))
        return;
    m_editing = false;
    refresh();
    if (send && m_onEdit)
        m_onEdit(draft);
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
    text->setQuestion(shownText(m_message.text, knownScopes(m_app), Palette::brandText.resolve(dark)));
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
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    menu.addAction(QStringLiteral("Edit"), this, [this] { startEditing(); });
    menu.exec(event->globalPos());
}

} // namespace nolvar

/*
 * Shows a value on one line that may be too narrow for it, and copies the full value whichever way
 * it is taken: the button, the copy shortcut, the context menu or a mouse selection. The inner
 * label gets the full value along with the shortened text in updateShown(), so its own copying
 * does not depend on what is on screen. Only copy(), which the button calls, also shows a toast.
 */
#include "settings/kit/CopyLine.h"
#include "design/OwnedMenu.h"
#include "design/PlainTip.h"

#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "session/Toasts.h"
#include "settings/kit/PlainToast.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace nolvar {

// The shown text: cut in the middle to the width it has, still selectable. A selection copies the whole
// value, never the shortened one.
class CopyLine::Text : public QLabel {
public:
    QString whole;

    explicit Text(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFont(systemFont(13));
        setMinimumWidth(40);
        // Ignored keeps the layout from using the label's size hint, which follows the shortened
        // text and would change with each cut. The label takes the room that the button leaves.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    // The colour follows the theme; setting an equal palette again changes nothing, so this does not loop.
    void paintEvent(QPaintEvent* event) override {
        const QColor colour = Palette::text.on(this);
        if (palette().color(QPalette::WindowText) != colour) {
            QPalette colours = palette();
            colours.setColor(QPalette::WindowText, colour);
            setPalette(colours);
        }
        QLabel::paintEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Caught before QLabel sees it, as QLabel would copy the selected characters of the
        // shortened text.
        if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
            QApplication::clipboard()->setText(whole, QClipboard::Clipboard);
            event->accept();
            return;
        }
        QLabel::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // QLabel has just put the selected characters into the primary selection, and this
        // replaces them with the whole value. Platforms without such a selection skip it.
        if (hasSelectedText() && QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->setText(whole, QClipboard::Selection);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = OwnedMenu::make(this);
        QAction* copy = menu->addAction(QStringLiteral("Copy"));
        if (OwnedMenu::exec(menu, event->globalPos()) == copy)
            QApplication::clipboard()->setText(whole, QClipboard::Clipboard);
    }
};

CopyLine::CopyLine(Toasts& toasts, const QString& text, const QString& label, QWidget* parent)
    : QWidget(parent), m_toasts(toasts), m_text(text), m_name(label), m_label(new Text(this)),
      m_button(new IconButton(Lucide::named(u"copy"), QStringLiteral("Copy ") + label, ControlSize::sm)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    layout->setSpacing(Spacing::sm);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &CopyLine::copy);
    m_label->setToolTip(plainTip(text));
    setAccessibleName(text);
    updateShown();
}

QString CopyLine::toastText(const QString& label) {
    if (label.isEmpty())
        return QStringLiteral(" copied");
    // Only the first letter is raised and the rest stays as given: "the API key" becomes "The API
    // key copied".
    return label.left(1).toUpper() + label.mid(1) + QStringLiteral(" copied");
}

void CopyLine::copy() {
    QApplication::clipboard()->setText(m_text, QClipboard::Clipboard);
    showPlain(m_toasts, toastText(m_name));
}

void CopyLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
    painter.fillPath(path, Palette::fill.on(this));
}

void CopyLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout handles a resize before this handler runs, so the label already has its new width
    // here.
    updateShown();
}

void CopyLine::updateShown() {
    // The constructor calls this before the layout has sized the label, so that first cut is
    // provisional until a resize.
    const int width = std::max(10, m_label->width());
    m_label->whole = m_text;
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, width));
}

} // namespace nolvar

#include "moc_CopyLine.cpp"

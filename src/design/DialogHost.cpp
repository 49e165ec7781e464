#include "design/DialogHost.h"

#include "design/AccessibleRole.h"
#include "design/Appearance.h"
#include "design/BrandText.h"
#include "design/DialogCard.h"
#include "design/Ease.h"
#include "design/FocusRing.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/PressBusy.h"
#include "design/Rise.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/TabOrder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace nolvar {

namespace {

// The second press of a double click whose first click closed the last dialog from its scrim: it was aimed at
// the scrim as the first was, and lands on nothing that lay under it (it would take the keys given back).
// Watches the window for that one press, within a double click's time and reach of the first.
class PairedPressAfterClose : public QObject {
public:
    PairedPressAfterClose(QWidget* window, const QMouseEvent* release)
        : m_window(window->windowHandle()), m_at(release->globalPosition().toPoint()),
          m_time(release->timestamp()) {
        qApp->installEventFilter(this);
        QTimer::singleShot(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this,
                           &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched != m_window || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick))
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        const int reach = QGuiApplication::styleHints()->startDragDistance();
        const bool paired =
            press->timestamp() - m_time < ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
            (press->globalPosition().toPoint() - m_at).manhattanLength() <= reach;
        // The double click Qt makes of the pair goes with its press.
        if (type == QEvent::MouseButtonDblClick || !paired) {
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return paired;
    }

private:
    QPointer<QWindow> m_window;
    QPoint m_at;
    ulong m_time;
};

const char* const hostProperty = "nolvarDialogHost";

// The window system stamps input in milliseconds of the monotonic clock, 32 bits wide (X and Wayland alike).
quint32 inputClock() {
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A stamp further back than this is from another clock (a display on another computer, a test's own) and
// tells nothing of when the press began.
constexpr qint32 stampReachMs = 5000;

// Whether `stamp` is on the window system's clock, from the last few seconds.
bool inReach(quint32 stamp) {
    const auto age = qint32(inputClock() - stamp);
    return age >= 0 && age <= stampReachMs;
}

} // namespace

// The card: surface fill, a 1-point line inside its edge, the content 24 points in.
class DialogHost::Frame : public QWidget {
public:
    Frame() {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
        m_layout->setSpacing(0);
    }

    void setContent(QWidget* content) {
        if (content) {
            m_layout->addWidget(content);
            content->show();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Appearance::isDark(this);
        p.fillPath(roundedPath(QRectF(rect()), cardRadius), Palette::surface.resolve(dark));
        p.setPen(QPen(Palette::line.resolve(dark), 1));
        p.drawPath(innerBorderPath(QRectF(rect()), cardRadius));
    }

private:
    QVBoxLayout* m_layout;
};

DialogHost::DialogHost(QWidget* window) : QWidget(window) {
    window->setProperty(hostProperty, QVariant::fromValue<QObject*>(this));
    window->installEventFilter(this);
    // Given the keys only when its card has no control; a click on the scrim (a double click's second press
    // as the card leaves, or one on a card that holds typed text) leaves them where they are.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::Dialog);
    setGeometry(window->rect());
    hide();

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAccessibleName(QStringLiteral("Dialog"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A card taller than the window scrolls, and shows that it does.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    // No style sheet: one would restyle the dialog's fields with the palette of the moment they were made,
    // so a change of appearance left them light (or dark).
    m_scroll->setAutoFillBackground(false);
    m_frame = nullptr;
    m_scroll->hide();
    // The top dialog keeps the keys when a part it covers takes them (a page built behind it, landing).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_frame && covers(now))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_frame && covers(QApplication::focusWidget()))
                        focusFirst();
                },
                Qt::QueuedConnection);
    });

    setEase(m_scrim, standardEase());
    setEase(m_card, standardEase());
    setEase(m_leave, standardEase());
    connect(&m_scrim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scrimLevel = v.toDouble();
        update();
    });
    connect(&m_scrim, &QVariantAnimation::finished, this, [this] { updateVisibility(); });
    m_card.setStartValue(0.0);
    m_card.setEndValue(1.0);
    connect(&m_card, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (auto* effect = qobject_cast<RiseEffect*>(m_scroll->graphicsEffect()))
            effect->setState(v.toDouble(), Rise::distance * (1 - v.toDouble()));
        update();
    });
    connect(&m_card, &QVariantAnimation::finished, this, [this] {
        m_scroll->setGraphicsEffect(nullptr);
        update();
    });
    m_leave.setStartValue(1.0);
    m_leave.setEndValue(0.0);
    connect(&m_leave, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_leave, &QVariantAnimation::finished, this, [this] {
        m_leaving = QPixmap();
        update();
        updateVisibility();
    });
}

DialogHost* DialogHost::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<DialogHost*>(w->property(hostProperty).value<QObject*>()))
            return host;
    }
    return nullptr;
}

void DialogHost::present(const DialogEntry& entry) {
    if (!m_openers.contains(entry.id)) {
        QWidget* focused = QApplication::focusWidget();
        m_openers.insert(entry.id,
                         Return{Opener{focused, FocusRing::showsKeyboardFocus(focused), KeySpot::of(focused)},
                                entry.keysBack, KeySpot::of(entry.keysBack)});
    }
    m_entries.removeIf([&](const DialogEntry& e) { return e.id == entry.id; });
    m_entries.append(entry);
    showTop();
    emit entriesChanged();
}

void DialogHost::remove(const QString& id, bool taken) {
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const DialogEntry& e) { return e.id == id; });
    if (it == m_entries.end())
        return;
    const bool declined = it->holdsInput && !taken;
    const QPointer<QWidget> content = it->content;
    m_entries.erase(it);
    const Return returns = m_openers.take(id);
    // Kept, a question about a field gives it the keys, wherever it was asked from; given as the opener had
    // them, so a ring shows when the keyboard asked.
    Opener opener = returns.opener;
    if (!taken && returns.asked) {
        opener.widget = returns.asked;
        opener.spot = returns.askedSpot;
    }
    const bool wasShown = id == m_shownId;
    if (!wasShown)
        release(content);
    showTop();
    emit entriesChanged();
    if (declined)
        emit guardDeclined();
    // The focus goes back where it was, when that is still there to take it: in the dialog now on top, or
    // behind when none is.
    QWidget* back = opener.widget;
    if (wasShown && !m_frame && (!back || !back->isVisible() || !back->isEnabled())) {
        // What Qt handed the keys to as the card went, along the window's chain: nobody's choice.
        const QPointer<QWidget> handed = QApplication::focusWidget();
        // The opener went (rebuilt, or its screen is being deleted with the dialog): its place is searched
        // once that is over, as a part half deleted cannot be searched. With no opener at all (the dialog
        // came before anything had the keys) they go where the window puts them when no dialog is there.
        QMetaObject::invokeMethod(
            this,
            [this, spot = opener.spot, byKeyboard = opener.byKeyboard,
             hadOpener = !opener.spot.window.isNull(), handed] {
                QWidget* focus = QApplication::focusWidget();
                const bool held = focus && focus != this && focus->isVisible();
                if (m_frame || (held && (hadOpener || focus != handed)))
                    return;
                QWidget* landing = hadOpener ? KeysLanding::placeOf(spot) : nullptr;
                if (landing && landing->window() == window() && !isAncestorOf(landing))
                    landing->setFocus(byKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
                else if (m_home)
                    m_home();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!wasShown || !back || !back->isVisible() || !back->isEnabled() || back->window() != window())
        return;
    const bool inTop = m_frame && m_frame->isAncestorOf(back);
    if (inTop || (!m_frame && !isAncestorOf(back)))
        KeysLanding::giveBack(back, opener.byKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void DialogHost::dismissTop() {
    if (m_entries.isEmpty())
        return;
    const DialogEntry top = m_entries.last();
    if (top.dismiss)
        top.dismiss();
    else
        remove(top.id);
}

void DialogHost::giveUpChanges() {
    // Closing one may close or present others: each is looked for again.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (i >= m_entries.size())
            continue;
        const DialogEntry entry = m_entries[i];
        if (!entry.holdsInput && holdsTyped(entry)) {
            if (entry.dismiss)
                entry.dismiss();
            else
                remove(entry.id);
        }
    }
}

QString DialogHost::topId() const {
    return m_shownId;
}

QRect DialogHost::cardRect() const {
    return m_shownId.isEmpty() ? QRect() : m_scroll->geometry();
}

void DialogHost::release(QWidget* content) {
    if (!content)
        return;
    content->hide();
    content->setParent(nullptr);
}

int DialogHost::cardWidth() const {
    const bool wide = !m_entries.isEmpty() && m_entries.last().wide;
    return std::max(0, std::min(wide ? wideWidth : narrowWidth, width() - 2 * windowMargin));
}

void DialogHost::showTop() {
    const QString next = m_entries.isEmpty() ? QString() : m_entries.last().id;
    if (next == m_shownId && (next.isEmpty() || m_frame))
        return;
    const bool hadDialog = !m_shownId.isEmpty();
    // The old card leaves as a picture, so its content can go back to its owner at once.
    if (m_frame) {
        if (isVisible() && hadDialog) {
            m_leaving = m_scroll->grab();
            m_leavingAt = m_scroll->pos();
            m_leave.start();
        }
        const auto children = m_frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : children)
            release(child);
        m_scroll->takeWidget();
        delete m_frame;
        m_frame = nullptr;
    }
    m_shownId = next;
    m_shownAt.reset();
    // Keys and presses in the shown card are watched for what the user picks and switches there.
    if (next.isEmpty())
        qApp->removeEventFilter(this);
    else
        qApp->installEventFilter(this);
    // The dim layer is the dialog to a reader: named after the card's title, described by what it explains.
    const auto* card = next.isEmpty() ? nullptr : qobject_cast<DialogCard*>(m_entries.last().content.data());
    setAccessibleName(card ? card->titleLabel()->text() : QString());
    setAccessibleDescription(card ? card->explanation() : QString());
    // Fading out, the scrim is only a picture: a click lands on what lies under it, as the user sees it.
    setAttribute(Qt::WA_TransparentForMouseEvents, next.isEmpty());
    if (next.isEmpty()) {
        m_scroll->hide();
        if (hadDialog) {
            m_scrim.setStartValue(m_scrimLevel);
            m_scrim.setEndValue(0.0);
            m_scrim.start();
        }
        updateVisibility();
        return;
    }
    if (!hadDialog) {
        show();
        raise();
        m_scrim.setStartValue(m_scrimLevel);
        m_scrim.setEndValue(1.0);
        m_scrim.start();
    }
    m_frame = new Frame;
    m_frame->setContent(m_entries.last().content);
    // Content that grows or shrinks after the card opened (a row shown, a load answered) resizes the card.
    m_frame->installEventFilter(this);
    m_scroll->setWidget(m_frame);
    // A dialog fills some of its controls after it opens (a connection's options as they load): Tab takes
    // them as drawn, not last.
    keepTabsAsDrawn(m_frame);
    m_frame->setAutoFillBackground(false); // setWidget turns it on; the card paints its own rounded face
    m_scroll->verticalScrollBar()->setValue(0);
    place();
    m_scroll->show();
    auto* effect = new RiseEffect;
    effect->setState(0, Rise::distance);
    m_scroll->setGraphicsEffect(effect);
    m_card.start();
    focusFirst();
    update();
}

bool DialogHost::covers(const QWidget* widget) const {
    const QWidget* window = parentWidget();
    if (!widget || !window || !window->isAncestorOf(widget) || widget == this || isAncestorOf(widget))
        return false;
    const QWidget* layer = widget;
    while (layer->parentWidget() != window)
        layer = layer->parentWidget();
    // Stacked under the host: the later child is drawn on top.
    return window->children().indexOf(const_cast<QWidget*>(layer)) <
           window->children().indexOf(const_cast<DialogHost*>(this));
}

bool DialogHost::pressBeforeShown(QObject* watched, QEvent* event) const {
    const auto* widget = static_cast<QWidget*>(watched);
    bool repeated = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        break;
    case QEvent::KeyPress: {
        // The keys that press a button, or close the dialog. Held down, such a key repeats a press that
        // began before, whenever that was.
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        const bool presses =
            key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
        if (key != Qt::Key_Escape && !(presses && qobject_cast<const QAbstractButton*>(widget)))
            return false;
        repeated = keyEvent->isAutoRepeat();
        break;
    }
    default:
        return false;
    }
    if (!m_frame || (widget != this && !isAncestorOf(widget)))
        return false;
    if (repeated)
        return true;
    const auto stamp = quint32(static_cast<QInputEvent*>(event)->timestamp());
    if (!inReach(stamp))
        return false;
    return !m_shownAt || qint32(*m_shownAt - stamp) > 0;
}

bool DialogHost::pairedBeforeShown(QObject* watched, QEvent* event) const {
    const auto* widget = static_cast<QWidget*>(watched);
    if (event->type() != QEvent::MouseButtonDblClick || !m_frame || !m_shownAt ||
        (widget != this && !isAncestorOf(widget)))
        return false;
    // The first press lay no further back than the double-click interval.
    const auto stamp = quint32(static_cast<QInputEvent*>(event)->timestamp());
    return inReach(stamp) &&
           qint32(stamp - *m_shownAt) < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool DialogHost::isStop(const QWidget* widget) const {
    // A control that hands its focus to another is not a stop; the other one is.
    return m_frame && m_frame->isAncestorOf(widget) && !widget->focusProxy() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(m_frame);
}

QList<QWidget*> DialogHost::stops() const {
    QList<QWidget*> out;
    if (!m_frame)
        return out;
    for (QWidget* w = m_frame->nextInFocusChain(); w && w != m_frame; w = w->nextInFocusChain())
        if (isStop(w))
            out.append(w);
    return out;
}

void DialogHost::focusFirst() {
    // Keys go to the dialog, not to the content it covers: its first field, else its first control other
    // than the close button, else the close button. A wait keeps them on itself: the user typing on as it
    // opens presses none of its buttons, and Tab reaches them.
    if (!m_entries.isEmpty() && m_entries.last().wait) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<QWidget*> all = stops();
    const auto* card = m_entries.isEmpty() ? nullptr : qobject_cast<DialogCard*>(m_entries.last().content);
    QWidget* close = card ? card->closeButton() : nullptr;
    const auto field =
        std::find_if(all.begin(), all.end(), [](QWidget* w) { return !qobject_cast<QAbstractButton*>(w); });
    const auto control = std::find_if(all.begin(), all.end(), [close](QWidget* w) { return w != close; });
    QWidget* target = field != all.end() ? *field : control != all.end() ? *control : all.value(0, this);
    // From the keyboard, a control shows its ring as a Tab to it would; the host itself has none.
    target->setFocus(target == this ? Qt::OtherFocusReason : Qt::TabFocusReason);
    // A field that opens filled (an edit) has the caret after its text, where typing goes on.
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->end(false);
    else if (auto* text = qobject_cast<QTextEdit*>(target))
        text->moveCursor(QTextCursor::End);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(target))
        plain->moveCursor(QTextCursor::End);
}

bool DialogHost::focusNextPrevChild(bool next) {
    if (KeysLanding::holdForPress())
        return true;
    if (!m_frame)
        return QWidget::focusNextPrevChild(next);
    // Round the top card's controls only, never to what lies under the scrim.
    QWidget* from = QApplication::focusWidget();
    if (!from || !m_frame->isAncestorOf(from))
        from = m_frame;
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isStop(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (!isStop(from) && from != this)
        setFocus(Qt::OtherFocusReason);
    return true;
}

void DialogHost::pressMainAction() {
    // The card's primary button, the last when there are more.
    QAbstractButton* main = nullptr;
    for (QWidget* w : stops()) {
        auto* button = qobject_cast<MButton*>(w);
        if (button && button->variant() == ButtonVariant::primary)
            main = button;
    }
    // The press is the button's: it goes busy, and a second Return while it is does nothing.
    if (main && PressBusy::handTo(main))
        main->click();
}

bool DialogHost::holdsTyped(const DialogEntry& entry) {
    return !TypedInput::heldIn(entry.content).isEmpty();
}

bool DialogHost::holdsTypedInput() const {
    return !m_entries.isEmpty() && holdsTyped(m_entries.last());
}

bool DialogHost::holdsChanges() const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const DialogEntry& e) { return e.holdsInput || holdsTyped(e); });
}

QStringList DialogHost::heldNames() const {
    QStringList names;
    for (const DialogEntry& entry : m_entries) {
        if (entry.holdsInput)
            continue;
        for (const QWidget* control : TypedInput::heldIn(entry.content)) {
            const QString name = TypedInput::nameOf(control);
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

void DialogHost::place() {
    if (!m_frame)
        return;
    const int w = cardWidth();
    const int contentHeight =
        m_frame->hasHeightForWidth() ? m_frame->heightForWidth(w) : m_frame->sizeHint().height();
    const int h = std::min(contentHeight, std::max(0, height() - 2 * windowMargin));
    m_scroll->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void DialogHost::updateVisibility() {
    const bool busy =
        m_scrim.state() == QAbstractAnimation::Running || m_leave.state() == QAbstractAnimation::Running;
    if (m_entries.isEmpty() && !busy)
        hide();
}

void DialogHost::paintEvent(QPaintEvent*) {
    if (m_frame && !m_shownAt)
        m_shownAt = inputClock();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    QColor scrim = Palette::scrim.resolve(dark);
    scrim.setAlphaF(float(scrim.alphaF() * m_scrimLevel));
    p.fillRect(rect(), scrim);
    if (!m_leaving.isNull()) {
        const double level = m_leave.currentValue().toDouble();
        p.save();
        p.setOpacity(level);
        const QRectF shape(QPointF(m_leavingAt) + QPointF(0, Rise::distance * (1 - level)),
                           QSizeF(m_leaving.deviceIndependentSize()));
        paintShadow(p, shape, cardRadius, ShadowToken::lg, dark);
        p.drawPixmap(shape.topLeft(), m_leaving);
        p.restore();
    }
    if (m_frame && m_scroll->isVisible()) {
        const double level =
            m_card.state() == QAbstractAnimation::Running ? m_card.currentValue().toDouble() : 1.0;
        p.save();
        p.setOpacity(level);
        const QRectF shape = QRectF(m_scroll->geometry()).translated(0, Rise::distance * (1 - level));
        paintShadow(p, shape, cardRadius, ShadowToken::lg, dark);
        p.restore();
    }
}

void DialogHost::mousePressEvent(QMouseEvent* event) {
    // The second press of a double click whose first press opened the dialog (a double click on a chat while
    // an edit holds) is no answer to it: the dialog came under the pointer between the two.
    if (event->type() == QEvent::MouseButtonDblClick) {
        m_pressOnScrim = false;
        event->accept();
        return;
    }
    m_pressOnScrim = event->button() == Qt::LeftButton && !cardRect().contains(event->position().toPoint());
    event->accept();
}

void DialogHost::mouseReleaseEvent(QMouseEvent* event) {
    const bool onScrim = !cardRect().contains(event->position().toPoint());
    const bool kept = !m_entries.isEmpty() && m_entries.last().wait;
    if (m_pressOnScrim && onScrim && event->button() == Qt::LeftButton && !holdsTypedInput() && !kept) {
        dismissTop();
        if (m_entries.isEmpty() && window()->windowHandle())
            new PairedPressAfterClose(window(), event);
    }
    m_pressOnScrim = false;
    event->accept();
}

void DialogHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_entries.isEmpty()) {
        dismissTop();
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain && m_frame) {
        // A one-line field whose owner does not act on Return itself; the field passed the key on.
        QWidget* focused = QApplication::focusWidget();
        auto* field = focused ? qobject_cast<InputField*>(focused->parentWidget()) : nullptr;
        if (field && field->editor() == focused && m_frame->isAncestorOf(field) && !field->submits()) {
            pressMainAction();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void DialogHost::resizeEvent(QResizeEvent*) {
    place();
}

bool DialogHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A press that began before the card showed was aimed at what lay there: it presses nothing in the
    // dialog, and closes nothing.
    if (watched->isWidgetType() && pressBeforeShown(watched, event))
        return true;
    // The second press of a double click that began before the card showed presses nothing either: what
    // it pressed down lets go without a click, and the scrim without closing.
    if (watched->isWidgetType() && pairedBeforeShown(watched, event)) {
        m_pressOnScrim = false;
        for (auto* w = static_cast<QWidget*>(watched); w && w != this; w = w->parentWidget())
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setDown(false);
        return true;
    }
    // Input in the shown card: the controls it reaches keep their values from before it.
    const bool input = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                       type == QEvent::TouchBegin || type == QEvent::InputMethod || type == QEvent::Drop ||
                       type == QEvent::ContextMenu;
    if (input && m_frame && watched->isWidgetType() && !m_entries.isEmpty()) {
        auto* receiver = static_cast<QWidget*>(watched);
        if (m_entries.last().content && m_entries.last().content->isAncestorOf(receiver))
            TypedInput::touchText(receiver);
        TypedInput::touchPicks(receiver, m_entries.last().content);
        return false;
    }
    if (watched == m_frame && event->type() == QEvent::LayoutRequest) {
        m_frame->layout()->activate();
        place();
    } else if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == parent() && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return false;
}

} // namespace nolvar

#include "moc_DialogHost.cpp"

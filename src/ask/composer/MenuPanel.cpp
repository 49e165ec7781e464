/*
 * Shows the rows of a ComposerMenu as a raised floating list and describes the same list to screen
 * readers. refresh() copies the rows and the highlight out of the menu, and painting, hit testing
 * and the accessible items all work from that copy, so the picture and the reader agree between
 * two refreshes. The pointer never changes the copy itself: a move tells the menu which row is
 * lit, and a press runs the row's own pick function. Accessible items are registered with Qt by
 * row index and must be forgotten whenever the rows change, since an index would then stand for
 * another row.
 */
#include "ask/composer/MenuPanel.h"

#include "ask/composer/ComposerMenu.h"
#include "design/Appearance.h"
#include "design/FadeIn.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "design/Motion.h"
#include "design/ShadowToken.h"
#include "design/Shapes.h"
#include "design/SpaceMark.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include <mutex>
#include <utility>

namespace nolvar {

namespace {

constexpr int outer = 12; // room for the shadow on each side
constexpr int pad = 4;
constexpr int panelGap = 8;

// A row as readers find it: an item of the list, named by its label, described by what trails it.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The item keeps only a guarded panel pointer and an index and looks the row up on each call,
    // so it holds no row data that could go stale.
    RowAccessible(MenuPanel* panel, int row) : m_panel(panel), m_row(row) {}

    // Calls that read a row check this first, because a reader can still ask after the panel is
    // gone or its rows have become fewer.
    bool isValid() const override { return m_panel && m_row < m_panel->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_panel ? m_panel->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_panel ? QAccessible::queryAccessibleInterface(m_panel) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const MenuRow& row = m_panel->rows().at(m_row);
        if (t == QAccessible::Name)
            return row.label;
        if (t == QAccessible::Description)
            return row.trailing;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Readers work in screen coordinates, so the corner is mapped from the panel and the size is
    // kept.
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = m_panel->rowRect(m_row);
        return QRect(m_panel->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        if (!isValid() || !m_panel->isVisible()) {
            state.invisible = true;
            return state;
        }
        const bool lit = m_row == m_panel->lit();
        state.selected = lit;
        // The field keeps the keys; the highlighted row is where they act.
        QWidget* focus = QApplication::focusWidget();
        state.focused = lit && focus && focus->window() == m_panel->window();
        return state;
    }
    // The cast matters: the action interface is the second base and lies at another address than
    // the object itself, and a void pointer loses the type that would correct it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // The pick is queued because it can change the menu and so refresh the panel, which may delete
    // this very item while the reader's call is still inside it. With the panel as context the
    // call is dropped if the panel dies first, and pick() checks the index against the rows of
    // that later moment.
    void doAction(const QString& action) override {
        if (action == pressAction() && m_panel)
            QMetaObject::invokeMethod(
                m_panel, [panel = m_panel, row = m_row] { panel->pick(row); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<MenuPanel> m_panel;
    int m_row;
};

// The panel as readers find it: a list of its rows.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(MenuPanel* panel) : QAccessibleWidget(panel, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QStringLiteral("Suggestions");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return panel()->rowCount(); }
    // The range is checked here because rowInterface() would register an item for whatever index
    // it is given.
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < panel()->rowCount() ? panel()->rowInterface(index) : nullptr;
    }
    // Comparing pointers works because rowInterface() hands out the same object for a row until
    // the rows are forgotten.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < panel()->rowCount(); ++i)
            if (panel()->rowInterface(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < panel()->rowCount(); ++i)
            if (QAccessibleInterface* row = panel()->rowInterface(i); row->rect().contains(x, y))
                return row;
        return nullptr;
    }

private:
    MenuPanel* panel() const { return static_cast<MenuPanel*>(widget()); }
};

// Qt offers objects of other classes here as well; null leaves them to its other factories.
QAccessibleInterface* panelFactory(const QString&, QObject* object) {
    auto* panel = qobject_cast<MenuPanel*>(object);
    return panel ? new PanelAccessible(panel) : nullptr;
}

} // namespace

// The accessibility factory list belongs to the whole process, so one installation serves every
// panel. The panel itself starts hidden.
MenuPanel::MenuPanel(ComposerMenu& menu, QWidget* window) : QWidget(window), m_menu(menu) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(panelFactory); });
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves would arrive only while a button is held, and hovering could not
    // move the highlight.
    setMouseTracking(true);
    // Mouse events on the panel stop here instead of passing on to the widget beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
    m_fade.setDuration(quickMs);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setEasingCurve(easeOut());
    // The effect is looked up on each step because showEvent() and dismiss() can replace or remove
    // it; the widget owns it and deletes the old one.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            effect->setOpacity(value.toDouble());
    });
    // Once opaque, the panel drops the effect, which would otherwise send every repaint through an
    // offscreen picture.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    hide();
}

// Qt's accessibility cache holds the row items, so they don't go away with the panel by
// themselves.
MenuPanel::~MenuPanel() {
    forgetRows();
}

void MenuPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_keysAt = QApplication::focusWidget();
    // Opened, the list says its current suggestion: the row reads focused, and a reader is told so.
    if (QAccessible::isActive() && m_lit >= 0 && m_lit < rowCount()) {
        QAccessibleEvent focus(rowInterface(m_lit), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    m_fade.stop();
    if (Appearance::shared().reducedMotion()) {
        setGraphicsEffect(nullptr);
        return;
    }
    // The panel fades in as it appears.
    auto* effect = new QGraphicsOpacityEffect(this);
    // Opacity starts at 0 before the first paint, so the full panel doesn't flash up ahead of the
    // fade.
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    m_fade.start();
}

// The fade-in is stopped and its effect removed first, so that the panel leaves from full opacity.
// A panel already hidden returns early and announces nothing.
void MenuPanel::dismiss() {
    if (isHidden())
        return;
    m_fade.stop();
    setGraphicsEffect(nullptr);
    if (Appearance::shared().reducedMotion())
        hide();
    else
        fadeOut(this);
    // Closed under the keys, the list hands a reader back to the field that kept them.
    QWidget* focus = QApplication::focusWidget();
    // The field is announced only if it still has the focus it had when the list opened; a focus
    // that has moved elsewhere is left alone.
    if (QAccessible::isActive() && focus && focus == m_keysAt) {
        QAccessibleEvent back(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&back);
    }
}

int MenuPanel::rowCount() const {
    return int(m_rows.size());
}

// Rows stack below the shadow margin and the padding. In a panel 400 wide, row 2 starts at x 16
// and y 16 + 2 * 36 = 88 and is 368 wide. Painting, hit testing, the leads and the accessible
// frames all use this, so they stay aligned.
QRect MenuPanel::rowRect(int index) const {
    return QRect(outer + pad, outer + pad + index * rowHeight, width() - 2 * (outer + pad), rowHeight);
}

// The position is stored so that a later refresh() can lay the panel out again without its caller
// knowing where it stands.
void MenuPanel::place(int left, int right, int anchorTop) {
    m_left = left;
    m_right = right;
    m_anchorTop = anchorTop;
    refresh();
}

void MenuPanel::refresh() {
    qDeleteAll(m_leads);
    m_leads.clear();
    // The panel draws the rows it was last placed with, so that its last picture can fade out whole after
    // the menu has emptied.
    const QList<MenuRow> before = std::exchange(m_rows, m_menu.rows());
    const int litBefore = std::exchange(m_lit, m_menu.highlighted());
    // Rows count as the same when ids and labels match in order; a change of trailing text or lead
    // alone keeps the accessible items.
    const auto ids = [](const QList<MenuRow>& rows) {
        QStringList out;
        for (const MenuRow& row : rows)
            out.append(row.id + QLatin1Char('|') + row.label);
        return out;
    };
    const bool same = ids(before) == ids(m_rows);
    if (!same)
        forgetRows();
    const QList<MenuRow>& rows = m_rows;
    // Three rows need 3 * 36 + 8 = 116 inside and 140 with the shadow margins. Eight would need
    // 296 and are held to 288.
    const int inner = std::min(int(rows.size()) * rowHeight + 2 * pad, maxHeight);
    const int height = inner + 2 * outer;
    // The surface, not the widget, ends panelGap above the anchor. With the anchor at 500 and 116
    // inside, the widget's top is 500 - 8 - 116 - 12 = 364, and the surface runs from 376 to 492.
    setGeometry(m_left, m_anchorTop - panelGap - inner - outer, std::max(0, m_right - m_left), height);
    for (int i = 0; i < rows.size(); ++i) {
        const MenuRow& row = rows[i];
        QWidget* lead = nullptr;
        if (row.lead == MenuRow::Lead::space && row.space)
            lead = new SpaceMark(*row.space, m_menu.me(), 20, this);
        else if (row.lead == MenuRow::Lead::everything)
            lead = new Icon(Lucide::named(u"layers"), 16, 1.75, Palette::textMuted, this);
        else
            lead = new Icon(Lucide::named(row.lead == MenuRow::Lead::note ? u"notebook-pen" : u"file-audio"),
                            16, 1.75, Palette::textMuted, this);
        // Presses and moves over a mark have to reach the panel, which finds the row by position.
        lead->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QRect r = rowRect(i);
        const QSize hint = lead->sizeHint();
        // The mark is centred in a column 20 wide that starts 10 into the row; a hint 16 wide gets
        // 2 on each side. paintEvent() starts the label after the same column.
        lead->move(r.left() + 10 + (20 - hint.width()) / 2, r.top() + (r.height() - hint.height()) / 2);
        // A child added to a parent that is already visible stays hidden until it is shown.
        lead->show();
        m_leads.append(lead);
    }
    update();
    // A hidden panel tells readers nothing here; showEvent() announces the lit row when the list
    // opens.
    if (!QAccessible::isActive() || !isVisible())
        return;
    if (!same) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    if (m_lit < 0 || m_lit >= rowCount() || (same && m_lit == litBefore))
        return;
    QAccessibleInterface* item = rowInterface(m_lit);
    // Moved along the same rows (the arrows): a reader follows the keys to it. Rows made anew as the user
    // types are told as the list's selection only: the reader stays at the caret.
    if (same) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(item, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}

// An index without an item reads as id 0, which Qt gives to no interface, so the lookup falls
// through and a new item is made. The same happens if Qt no longer knows the stored id.
QAccessibleInterface* MenuPanel::rowInterface(int index) {
    if (const unsigned id = m_rowIds.value(index))
        if (QAccessibleInterface* made = QAccessible::accessibleInterface(id))
            return made;
    auto* made = new RowAccessible(this, index);
    m_rowIds.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
}

// This deletes the items themselves, so a pointer got from rowInterface() must not be kept across
// it.
void MenuPanel::forgetRows() {
    for (const unsigned id : std::as_const(m_rowIds))
        QAccessible::deleteAccessibleInterface(id);
    m_rowIds.clear();
}

// An index out of range, or a row without a pick function, does nothing; a queued accessible press
// relies on this.
void MenuPanel::pick(int index) {
    // A copy: the pick changes the menu, which places the panel again.
    const QList<MenuRow> rows = m_rows;
    if (index >= 0 && index < rows.size() && rows[index].pick)
        rows[index].pick();
}

int MenuPanel::rowAt(const QPoint& point) const {
    for (int i = 0; i < rowCount(); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

// Off the rows the highlight stays where it was. The panel's own copy changes only when refresh()
// reads it back from the menu.
void MenuPanel::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        m_menu.setLit(row);
}

void MenuPanel::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    pick(row);
    event->accept();
}

void MenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    const QRectF box = QRectF(rect()).adjusted(outer, outer, -outer, -outer);
    paintShadow(p, box, Radius::card, ShadowToken::md, dark);
    p.fillPath(roundedPath(box, Radius::card), Palette::surface.resolve(dark));
    p.setPen(QPen(Palette::line.resolve(dark), 1));
    p.drawPath(innerBorderPath(box, Radius::card));
    // Clipping starts after the shadow and border are drawn and keeps the rows inside the surface
    // when its height is capped.
    p.setClipRect(box);

    const QList<MenuRow>& rows = m_rows;
    const int lit = m_lit;
    for (int i = 0; i < rows.size(); ++i) {
        const QRectF r = rowRect(i);
        if (i == lit)
            p.fillPath(roundedPath(r, Radius::control), Palette::fill.resolve(dark));
        const MenuRow& row = rows[i];
        const QFont labelFont = systemFont(13);
        const QFont trailFont = systemFont(row.isScope() ? 13 : 11);
        // The trailing text is measured first and the label gets what is left. In a row from 16 to
        // 384 with 60 of trailing text, the label starts at 56 and has 374 - 60 - 10 - 56 = 248
        // before it is elided.
        const double trailWidth = QFontMetricsF(trailFont).horizontalAdvance(row.trailing);
        const double left = r.left() + 10 + 20 + 10;
        const double right = r.right() - 10;
        p.setFont(trailFont);
        p.setPen(Palette::textMuted.resolve(dark));
        p.drawText(QRectF(right - trailWidth, r.top(), trailWidth + 1, r.height()),
                   Qt::AlignRight | Qt::AlignVCenter, row.trailing);
        p.setFont(labelFont);
        p.setPen(Palette::text.resolve(dark));
        // Long trailing text could push the room below zero; the label then gets none.
        const double room = std::max(0.0, right - trailWidth - 10 - left);
        p.drawText(QRectF(left, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(row.label, Qt::ElideRight, room));
    }
}

} // namespace nolvar

#include "moc_MenuPanel.cpp"

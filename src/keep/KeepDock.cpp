/*
 * Shows a screen keep as one of three faces and turns clicks into calls on ScreenKeep. The
 * constructor builds the faces once; refresh() then shows the one that fits the current step and
 * fills it from the capture. Control runs in a circle: a button or menu pick calls ScreenKeep, its
 * signals come back to refresh() or refreshWhere(), and those rewrite the widgets. The dock keeps
 * no step or destination of its own and holds ScreenKeep by reference, so it must not be used
 * after that object is gone.
 */
#include "keep/KeepDock.h"

#include "design/Badge.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MenuAnchor.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Rise.h"
#include "design/Settled.h"
#include "design/SpaceMark.h"
#include "design/Thinking.h"
#include "design/TokenLabel.h"
#include "keep/ScreenKeep.h"
#include "session/AppModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

// `size` is in logical points and `ratio` is device pixels per point. A null image gives a null
// pixmap, which leaves the label empty.
QPixmap thumbnail(const QImage& image, QSize size, qreal ratio, const QColor& line) {
    if (image.isNull())
        return {};
    // At a ratio of 2, a size of 64 by 48 makes 128 by 96 device pixels; once the ratio is set on
    // the pixmap, the painter works in 64 by 48 again.
    QPixmap out(size * ratio);
    out.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined pixels, and the corners outside the rounded clip are
    // never painted, so they have to be cleared here.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF(0, 0), QSizeF(size));
    QPainterPath clip;
    clip.addRoundedRect(frame, Radius::control, Radius::control);
    painter.setClipPath(clip);
    // Cropped to fill.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    // The image is centred and the clip cuts what hangs over. A 1920 by 1080 image in a 96 by 72
    // frame scales to 128 by 72 and starts at x = -16, losing 16 points on each side.
    painter.drawImage(
        QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled),
        image);
    // The outline is stroked without the clip, whose edge would otherwise cut into the line at the
    // corners.
    painter.setClipping(false);
    QPainterPath border;
    // Moving the path in by half a point keeps the whole 1-point stroke inside the pixmap; on the
    // frame itself, half of it would fall outside.
    border.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
    painter.setPen(QPen(line, 1));
    painter.drawPath(border);
    return out;
}

// The card surface: a rounded rectangle on the surface colour, outlined inside in the line colour. The
// panel casts its shadow.
void paintSurface(QWidget* widget) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::sheet, Radius::sheet);
    painter.fillPath(shape, Palette::surface.on(widget));
    painter.setPen(QPen(Palette::line.on(widget), 1));
    painter.drawPath(shape);
}

// The card face stands on a surface of its own, so that the surface rises in with it.
class CardFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { paintSurface(this); }
};

} // namespace

// Muted text on at most two lines, the second cut with an ellipsis.
class TwoLines : public QWidget {
public:
    // The height is two lines even when the text fills only one, so the card does not grow or
    // shrink with it. It is rounded up so that a fractional line height is not cut off.
    explicit TwoLines(QWidget* parent) : QWidget(parent), m_font(systemFont(13)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(2 * QFontMetricsF(m_font).height())));
    }
    // The words are painted by hand, so the accessible name is what gives them to a screen reader.
    // No new layout is needed, as sizeHint() does not depend on the text.
    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        update();
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override { return {200, height()}; }

protected:
    // QTextLayout is used only to find where the first line breaks; both lines are then drawn as
    // plain strings, the second from everything that is left.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(Palette::textMuted.on(this));
        const QFontMetricsF metrics(m_font);
        QTextLayout layout(m_text, m_font);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return;
        }
        // Setting the width is what breaks the line, so it has to come before the line's length is
        // read.
        first.setLineWidth(width());
        // If "Lunch with the team on Friday" breaks after "the ", the first line holds 15
        // characters and the second starts at index 15 with "team".
        const int rest = first.textStart() + first.textLength();
        layout.endLayout();
        painter.drawText(QRectF(0, 0, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         m_text.mid(first.textStart(), first.textLength()).trimmed());
        const QString second = m_text.mid(rest).trimmed();
        if (!second.isEmpty())
            painter.drawText(QRectF(0, metrics.height(), width(), metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(second, Qt::ElideRight, width()));
    }

private:
    QFont m_font;
    QString m_text;
};

// Where the capture came from: the app's own icon at 14 points, or the generic window icon.
class AppMark : public QWidget {
public:
    explicit AppMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }
    // A null image is valid and brings back the generic window icon.
    void setIcon(const QImage& icon) {
        m_icon = icon;
        update();
    }
    bool showsAppIcon() const { return !m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_icon.isNull())
            painter.drawImage(QRectF(rect()), m_icon);
        else
            paintIcon(painter, Lucide::named(u"app-window"), QRectF(rect()), 1.75,
                      Palette::textMuted.on(this));
    }

private:
    QImage m_icon;
};

// The space picker: a lock or the space's mark, then "Personal" or the space's name; with team spaces a
// chevron and a menu of "Personal" and the team spaces.
class SpacePickerFace : public QAbstractButton {
public:
    // The label and the chevron are made once, but the row stays empty until the first set() puts
    // them in it beside a mark.
    explicit SpacePickerFace(QWidget* parent) : QAbstractButton(parent), m_row(new QHBoxLayout(this)) {
        MenuAnchor::make(this);
        m_row->setContentsMargins(Spacing::smPlus, 0, Spacing::smPlus, 0);
        m_row->setSpacing(0);
        setFixedHeight(32);
        setCursor(Qt::PointingHandCursor);
        m_name = new TokenLabel(QString(), systemFont(13), Palette::text, this);
        m_chevron = new Icon(Lucide::named(u"chevron-down"), 14, 1.75, Palette::textMuted, this);
        // The menu is looked up at the click and not captured, because each set() replaces it.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_menu)
                MenuAnchor::popup(this, m_menu, mapToGlobal(QPoint(0, height())));
        });
    }

    // Rebuilds the row for a new choice and takes over `menu`, which may be null. No `selected`
    // means the personal space.
    void set(const std::optional<Space>& selected, const std::optional<Me>& me, bool teams, QMenu* menu) {
        // Deleting a layout item leaves its widget alive. That lets the label and the chevron be
        // put back below, while the old mark has to be deleted separately.
        while (QLayoutItem* item = m_row->takeAt(0)) {
            if (item->widget() && item->widget() != m_name && item->widget() != m_chevron)
                item->widget()->deleteLater();
            delete item;
        }
        QWidget* mark = nullptr;
        if (selected)
            mark = new SpaceMark(*selected, me, 16, this);
        else
            mark =
                new Icon(Lucide::named(u"lock"), 14, 1.75, teams ? Palette::text : Palette::textMuted, this);
        m_row->addWidget(mark, 0, Qt::AlignVCenter);
        m_row->addSpacing(Spacing::xsPlus);
        m_row->addWidget(m_name, 0, Qt::AlignVCenter);
        m_row->addSpacing(Spacing::xs);
        m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
        const QString name = selected ? selected->name : QStringLiteral("Personal");
        m_name->setText(name);
        m_name->setColor(teams ? Palette::text : Palette::textMuted);
        m_chevron->setVisible(teams);
        // A pick in the old menu runs this from inside its action's signal: it goes once that returns.
        if (m_menu)
            m_menu->deleteLater();
        m_menu = menu;
        // Passing the window flags along keeps the menu a popup window; setParent() without them
        // would turn it into a plain child inside the button. As its parent, the button also
        // deletes it in the end.
        if (m_menu)
            m_menu->setParent(this, m_menu->windowFlags());
        // Without team spaces it only says where the keep goes.
        setEnabled(teams);
        setFocusPolicy(teams ? Qt::StrongFocus : Qt::NoFocus);
        setAccessibleName(QStringLiteral("Keep in ") + name);
        // The width follows the name and the chevron, so the layout around the picker has to ask
        // for its size again.
        updateGeometry();
    }
    QString name() const { return m_name->text(); }
    QMenu* menu() const { return m_menu; }
    QSize sizeHint() const override { return m_row->sizeHint().expandedTo(QSize(0, 32)); }

protected:
    // QAbstractButton leaves this pure virtual, so it must be defined; the child widgets do all
    // the drawing.
    void paintEvent(QPaintEvent*) override {}

private:
    QHBoxLayout* m_row;
    TokenLabel* m_name;
    Icon* m_chevron;
    QMenu* m_menu = nullptr;
};

// Builds all three faces, connects them and ends with refresh(), so that the dock is right for the
// current step before any signal arrives.
KeepDock::KeepDock(ScreenKeep& keep, QWidget* parent) : QWidget(parent), m_keep(keep) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    column->setSpacing(Spacing::md);

    m_reading = new QWidget(this);
    auto* reading = new QHBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(Spacing::md);
    // Each face has its own picture: a widget put in a face's layout lives and hides with that face.
    m_readingThumb = new QLabel(m_reading);
    // This size is repeated in refresh(), where the thumbnail is made; the two must change
    // together.
    m_readingThumb->setFixedSize(64, 48);
    reading->addWidget(m_readingThumb);
    reading->addWidget(new Thinking(32, 300, m_reading));
    reading->addWidget(
        new TokenLabel(QStringLiteral("Nolvar is reading it"), systemFont(13), Palette::textMuted, m_reading),
        1);

    m_card = new CardFace(this);
    // It rises in each time it comes on screen: from reading, after an undo, or with the panel.
    Rise::applyEachShow(m_card);
    m_thumb = new QLabel(m_card);
    // This must match the 96 by 72 that refresh() asks of thumbnail().
    m_thumb->setFixedSize(96, 72);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    card->setSpacing(Spacing::lg);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(Spacing::xxs);
    m_title = new TokenLabel(QString(), systemFont(13, semibold), Palette::text, m_card);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(Spacing::xsPlus);
    m_appMark = new AppMark(m_card);
    sourceRow->addWidget(m_appMark);
    m_source = new TokenLabel(QString(), systemFont(13), Palette::textMuted, m_card);
    sourceRow->addWidget(m_source, 1);
    m_text = new TwoLines(m_card);
    // The badges get a widget of their own so that the whole flow can be hidden at once, a state
    // detailBadges() also reads.
    m_badges = new QWidget(m_card);
    m_badgeFlow = new FlowLayout(Spacing::xs, std::nullopt, FlowAlignment::leading, m_badges);
    texts->addWidget(m_title);
    texts->addLayout(sourceRow);
    texts->addSpacing(Spacing::xsPlus);
    texts->addWidget(m_text);
    texts->addWidget(m_badges);
    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::lg);
    top->addWidget(m_thumb, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    card->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::sm);
    m_where = new SpacePickerFace(m_card);
    m_notNow = new MButton(QStringLiteral("Not now"), nullptr, ButtonVariant::ghost, ControlSize::sm, m_card);
    m_keepButton =
        new MButton(QStringLiteral("Keep"), nullptr, ButtonVariant::primary, ControlSize::sm, m_card);
    buttons->addWidget(m_where);
    buttons->addStretch(1);
    buttons->addWidget(m_notNow);
    buttons->addWidget(m_keepButton);
    card->addLayout(buttons);

    // Reading and card share one row. At most one of them is visible, and a hidden widget takes no
    // room in the layout, so the other gets the full width.
    auto* faces = new QHBoxLayout;
    faces->setSpacing(Spacing::md);
    faces->addWidget(m_reading, 1);
    faces->addWidget(m_card, 1);
    column->addLayout(faces);

    m_kept = new QWidget(this);
    auto* kept = new QHBoxLayout(m_kept);
    kept->setContentsMargins(0, 0, 0, 0);
    kept->setSpacing(Spacing::smPlus);
    // The two buttons are made before the kept line because it takes their widget as an argument;
    // no layout here adds that widget.
    auto* actions = new QWidget(m_kept);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(Spacing::xs);
    m_open = new MButton(QStringLiteral("Open"), &Lucide::named(u"arrow-right"), ButtonVariant::ghost,
                         ControlSize::sm, actions);
    m_undo = new MButton(QStringLiteral("Undo"), &Lucide::named(u"undo-2"), ButtonVariant::ghost,
                         ControlSize::sm, actions);
    actionRow->addWidget(m_open);
    actionRow->addWidget(m_undo);
    m_status = new Settled(Settled::Tone::done, Lucide::named(u"check"), QString(), actions, m_kept);
    kept->addWidget(m_status);
    kept->addStretch(1);
    column->addWidget(m_kept);

    // The buttons change nothing in the dock themselves; the faces follow when ScreenKeep signals
    // a new step or capture.
    connect(m_notNow, &QAbstractButton::clicked, this, [this] { m_keep.discard(); });
    connect(m_keepButton, &QAbstractButton::clicked, this, [this] { m_keep.save(QString()); });
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_keep.openKept(); });
    // The step is checked at the moment of the click, so a click after the keep has left the kept
    // step undoes nothing.
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_keep.step() == ScreenKeep::Step::kept)
            m_keep.undo(m_keep.keptId());
    });
    connect(&m_keep, &ScreenKeep::stepChanged, this, &KeepDock::refresh);
    connect(&m_keep, &ScreenKeep::captureChanged, this, &KeepDock::refresh);
    // A new destination touches only the picker, so the thumbnail and the texts are not made
    // again.
    connect(&m_keep, &ScreenKeep::destChanged, this, &KeepDock::refreshWhere);
    refresh();
}

QString KeepDock::titleText() const {
    return m_title->text();
}

QString KeepDock::sourceText() const {
    return m_source->text();
}

bool KeepDock::showsAppIcon() const {
    return m_appMark->showsAppIcon();
}

// A card step without a capture needs no test of its own: refresh() hides the dock then, and
// isVisible() is false.
bool KeepDock::showsSurface() const {
    return isVisible() && m_keep.step() != ScreenKeep::Step::kept && m_keep.step() != ScreenKeep::Step::none;
}

// isHidden() tells whether the text itself was hidden, not whether it is on screen, so this also
// answers while the panel around it is closed.
QString KeepDock::detailText() const {
    return m_text->isHidden() ? QString() : m_text->text();
}

QStringList KeepDock::detailBadges() const {
    QStringList out;
    if (m_badges->isHidden())
        return out;
    // Reads the labels back in the order shown, from the accessible names that refresh() gives the
    // badges.
    for (int k = 0; k < m_badgeFlow->count(); ++k)
        if (auto* badge = qobject_cast<Badge*>(m_badgeFlow->itemAt(k)->widget()))
            out << badge->accessibleName();
    return out;
}

QWidget* KeepDock::spacePicker() const {
    return m_where;
}

QString KeepDock::spaceText() const {
    return m_where->name();
}

// Works out the picker's state from scratch. Without an app or a signed-in user the team list
// stays empty, which leaves a disabled picker reading "Personal".
void KeepDock::refreshWhere() {
    QList<Space> teams;
    std::optional<Me> me;
    if (AppModel* app = m_keep.app(); app && app->me()) {
        me = app->me();
        for (const Space& space : app->me()->workspaces)
            if (space.kind == QLatin1String("team"))
                teams.append(space);
    }
    std::optional<Space> selected;
    // The destination is looked up among the team spaces only, so "personal" and an id that
    // matches none of them both leave `selected` empty.
    for (const Space& space : teams)
        if (space.id == m_keep.dest()) {
            selected = space;
            break;
        }
    QMenu* menu = nullptr;
    if (!teams.isEmpty()) {
        // The menu has no parent yet; set() below takes it over.
        menu = new QMenu;
        menu->addAction(QStringLiteral("Personal"), this,
                        [this] { m_keep.setDest(QStringLiteral("personal")); });
        // The id is copied into the action, because `space` refers to a list that ends with this
        // function while the action lives on.
        for (const Space& space : teams)
            menu->addAction(space.name, this, [this, id = space.id] { m_keep.setDest(id); });
    }
    m_where->set(selected, me, !teams.isEmpty(), menu);
}

// Safe to repeat: everything shown is worked out again from ScreenKeep. Visibility is settled
// first, then faces that are off are emptied and the one that is on is filled.
void KeepDock::refresh() {
    const ScreenKeep::Step step = m_keep.step();
    const bool reading = step == ScreenKeep::Step::reading;
    const bool kept = step == ScreenKeep::Step::kept;
    // Card and keeping use the same face, and requiring a capture here is what allows it to be
    // dereferenced further down.
    const bool card =
        (step == ScreenKeep::Step::card || step == ScreenKeep::Step::keeping) && m_keep.capture();
    // A card step without a capture shows nothing in the card's place.
    setVisible(reading || kept || card);
    m_reading->setVisible(reading);
    m_card->setVisible(card);
    m_kept->setVisible(kept);
    // The kept line has no surface; the card face brings its own.
    const int pad = reading ? Spacing::lg : 0;
    layout()->setContentsMargins(pad, pad, pad, pad);
    // Read on each refresh, so that a new thumbnail fits the screen the dock is on now.
    const qreal ratio = devicePixelRatioF();
    const QColor line = Palette::line.on(this);
    if (reading)
        m_readingThumb->setPixmap(thumbnail(m_keep.readingImage(), QSize(64, 48), ratio, line));
    else
        m_readingThumb->clear();
    // A face that does not show keeps nothing of the last keep: no picture, no words to read out.
    if (!card) {
        m_thumb->clear();
        m_title->setText(QString());
        m_source->setText(QString());
        m_appMark->setIcon(QImage());
        m_text->setText(QString());
        // Taking an item out of the flow does not delete its badge, so both are deleted.
        while (QLayoutItem* item = m_badgeFlow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    if (card) {
        const ScreenKeep::Capture& capture = *m_keep.capture();
        m_thumb->setPixmap(thumbnail(capture.image, QSize(96, 72), ratio, line));
        m_title->setText(ScreenKeep::pickTitle(capture));
        m_source->setText(ScreenKeep::sourceText(capture));
        m_appMark->setIcon(capture.appIcon);
        const ScreenKeep::Detail detail = ScreenKeep::detailOf(capture);
        m_text->setText(detail.text);
        m_text->setVisible(!detail.text.isEmpty());
        // A new capture can arrive while the card is already up, so the badges of the previous one
        // have to go first.
        while (QLayoutItem* item = m_badgeFlow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& label : detail.labels) {
            auto* badge = new Badge(Badge::Tone::neutral, label, nullptr, m_badges);
            // detailBadges() reads this name back, so it must stay equal to the label.
            badge->setAccessibleName(label);
            m_badgeFlow->addWidget(badge);
        }
        m_badges->setVisible(!detail.labels.isEmpty());
        // While the step is keeping, the button shows that it is busy and is disabled, so a second
        // click cannot call save() again.
        m_keepButton->setLoading(step == ScreenKeep::Step::keeping);
        m_keepButton->setEnabled(step == ScreenKeep::Step::card);
        // The team spaces may have changed since the last card, and otherwise only a new
        // destination would update the picker.
        refreshWhere();
    }
    if (kept)
        m_status->setText(QStringLiteral("Kept in ") + m_keep.keptWhere());
    // The dock's own surface depends on the step, so it has to be repainted when reading begins or
    // ends.
    update();
}

// Only the reading face is painted here; the card paints its own surface and the kept line has
// none.
void KeepDock::paintEvent(QPaintEvent*) {
    if (m_keep.step() == ScreenKeep::Step::reading)
        paintSurface(this);
}

} // namespace nolvar

#include "moc_KeepDock.cpp"

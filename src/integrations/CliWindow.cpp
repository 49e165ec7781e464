/*
 * Draws a terminal-like panel, a title bar above one command line, from the values handed to the
 * constructor. It copies nothing itself: presses leave as the signals `copyRequested` and
 * `byHandRequested`, and a copy in progress comes in as the `copying` argument. The panel paints
 * the shadow, the fill and the outline, while the bar and the line are children that paint on top
 * and therefore clip themselves to the same rounded shape. With `canEdit` the line is a button
 * showing the full command; without it, a bare prompt on a plain surface.
 */
#include "integrations/CliWindow.h"

#include "client/Reading.h"
#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/InfoTip.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/PressStyle.h"
#include "design/ShadowToken.h"
#include "design/Spinner.h"
#include "design/TokenLabel.h"
#include "integrations/TermCursor.h"
#include "integrations/model/ProjectWords.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// Shared by the panel's own painting and by the children's clip, which have to agree on the
// corners.
constexpr int radius = Radius::card;
constexpr int barHeight = 46;

// The panel's rounded shape in a child's coordinates, so the bar and the line keep its corners.
void clipToPanel(QPainter& painter, const QWidget* child) {
    const QWidget* panel = child->parentWidget();
    if (!panel)
        return;
    QPainterPath path;
    // These insets must equal those in `CliWindow::paintEvent`, or the children would spill over
    // the outline or leave a gap inside it.
    path.addRoundedRect(QRectF(panel->rect()).adjusted(1, 1, -1, -3), radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    // `pos()` is relative to the parent, so this holds only for direct children of the panel. For
    // a child at (1, 47), the shape's top left corner (1, 1) moves to (0, -46) in the child's
    // coordinates.
    painter.setClipPath(path.translated(-QPointF(child->pos())));
}

// The prompt, the fixed command and the masked key, each in its colour.
class CommandText : public QWidget {
public:
    explicit CommandText(bool full) : m_full(full) {
        const QFontMetrics metrics(monoFont(TextStep::base));
        setFixedHeight(metrics.height());
        // The width is measured from the whole text, so the runs drawn in `paintEvent` must add up
        // to exactly what `text()` returns; a change to one needs the same change in the other.
        setMinimumWidth(metrics.horizontalAdvance(text()));
    }
    QString text() const {
        return m_full ? QStringLiteral("~ % npx tesquaar init tq_\u2026") : QStringLiteral("~ %");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(monoFont(TextStep::base));
        const QFontMetrics metrics(painter.font());
        double x = 0;
        // The baseline that centres the text vertically: with height 20, ascent 15 and descent 5
        // it is (20 + 15 - 5) / 2 = 15.
        const double y = (height() + metrics.ascent() - metrics.descent()) / 2.0;
        // Draws one piece in its colour and moves `x` past it, so the calls must come in reading
        // order.
        auto run = [&](const QString& words, const Token& color) {
            painter.setPen(color.on(this));
            painter.drawText(QPointF(x, y), words);
            x += metrics.horizontalAdvance(words);
        };
        if (!m_full) {
            run(QStringLiteral("~ %"), Palette::textFaint);
            return;
        }
        run(QStringLiteral("~ % "), Palette::textFaint);
        run(QStringLiteral("npx tesquaar init "), Palette::text);
        run(QStringLiteral("tq_\u2026"), Palette::textFaint);
    }

private:
    bool m_full;
};

// The command line as a button: the whole line takes the press.
class CommandButton : public QAbstractButton {
public:
    CommandButton() : m_press(this) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Copy the command"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        clipToPanel(painter, this);
        painter.fillRect(rect(), Palette::canvas.on(this));
        if (hasFocus()) {
            painter.setPen(QPen(Palette::brand.on(this), 2));
            // Half of the two-pixel pen falls on each side of the rectangle, so the inset of 1
            // keeps the whole focus ring inside the button.
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    PressStyle m_press;
};

// The same background as the command button, for a line that cannot be pressed.
class Canvas : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        clipToPanel(painter, this);
        painter.fillRect(rect(), Palette::canvas.on(this));
    }
};

// Shades from the fill colour down to the surface colour, then draws a faint highlight along the
// top edge and a divider along the bottom; both lines come after the gradient, which would
// otherwise cover them.
class TitleBar : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        clipToPanel(painter, this);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, Palette::fill.on(this));
        fill.setColorAt(1, Palette::surface.on(this));
        painter.fillRect(rect(), fill);
        QColor top = Palette::text.on(this);
        top.setAlphaF(0.1f);
        painter.fillRect(QRect(0, 0, width(), 1), top);
        painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::line.on(this));
    }
};

QWidget* titleGroup(const JSON& data) {
    auto* group = new QWidget;
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xs);
    row->addWidget(new TokenLabel(QStringLiteral("CLI"), systemFont(13, semibold), Palette::text));
    const QStringList can = cliCan(data);
    // The tip is added only when there is something to list, so it never opens empty.
    if (!can.isEmpty())
        row->addWidget(new InfoTip(QStringLiteral("What the CLI can do"), can));
    return group;
}

} // namespace

CliWindow::CliWindow(const JSON& data, qint64 count, bool canEdit, bool copying, bool compact,
                     QWidget* parent)
    : QWidget(parent) {
    // The panel is a terminal: dark whatever the app's theme.
    Appearance::force(this, ColorScheme::dark);
    setAccessibleName(QStringLiteral("CLI"));
    // A missing or unreadable count for today is taken as 0. The line is kept in a member even
    // when `compact` leaves it out of the bar.
    m_status = cliStatusLine(count, readInteger(data[QStringLiteral("today_count")]).value_or(0));

    auto* column = new QVBoxLayout(this);
    // The margins hold the children back from the panel's edges, where `paintEvent` draws the
    // outline and the shadow.
    column->setContentsMargins(Spacing::hairline, Spacing::hairline, Spacing::hairline, Spacing::xxsPlus);
    column->setSpacing(0);

    auto* bar = new TitleBar;
    bar->setFixedHeight(barHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(Spacing::lgPlus, 0, Spacing::sm, 0);
    barRow->setSpacing(Spacing::md);
    auto* lights = new QWidget;
    auto* lightRow = new QHBoxLayout(lights);
    lightRow->setContentsMargins(0, 0, 0, 0);
    lightRow->setSpacing(Spacing::xs);
    for (const Token* color : {&Palette::danger, &Palette::warning, &Palette::success})
        lightRow->addWidget(new GlassBead(*color));
    barRow->addWidget(lights);
    // Compact puts the title straight after the beads and drops the status text; otherwise title
    // and status share a centred group.
    if (compact) {
        barRow->addSpacing(Spacing::xs);
        barRow->addWidget(titleGroup(data));
    }
    barRow->addStretch(1);
    if (!compact) {
        auto* centre = new QWidget;
        auto* centreRow = new QHBoxLayout(centre);
        centreRow->setContentsMargins(0, 0, 0, 0);
        centreRow->setSpacing(Spacing::xs);
        centreRow->addWidget(titleGroup(data));
        if (!m_status.isEmpty()) {
            centreRow->addSpacing(Spacing::xs);
            centreRow->addWidget(new TokenLabel(m_status, systemFont(13), Palette::textMuted));
        }
        barRow->addWidget(centre);
        // Together with the equal stretch before the group, this splits the spare width in two.
        // The group is thus midway between its neighbours, not necessarily at the bar's exact
        // middle.
        barRow->addStretch(1);
    }
    if (canEdit) {
        m_byHand = new MButton(QStringLiteral("Use the API instead"), nullptr, ButtonVariant::ghost,
                               ControlSize::sm);
        connect(m_byHand, &QAbstractButton::clicked, this, &CliWindow::byHandRequested);
        barRow->addWidget(m_byHand);
    } else {
        barRow->addSpacing(Spacing::md);
    }
    column->addWidget(bar);

    QWidget* line = nullptr;
    if (canEdit) {
        auto* button = new CommandButton;
        // While a copy is running the button takes no press, so a second request cannot be sent
        // from here.
        button->setEnabled(!copying);
        connect(button, &QAbstractButton::clicked, this, &CliWindow::copyRequested);
        m_command = button;
        line = button;
    } else {
        line = new Canvas;
    }
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(Spacing::lgPlus, Spacing::lgPlus, Spacing::lgPlus, Spacing::lgPlus);
    lineRow->setSpacing(Spacing::md);
    auto* command = new QHBoxLayout;
    command->setSpacing(Spacing::xxs);
    command->addWidget(new CommandText(canEdit));
    command->addWidget(new TermCursor);
    lineRow->addLayout(command);
    lineRow->addStretch(1);
    if (canEdit) {
        // The spinner takes the place of the copy icon and its word while the copy runs.
        if (copying) {
            lineRow->addWidget(new Spinner(14, Palette::textMuted));
        } else {
            auto* copy = new QHBoxLayout;
            copy->setSpacing(Spacing::xsPlus);
            copy->addWidget(new Icon(Lucide::named(u"copy"), 16, iconWeight, Palette::textMuted));
            copy->addWidget(new TokenLabel(QStringLiteral("Copy"), systemFont(11), Palette::textMuted));
            lineRow->addLayout(copy);
        }
    }
    // Lets a press on the text, the cursor or the icon fall through to the line itself, so the
    // whole width acts as one button. This has to come after the row is filled, since
    // `findChildren` sees only the widgets already in it.
    for (QWidget* child : line->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(line);
}

void CliWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom inset is larger than the others to leave room for the shadow below the panel.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -3);
    paintShadow(painter, shape, radius, ShadowToken::md, true);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, Palette::canvas.on(this));
    // The bar and the line are drawn by the children; the frame goes over them in paintOver.
    painter.setPen(QPen(Palette::line.on(this), 1));
    painter.drawPath(path);
}

} // namespace nolvar

#include "moc_CliWindow.cpp"

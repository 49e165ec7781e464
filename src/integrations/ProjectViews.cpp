/*
 * Builds the list of projects and the list of shipped items from JSON that is already loaded. Each
 * view reads its data once, in its constructor, and has no way to refresh, so new data needs new
 * widgets. Both lists take their pictures from makeProjectIcon and put their content into a titled
 * Part. A click on a ProjectRow leaves through ProjectRows as openRequested with that project's
 * JSON, while WhatShipped only displays.
 */
#include "integrations/ProjectViews.h"

#include "client/Reading.h"
#include "design/Badge.h"
#include "design/Decorative.h"
#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Palette.h"
#include "design/Part.h"
#include "design/Picture.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "integrations/model/ProjectWords.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

namespace nolvar {

namespace {

class Monogram : public QWidget {
public:
    Monogram(QString letter, int size) : m_letter(std::move(letter)), m_size(size) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The limit of 40 is the same as in makeProjectIcon, so that the tile and the picture
        // holding it have equal corners; change both together.
        const double r = m_size < 40 ? Radius::tile : Radius::control;
        path.addRoundedRect(QRectF(rect()), r, r);
        painter.fillPath(path, Palette::brandSoft.on(this));
        painter.setFont(systemFont(m_size <= 20 ? 11 : 13, semibold));
        painter.setPen(Palette::brandText.on(this));
        painter.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    int m_size;
};

} // namespace

// Only `name` and `icon` are read, so WhatShipped can pass a shipped item where it finds no
// project. The widget comes back without a parent, and the layout it is added to gives it one.
QWidget* makeProjectIcon(const JSON& p, int size) {
    auto* monogramView = new Monogram(monogram(readText(p[QStringLiteral("name")])), size);
    auto* picture = new Picture(readText(p[QStringLiteral("icon")]), monogramView);
    picture->setFixedSize(size, size);
    picture->setCornerRadius(size < 40 ? Radius::tile : Radius::control);
    // The row or card beside it carries the project's name.
    setDecorative(picture);
    return picture;
}

ProjectRow::ProjectRow(const JSON& project, QWidget* parent) : QAbstractButton(parent) {
    const QString name = readText(project[QStringLiteral("name")]);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    row->addWidget(makeProjectIcon(project, 32));
    row->addWidget(new TokenLabel(name, systemFont(13, semibold), Palette::text), 1);
    // Without a date there is no age to show, so the badge takes that place at the end of the row.
    const auto at = readDate(project[QStringLiteral("last_event_at")]);
    if (at) {
        auto* ago = new TokenLabel(agoText(*at), systemFont(11), Palette::textMuted);
        ago->setTabularDigits(true);
        row->addWidget(ago);
    } else {
        row->addWidget(new Badge(Badge::Tone::neutral, QStringLiteral("Waiting")));
    }
    // Presses on the icon or the texts must land on the button itself. This has to stay after the
    // last addWidget, because findChildren sees only the widgets that exist by now.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ProjectRow::sizeHint() const {
    return layout()->sizeHint();
}

// With neither hover nor focus nothing is drawn and the background behind the row shows through.
// Strong focus includes focus by click, so a clicked row stays highlighted until the focus moves
// on.
void ProjectRow::paintEvent(QPaintEvent*) {
    if (!m_hover && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
    painter.fillPath(path, Palette::fill.on(this));
}

// paintEvent reads the flag, so each change needs an update() to become visible.
void ProjectRow::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ProjectRow::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

ProjectRows::ProjectRows(const JSONArray& projects, QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const JSON& project : projects) {
        auto* row = new ProjectRow(project);
        // The project is captured by value, since the click comes long after the loop and the
        // array passed in may be gone by then.
        connect(row, &QAbstractButton::clicked, this, [this, project] { emit openRequested(project); });
        column->addWidget(row);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The rows' padding reaches out on every side: the highlight overhangs the column, the text stays in
    // line.
    const QMargins padding(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    layout->addWidget(
        new Part(QStringLiteral("Projects"), std::nullopt, nullptr, new Outset(content, padding)));
}

WhatShipped::WhatShipped(const JSONArray& shipped, const JSONArray& projects, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::xl);
    // One instant and one zone serve both the grouping and the key of today. Reading the clock
    // twice could put the two on different days around midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString today = dayKey(now, zone);
    for (const ShippedDay& day : shippedDays(shipped, now, zone)) {
        auto* block = new QWidget;
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        QFont heading = systemFont(11, semibold);
        heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
        auto* title = new TokenLabel(dayLabel(day.key, today).toUpper(), heading, Palette::textMuted);
        rows->addWidget(title);
        rows->addSpacing(Spacing::sm);
        for (const JSON& item : day.items) {
            // The item itself is the fallback: the first project whose id equals project_id
            // replaces it, and if none does, the picture is made from the item's own fields.
            JSON owner = item;
            const QString id = readText(item[QStringLiteral("project_id")]);
            for (const JSON& project : projects) {
                if (readText(project[QStringLiteral("id")]) == id) {
                    owner = project;
                    break;
                }
            }
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, Spacing::xsPlus, 0, Spacing::xsPlus);
            line->setSpacing(Spacing::md);
            line->addWidget(makeProjectIcon(owner, 20));
            line->addWidget(new TokenLabel(readText(item[QStringLiteral("project")]),
                                           systemFont(13, semibold), Palette::text));
            // The stretch of 1 gives this text the spare width, which keeps the time at the right
            // edge.
            line->addWidget(
                new TokenLabel(readText(item[QStringLiteral("line")]), systemFont(13), Palette::textMuted),
                1);
            const auto at = readDate(item[QStringLiteral("at")]);
            // An item without a date still gets a label, only an empty one, so each line has the
            // same widgets.
            auto* time = new TokenLabel(at ? clockText(*at) : QString(), systemFont(11), Palette::textMuted);
            time->setTabularDigits(true);
            line->addWidget(time);
            // The line was created without a parent; joining the block's layout is what gives its
            // widgets the block as their parent.
            rows->addLayout(line);
        }
        column->addWidget(block);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Part(QStringLiteral("What shipped"), std::nullopt, nullptr, content));
}

} // namespace nolvar

#include "moc_ProjectViews.cpp"

/*
 * Keeps a list of briefs and rebuilds its rows from scratch whenever a new list is set. Each row
 * is a header line (icon, caption, perhaps a lock, and the day at the far end) above the
 * selectable body text. Visibility follows the list: the view starts hidden and each rebuild shows
 * or hides it.
 */
#include "design/BriefView.h"

#include "client/Me.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A brief's text: plain, selectable, wrapping, in the text colour of the appearance it is drawn in.
class BodyLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The colour is checked at each paint, so the text follows a change of appearance. The palette
    // is set only when the colour differs, because setting it asks for another repaint and would
    // otherwise keep the label repainting without end.
    void paintEvent(QPaintEvent* event) override {
        const QColor color = Palette::text.on(this);
        if (palette().color(QPalette::WindowText) != color) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, color);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

BriefView::BriefView(double after, QWidget* parent)
    : QWidget(parent), m_after(after), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::xl);
    hide();
}

bool BriefView::isPersonal(const std::optional<Me>& me, const QString& spaceId) {
    // Before the user is known no brief counts as personal, and outside a team workspace none does
    // either.
    return me && me->workspace.kind == QLatin1String("team") && spaceId == me->personal;
}

void BriefView::setBriefs(const JSONArray& briefs, const std::optional<Me>& me) {
    m_briefs = briefs;
    // Both values must be stored before the rebuild, which reads them from the members.
    m_me = me;
    rebuild();
}

QStringList BriefView::bodies() const {
    QStringList out;
    for (const JSON& brief : m_briefs)
        out.append(brief["body"].text());
    return out;
}

void BriefView::rebuild() {
    // takeAt hands over the layout item but not its widget, so each is deleted on its own. The
    // widget goes later, in case this runs from one of its own events. The closing spacer has no
    // widget.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Today and the day of each brief are taken in the same time zone, so that the two keys
    // compare. The label stays as it is until the next rebuild, even past midnight.
    const QString today = dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
    for (const JSON& brief : m_briefs) {
        auto* row = new QWidget;
        row->setMaximumWidth(640);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing::sm);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(Spacing::sm);
        // A layout of its own gives icon and caption a different gap from the rest of the header.
        auto* label = new QHBoxLayout;
        label->setSpacing(Spacing::xsPlus);
        label->addWidget(new Icon(Lucide::named(u"compass"), 14, iconWeight, Palette::textFaint));
        QFont caps = systemFont(11, semibold);
        caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
        label->addWidget(
            new TokenLabel(QStringLiteral("Where things stand").toUpper(), caps, Palette::textFaint));
        header->addLayout(label);
        if (isPersonal(m_me, brief["workspace_id"].text())) {
            auto* lock = new Icon(Lucide::named(u"lock"), 12, iconWeight, Palette::textFaint);
            lock->setAccessibleName(QStringLiteral("Personal"));
            lock->setObjectName(QStringLiteral("personal"));
            header->addWidget(lock);
        }
        // The stretch pushes the day to the right edge; the fixed spacing keeps a gap when the row
        // is too narrow to stretch.
        header->addStretch(1);
        header->addSpacing(Spacing::sm);
        const std::optional<QDateTime> at = brief["at"].date();
        // A brief without a readable date keeps its day label, with empty text.
        auto* day = new TokenLabel(at ? dayLabel(dayKey(*at, QTimeZone::systemTimeZone()), today) : QString(),
                                   systemFont(11), Palette::textMuted);
        day->setObjectName(QStringLiteral("day"));
        header->addWidget(day);
        column->addLayout(header);
        auto* body = new BodyLabel;
        // Without this the label would guess the format, and text that looks like markup would be
        // rendered instead of shown as written.
        body->setTextFormat(Qt::PlainText);
        body->setText(brief["body"].text());
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->setFont(systemFont(15));
        body->setObjectName(QStringLiteral("body"));
        column->addWidget(body);
        m_layout->addWidget(row);
    }
    // The room below belongs to the list as a whole, so it is added once after the last row;
    // fractions are dropped (12.8 gives 12).
    if (!m_briefs.empty())
        m_layout->addSpacing(int(m_after));
    // Showing a widget without a parent opens it as a window, so place the view in its parent
    // before giving it briefs.
    setVisible(!m_briefs.empty());
}

} // namespace nolvar

#include "moc_BriefView.cpp"

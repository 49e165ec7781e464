/*
 * Shows the briefs of one subject as a column of rows, each a header line over a selectable body
 * text. setQuery starts load, which awaits the reply, stores it in m_briefs and calls rebuild;
 * rebuild then makes every row anew from m_briefs. It also runs on meChanged, since the lock in a
 * header depends on the current user. A generation counter, raised by each load, lets only the
 * latest reply reach the view.
 */
#include "brain/screens/BriefView.h"

#include "client/Me.h"
#include "client/Reading.h"
#include "design/Fonts.h"
#include "design/Format.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A brief's text: plain, selectable, wrapping, in the text colour of the appearance it is drawn in.
class BodyLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor color = Palette::text.on(this);
        // The colour is looked up at paint time, so the text follows a change of appearance. The
        // comparison matters: setPalette asks for another paint, and setting it each time would
        // repaint without end.
        if (palette().color(QPalette::WindowText) != color) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, color);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

BriefView::BriefView(AppModel& app, double after, QWidget* parent)
    : QWidget(parent), m_app(app), m_after(after), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(24);
    hide();
    connect(&m_app, &AppModel::meChanged, this, &BriefView::rebuild);
}

BriefView::~BriefView() {
    m_scope.cancel();
}

// A reply that is no object, or whose "briefs" is neither an array nor a string, gives an empty
// list.
JSONArray BriefView::readBriefs(const JSON& reply) {
    if (!reply.isObject())
        return {};
    const JSON member = reply["briefs"];
    return member.isArray() || member.isString() ? readList(member) : JSONArray{};
}

bool BriefView::isPersonal(const std::optional<Me>& me, const QString& spaceId) {
    return me && me->workspace.kind == QLatin1String("team") && spaceId == me->personal;
}

void BriefView::setQuery(const Query& query) {
    // m_asked marks that a query was set before. Without it a first query that is empty would
    // equal the default m_query and never load.
    if (m_asked && query == m_query)
        return;
    m_asked = true;
    m_query = query;
    // The load of the old subject ends as a failure would: its briefs go.
    if (m_loading && !m_briefs.empty()) {
        // Briefs of A stay visible while B loads, but if C is set before B has answered, A's go at
        // once.
        m_briefs.clear();
        rebuild();
    }
    // Cancelling comes before load, because the new request runs in the same scope and would be
    // cancelled too.
    m_scope.cancel();
    load();
}

QStringList BriefView::bodies() const {
    QStringList out;
    for (const JSON& brief : m_briefs)
        out.append(brief["body"].text());
    return out;
}

QCoro::Task<> BriefView::load() {
    QPointer<BriefView> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    API::Query items;
    for (auto it = m_query.cbegin(); it != m_query.cend(); ++it)
        items.push_back({it.key(), it.value()});
    const Result<JSON> reply = co_await API(&m_scope).get(QStringLiteral("/api/brain/brief"), items);
    // The view may be gone after the wait, so self is tested before any member is read. If load 1
    // is waiting when load 2 starts, its reply finds 1 against 2 and leaves m_loading, the briefs
    // and the signal to load 2.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_briefs = reply ? readBriefs(*reply) : JSONArray{};
    rebuild();
    emit loadFinished();
}

void BriefView::rebuild() {
    // takeAt hands over only the layout item; the row is still a child of the view and needs its
    // own deletion. The spacing at the end has no widget.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QString today = dayKey(QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
    for (const JSON& brief : m_briefs) {
        auto* row = new QWidget;
        row->setMaximumWidth(640);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(8);
        auto* label = new QHBoxLayout;
        label->setSpacing(6);
        label->addWidget(new Icon(Lucide::named(u"compass"), 14, iconWeight, Palette::textFaint));
        QFont caps = systemFont(11, semibold);
        caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
        label->addWidget(
            new TokenLabel(QStringLiteral("Where things stand").toUpper(), caps, Palette::textFaint));
        header->addLayout(label);
        if (isPersonal(m_app.me(), brief["workspace_id"].text())) {
            auto* lock = new Icon(Lucide::named(u"lock"), 12, iconWeight, Palette::textFaint);
            lock->setAccessibleName(QStringLiteral("Personal"));
            lock->setObjectName(QStringLiteral("personal"));
            header->addWidget(lock);
        }
        header->addStretch(1);
        header->addSpacing(8);
        const std::optional<QDateTime> at = brief["at"].date();
        // A brief without a readable date keeps an empty day label.
        auto* day = new TokenLabel(at ? dayLabel(dayKey(*at, QTimeZone::systemTimeZone()), today) : QString(),
                                   systemFont(11), Palette::textMuted);
        day->setObjectName(QStringLiteral("day"));
        header->addWidget(day);
        column->addLayout(header);
        auto* body = new BodyLabel;
        // Plain text keeps QLabel from reading markup in a body as rich text.
        body->setTextFormat(Qt::PlainText);
        body->setText(brief["body"].text());
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->setFont(systemFont(15));
        body->setObjectName(QStringLiteral("body"));
        column->addWidget(body);
        m_layout->addWidget(row);
    }
    // The gap below belongs to the view, so it vanishes with the last brief; int drops any
    // fraction of m_after.
    if (!m_briefs.empty())
        m_layout->addSpacing(int(m_after));
    setVisible(!m_briefs.empty());
}

} // namespace nolvar

#include "brain/screens/GatheredColumn.h"

#include "brain/screens/BrainModel.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A line whose whole rectangle opens its entry, when it names one.
class LineButton : public QWidget {
public:
    LineButton(const GatheredLine& line, std::function<void(const QString&)> open)
        : m_id(line.memoryId), m_open(std::move(open)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* main = new TokenLabel(line.main, systemFont(13), Palette::text);
        main->setWordWrap(true);
        main->setObjectName(QStringLiteral("main"));
        layout->addWidget(main);
        if (!line.second.isEmpty()) {
            auto* second = new TokenLabel(line.second, systemFont(11), Palette::textFaint);
            second->setObjectName(QStringLiteral("second"));
            layout->addWidget(second);
        }
        setAccessibleName(line.main);
        if (!m_id.isEmpty()) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::TabFocus);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            !m_id.isEmpty())
            m_open(m_id);
    }

private:
    QString m_id;
    std::function<void(const QString&)> m_open;
};

QList<GatheredLine> readLines(const JSON& gathered, const QString& key, int limit, bool action) {
    QList<GatheredLine> out;
    for (const JSON& element : BrainModel::readMembers(gathered, key)) {
        if (out.size() >= limit)
            break;
        GatheredLine line;
        line.memoryId = element["memory_id"].text();
        if (action) {
            line.main = element["task"].text();
            QStringList second;
            for (const char* part : {"owner", "title"})
                if (const QString text = element[part].text(); !text.isEmpty())
                    second.append(text);
            line.second = second.join(QStringLiteral(" · "));
        } else {
            line.main = element["text"].text();
            line.second = element["title"].text();
        }
        out.append(line);
    }
    return out;
}

} // namespace

GatheredColumn::GatheredColumn(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::xxl);
    hide();
}

QList<GatheredLine> GatheredColumn::actions(const JSON& gathered) {
    return readLines(gathered, QStringLiteral("actions"), maxActions, true);
}

QList<GatheredLine> GatheredColumn::decisions(const JSON& gathered) {
    return readLines(gathered, QStringLiteral("decisions"), maxDecisions, false);
}

QList<QWidget*> GatheredColumn::lineWidgets() const {
    return m_lineWidgets;
}

void GatheredColumn::setGathered(const JSON& gathered) {
    if (gathered == m_gathered && (!m_lineWidgets.isEmpty() || isEmpty()))
        return;
    m_gathered = gathered;
    m_actions = actions(gathered);
    m_decisions = decisions(gathered);
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_lineWidgets.clear();
    if (!m_actions.isEmpty())
        m_layout->addWidget(
            section(QStringLiteral("Action points"), QStringLiteral("circle-dot"), m_actions));
    if (!m_decisions.isEmpty())
        m_layout->addWidget(section(QStringLiteral("Decided"), QStringLiteral("gavel"), m_decisions));
    m_layout->addStretch(1);
    setVisible(!isEmpty());
}

QWidget* GatheredColumn::section(const QString& title, const QString& icon,
                                 const QList<GatheredLine>& lines) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::md);
    auto* heading = new QWidget;
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xsPlus);
    row->addWidget(new Icon(Lucide::named(icon), 14, iconWeight, Palette::textFaint));
    QFont font = systemFont(11, semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
    row->addWidget(new TokenLabel(title.toUpper(), font, Palette::textFaint));
    row->addStretch(1);
    column->addWidget(heading);
    QPointer<GatheredColumn> self(this);
    for (const GatheredLine& line : lines) {
        auto* widget = new LineButton(line, [self](const QString& id) {
            if (self)
                emit self->openRequested(id);
        });
        m_lineWidgets.append(widget);
        column->addWidget(widget);
    }
    return box;
}

} // namespace nolvar

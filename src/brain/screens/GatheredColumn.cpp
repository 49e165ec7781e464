/*
 * Turns the gathered JSON into up to two titled sections of lines, action points above decisions.
 * setGathered drives it: it reads both lists through readLines, discards the old widgets and has
 * section build a box for each list that isn't empty. A line with a memory id becomes a LineButton
 * whose click emits openRequested with that id; a line without one is a plain widget.
 * m_lineWidgets holds the line widgets in the order they are drawn.
 */
#include "brain/screens/GatheredColumn.h"

#include "brain/model/BrainModel.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A line's texts: the main one, and under it who and which entry.
void fillLine(QWidget* widget, const GatheredLine& line) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* main = new TokenLabel(line.main, systemFont(13), Palette::text);
    main->setWordWrap(true);
    main->setObjectName(QStringLiteral("main"));
    layout->addWidget(main);
    // Without a second text no label is made, so the line takes no empty row.
    if (!line.second.isEmpty()) {
        auto* second = new TokenLabel(line.second, systemFont(11), Palette::textFaint);
        second->setObjectName(QStringLiteral("second"));
        layout->addWidget(second);
    }
    // The texts sit in child labels, so the widget itself needs them as name and description for
    // assistive technology.
    widget->setAccessibleName(line.main);
    widget->setAccessibleDescription(line.second);
}

// A line that names an entry: a button over its whole rectangle that opens it, from the pointer, Space or
// Return; the keyboard reaches it with Tab.
class LineButton : public QAbstractButton {
public:
    explicit LineButton(const GatheredLine& line) {
        // This installs the layout that heightForWidth asks, so it must run before any size is
        // computed.
        fillLine(this, line);
        setCursor(Qt::PointingHandCursor);
        // With TabFocus a mouse click opens the entry without moving the keyboard focus here.
        setFocusPolicy(Qt::TabFocus);
        // A button's policy holds it to one line's height; its wrapped text needs what its layout asks.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    // The base class leaves painting pure virtual; the child labels draw themselves, so there is
    // nothing to add.
    void paintEvent(QPaintEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override {
        // The keypad's Enter arrives with KeypadModifier set, so that flag is masked out;
        // Shift+Return and the like go on to the base class, which also handles Space. A held key
        // is accepted but clicks only on its first press.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat())
                click();
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// Reads the list under `key` in its order, up to `limit` lines. With `action` the main text is the
// task and the second joins the owner and title that aren't empty: "Ana" and "Plan" give "Ana ·
// Plan", a title alone gives "Plan" with no separator. Otherwise they are the text and the title.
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
    // Equal data leaves the widgets standing, so a repeated call doesn't take the focus from a
    // line.
    if (gathered == m_gathered && (!m_lineWidgets.isEmpty() || isEmpty()))
        return;
    m_gathered = gathered;
    m_actions = actions(gathered);
    m_decisions = decisions(gathered);
    // deleteLater lets a button outlive its own click, should a receiver of openRequested call
    // setGathered again.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // These pointers lead to widgets about to be deleted. The list is emptied before section runs,
    // because section appends the new ones to it.
    m_lineWidgets.clear();
    if (!m_actions.isEmpty())
        m_layout->addWidget(
            section(QStringLiteral("Action points"), QStringLiteral("circle-dot"), m_actions));
    if (!m_decisions.isEmpty())
        m_layout->addWidget(section(QStringLiteral("Decided"), QStringLiteral("gavel"), m_decisions));
    // The stretch takes the spare height, keeping the sections at the top.
    m_layout->addStretch(1);
    setVisible(!isEmpty());
}

// Returns a box without a parent, which the caller's addWidget gives to the column; it also
// appends each line's widget to m_lineWidgets.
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
        QWidget* widget = nullptr;
        if (line.memoryId.isEmpty()) {
            // It opens nothing, so it is no button.
            widget = new QWidget;
            fillLine(widget, line);
        } else {
            auto* button = new LineButton(line);
            // The handler keeps its own copy of the id, because `line` refers into a list that the
            // next setGathered replaces.
            const QString id = line.memoryId;
            connect(button, &QAbstractButton::clicked, this, [self, id] {
                if (self)
                    emit self->openRequested(id);
            });
            widget = button;
        }
        m_lineWidgets.append(widget);
        column->addWidget(widget);
    }
    return box;
}

} // namespace nolvar

#include "moc_GatheredColumn.cpp"

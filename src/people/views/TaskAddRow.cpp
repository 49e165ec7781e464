/*
 * Builds the bar for writing a task and keeps its parts in step. The title and the details are two
 * rows of one flow, and an event filter on their container sets the width each asks for, so they
 * share a line or stack as the card's width allows. A change of the title switches "Add", while
 * Return and a click meet in one check before the request goes out. The due text is a label inside
 * the picker's face, rewritten when the picked day changes. The getters read the widgets at the
 * moment of the call.
 */
#include "people/views/TaskAddRow.h"

#include "design/DayPicker.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/MCard.h"
#include "design/Metrics.h"
#include "design/OwnToggle.h"
#include "design/Palette.h"
#include "design/Popover.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The edit has no parent yet; the layout it is added to gives it one.
QLineEdit* plainEdit(const QString& placeholder, int fontSize) {
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    styleEditor(edit, fontSize);
    return edit;
}

// A row of the flow whose width the add row sets: it asks for that width and still narrows below it.
class WideRow : public QWidget {
public:
    // An unchanged width must end here: the spread runs on resizes that its own widths can cause,
    // and this stops the round.
    void setWidth(int width) {
        if (width == m_width)
            return;
        m_width = width;
        updateGeometry();
    }
    // A set width of 0 leaves the natural one, since the larger of the two wins.
    QSize sizeHint() const override {
        const QSize natural = QWidget::sizeHint();
        return {std::max(m_width, natural.width()), natural.height()};
    }

private:
    int m_width = 0;
};

// Spreads the add row over its card: on one line the title takes what the details leave, so "Add" ends
// the bar; on two lines each row takes the whole width, and "Add" ends the second.
class Spread : public QObject {
public:
    // Reads the title row's least width once, so that row needs its layout and children before
    // this runs.
    Spread(QWidget* inside, WideRow* title, WideRow* details)
        : QObject(inside), m_inside(inside), m_title(title), m_details(details),
          m_least(title->minimumSizeHint().width()) {
        inside->installEventFilter(this);
        details->installEventFilter(this);
    }

protected:
    // Only watches: false lets the event go on to its widget. A layout request in the details
    // means their content changed its size, for instance through a longer due label.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((watched == m_inside && event->type() == QEvent::Resize) ||
            (watched == m_details && event->type() == QEvent::LayoutRequest))
            spread();
        return false;
    }

private:
    void spread() {
        const int width = m_inside->width();
        // Asks the layout and not the row, whose own hint is raised by the width set below. Once
        // stacked at 600, the row would go on reporting 600 and would not fit beside the title
        // again when the card grows to 700.
        const int details = m_details->layout() ? m_details->layout()->sizeHint().width() : 0;
        // With a least title of 226 and details of 400, one line needs 226 + 8 + 400 = 634. At 700
        // the title gets 700 - 8 - 400 = 292; at 600 both rows ask for 600 and wrap.
        if (m_least + gap + details <= width) {
            m_title->setWidth(width - gap - details);
            m_details->setWidth(0);
        } else {
            m_title->setWidth(width);
            m_details->setWidth(width);
        }
    }

    // Has to agree with the spacing given to the flow; if it were smaller, the two rows would come
    // out too wide for one line.
    static constexpr int gap = 8;
    QWidget* m_inside;
    WideRow* m_title;
    WideRow* m_details;
    int m_least;
};

} // namespace

TaskAddRow::TaskAddRow(const std::optional<Me>& me, QWidget* parent)
    : QWidget(parent), m_title(plainEdit(QStringLiteral("Add a task"), 15)),
      m_owner(plainEdit(QStringLiteral("Who"), 13)),
      m_dueText(new TokenLabel(QStringLiteral("When"), systemFont(13), Palette::textFaint)),
      m_own(new OwnToggle(me, false)),
      m_add(new MButton(QStringLiteral("Add"), nullptr, ButtonVariant::primary, ControlSize::sm)) {
    m_title->setAccessibleName(QStringLiteral("New task"));
    m_title->setMinimumSize(192, 36);

    auto* titleRow = new WideRow;
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(Spacing::sm, 0, 0, 0);
    titleLayout->setSpacing(Spacing::sm);
    titleLayout->addWidget(new Icon(Lucide::named(u"plus"), 18, iconWeight, Palette::textFaint));
    titleLayout->addWidget(m_title, 1);
    // Left margin, icon, spacing and the least width of the edit, 226 in all; it changes together
    // with the minimum size set on the title.
    titleRow->setMinimumWidth(8 + 18 + 8 + 192);

    auto* who = new QWidget;
    auto* whoLayout = new QHBoxLayout(who);
    whoLayout->setContentsMargins(Spacing::sm, 0, Spacing::sm, 0);
    whoLayout->setSpacing(Spacing::xsPlus);
    whoLayout->addWidget(new Icon(Lucide::named(u"user"), 15, iconWeight, Palette::textMuted));
    m_owner->setFixedWidth(80);
    m_owner->setAccessibleName(QStringLiteral("Who"));
    whoLayout->addWidget(m_owner);
    who->setFixedHeight(36);

    auto* face = new QWidget;
    auto* faceLayout = new QHBoxLayout(face);
    faceLayout->setContentsMargins(Spacing::sm, 0, Spacing::sm, 0);
    faceLayout->setSpacing(Spacing::xsPlus);
    faceLayout->addWidget(new Icon(Lucide::named(u"calendar"), 15, iconWeight, Palette::textMuted));
    faceLayout->addWidget(m_dueText);
    face->setFixedHeight(36);
    m_due = new DayPicker(face, QString(), std::nullopt, std::nullopt, true);
    m_due->setAccessibleName(QStringLiteral("When"));

    auto* details = new WideRow;
    auto* detailsLayout = new QHBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(Spacing::sm);
    detailsLayout->addWidget(who);
    detailsLayout->addWidget(m_due);
    detailsLayout->addWidget(m_own);
    // Takes up space only when the row is wider than its content, which is the two-line case.
    detailsLayout->addStretch(1);
    detailsLayout->addWidget(m_add);

    auto* inside = new QWidget;
    auto* flow = new FlowLayout(Spacing::sm, std::nullopt, FlowAlignment::leading, inside);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(titleRow);
    flow->addWidget(details);
    // Comes after both rows are filled, as it measures the title row at once. The container is its
    // parent and deletes it.
    new Spread(inside, titleRow, details);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MCard(Spacing::sm, inside));

    connect(m_title, &QLineEdit::textChanged, this, &TaskAddRow::updateAdd);
    connect(m_title, &QLineEdit::returnPressed, this, &TaskAddRow::requestAdd);
    connect(m_add, &QAbstractButton::clicked, this, &TaskAddRow::requestAdd);
    connect(m_due, &DayPicker::valueChanged, this, &TaskAddRow::updateDue);
    // The title has not changed yet, so no signal has set the button; this starts it disabled.
    updateAdd();
}

QString TaskAddRow::title() const {
    return m_title->text();
}
QString TaskAddRow::owner() const {
    return m_owner->text();
}
QString TaskAddRow::due() const {
    return m_due->value();
}
bool TaskAddRow::personal() const {
    return m_own->isOn();
}

// Clearing a filled title also disables "Add" through textChanged. The due label is refreshed
// directly, so it returns to "When" whether or not setValue signals a change.
void TaskAddRow::clear() {
    m_title->clear();
    m_owner->clear();
    m_due->setValue(QString());
    updateDue();
}

void TaskAddRow::setMe(const std::optional<Me>& me) {
    m_own->setMe(me);
}

void TaskAddRow::focusTitle() {
    m_title->setFocus(Qt::OtherFocusReason);
}

// Trims only for the test: three spaces keep the button off, but title() still returns the text
// with its spaces.
void TaskAddRow::updateAdd() {
    m_add->setEnabled(!m_title->text().trimmed().isEmpty());
}

void TaskAddRow::updateDue() {
    const QString due = m_due->value();
    if (due.isEmpty()) {
        m_dueText->setText(QStringLiteral("When"));
        m_dueText->setColor(Palette::textFaint);
    } else {
        m_dueText->setText(shortDayLabel(due, m_due->today()));
        m_dueText->setColor(Palette::text);
    }
}

// Tests the title again because Return comes from the edit, whatever state the button is in.
void TaskAddRow::requestAdd() {
    if (!m_title->text().trimmed().isEmpty())
        emit addRequested();
}

} // namespace nolvar

#include "moc_TaskAddRow.cpp"

/*
 * Shows which Figma links a space follows and its recent files, and lets those who may edit follow
 * or unfollow. The constructor sets up the fixed parts: the heading, an empty holder for the
 * lists, and the link line. Showing the widget calls the model's load(); dataChanged then runs
 * rebuild(), which swaps in fresh lists. Follow and the bin buttons call the model and leave the
 * lists alone, so what they change reaches the screen through dataChanged.
 */
#include "integrations/FigmaOptions.h"

#include "client/Reading.h"
#include "design/BrandText.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Outset.h"
#include "design/Palette.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "design/wording/Format.h"
#include "integrations/model/FigmaModel.h"
#include "integrations/model/ProjectWords.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QWidget* heading(const QString& text) {
    return new BrandLabel(text, BrandText{TextStep::lg, true, QFont::Normal});
}

} // namespace

FigmaOptions::FigmaOptions(AppModel& app, const QString& space, QWidget* parent)
    : QWidget(parent), m_model(new FigmaModel(app, space, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    column->addWidget(heading(QStringLiteral("Following")));
    // An empty holder that marks the place of the lists. The first rebuild() replaces it through
    // the layout, so it has to be in the column from the start.
    m_lists = new QWidget;
    new QVBoxLayout(m_lists);
    m_lists->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_lists);
    m_line = new QWidget;
    auto* line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Spacing::sm);
    m_link = new InputField(QStringLiteral("https://www.figma.com/board/…"));
    m_link->setAccessibleName(QStringLiteral("Figma link"));
    m_follow = new MButton(QStringLiteral("Follow"), nullptr, ButtonVariant::primary, ControlSize::md);
    line->addWidget(m_link, 1);
    line->addWidget(m_follow);
    // Hidden until a rebuild has asked the model whether this person may edit.
    m_line->setVisible(false);
    column->addWidget(m_line);
    column->addStretch(1);

    connect(m_link, &InputField::textChanged, this, &FigmaOptions::updateFollow);
    // Return in the link is Follow's press.
    m_link->setSubmit(m_follow);
    connect(m_follow, &QAbstractButton::clicked, this, [this] { follow(this); });
    connect(m_model, &FigmaModel::dataChanged, this, &FigmaOptions::rebuild);
    // The link starts empty and no change signal has come yet, so this call gives Follow its
    // first, disabled state.
    updateFollow();
}

void FigmaOptions::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->load();
}

void FigmaOptions::updateFollow() {
    m_follow->setEnabled(!m_link->text().trimmed().isEmpty());
}

// Static with a guarded pointer, because the widget can be destroyed while the model works; the
// pointer is checked again after the wait.
QCoro::Task<> FigmaOptions::follow(QPointer<FigmaOptions> self) {
    if (!self)
        co_return;
    auto call = self->m_model->follow(self->m_link->text());
    const bool followed = co_await std::move(call);
    // A link that could not be followed stays in the field, ready to be corrected or tried again.
    if (self && followed)
        self->m_link->setText(QString());
}

void FigmaOptions::rebuild() {
    auto* follows = new QWidget;
    auto* column = new QVBoxLayout(follows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const JSONArray followed = m_model->follows();
    const bool canEdit = m_model->canEdit();
    if (!followed.empty()) {
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const JSON& follow : followed) {
            const QString name = readText(follow[QStringLiteral("name")]);
            QWidget* trailing = nullptr;
            if (canEdit) {
                auto* stop =
                    new IconButton(Lucide::named(u"trash-2"), QStringLiteral("Stop following ") + name);
                QPointer<FigmaModel> model(m_model);
                // The lambda keeps its own copy of the entry, since the list it came from is gone
                // once this method returns.
                connect(stop, &QAbstractButton::clicked, this, [model, follow] {
                    if (model)
                        model->unfollow(follow);
                });
                trailing = stop;
            }
            rows->addWidget(
                new Row(name, capitalised(readText(follow[QStringLiteral("type")])), nullptr, trailing));
        }
        column->addWidget(Outset::vertical(list, Spacing::md));
        if (canEdit)
            column->addSpacing(Spacing::sm);
    } else if (m_model->data()) {
        // Needs loaded data with an empty list in it. Before the data is there the place stays
        // blank, so loading is not mistaken for following nothing.
        column->addWidget(new TokenLabel(QStringLiteral("Nothing yet."), systemFont(13), Palette::textMuted));
    }

    auto* lately = new QWidget;
    auto* stack = new QVBoxLayout(lately);
    stack->setContentsMargins(0, Spacing::lg, 0, 0);
    stack->setSpacing(Spacing::lg);
    const JSONArray files = m_model->files();
    if (!files.empty()) {
        stack->addWidget(heading(QStringLiteral("Lately")));
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const JSON& file : files) {
            // Empty parts are dropped before joining, so no stray dot appears: a file with a type
            // and a time but no `by` gets two parts with one dot between them.
            QStringList parts;
            for (const QString& part :
                 {capitalised(readText(file[QStringLiteral("type")])), readText(file[QStringLiteral("by")]),
                  agoText(readDate(file[QStringLiteral("at")]))})
                if (!part.isEmpty())
                    parts.append(part);
            rows->addWidget(
                new Row(readText(file[QStringLiteral("name")]), parts.join(QStringLiteral(" \u00b7 "))));
        }
        stack->addWidget(Outset::vertical(list, Spacing::md));
    }
    lately->setVisible(!files.empty());

    // The constructor gave this widget a QVBoxLayout, which is what makes the cast valid.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    // The new lists take the old ones' position in the column. replaceWidget does not delete the
    // widget it takes out, so that is done by hand.
    outer->replaceWidget(m_lists, follows);
    delete m_lists;
    m_lists = follows;
    if (m_lately) {
        outer->replaceWidget(m_lately, lately);
        delete m_lately;
    } else {
        // The first time there is nothing to replace: the section goes right after the link line,
        // ahead of the stretch that ends the column.
        outer->insertWidget(outer->indexOf(m_line) + 1, lately);
    }
    m_lately = lately;
    m_line->setVisible(canEdit);
}

} // namespace nolvar

#include "moc_FigmaOptions.cpp"

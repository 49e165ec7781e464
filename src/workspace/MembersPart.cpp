/*
 * Lists a workspace's members and lets a user with the right to manage them add people, change
 * roles and remove members. load() only starts the model's request; the rows come when the model
 * signals membersChanged and showRows() builds them again from its list. The dialog, the role
 * pickers and the remove buttons pass their values to the model and leave the rows alone, so a row
 * changes only with the next membersChanged. What runs after an add or a removal holds the part
 * through a QPointer, because the part may be gone by then.
 */
#include "workspace/MembersPart.h"

#include "client/Reading.h"
#include "design/AccessibleRole.h"
#include "design/Avatar.h"
#include "design/Badge.h"
#include "design/BrandText.h"
#include "design/Dialog.h"
#include "design/Field.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/KeysLanding.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/NoticeLine.h"
#include "design/Outset.h"
#include "design/Palette.h"
#include "design/Row.h"
#include "design/SelectField.h"
#include "session/AppModel.h"
#include "workspace/model/MembersModel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// The dialog and the pickers in the rows both take their choices from here, so they offer the same
// roles in the same order.
QList<SelectOption> roleOptions() {
    QList<SelectOption> options;
    for (const auto& [value, label] : MembersModel::roles())
        options.append({value, label});
    return options;
}

// The constructor finds this box again by its object name: it is made as an argument of the base
// class, before the part has a member to keep it in.
QWidget* actionBox() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("membersAction"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Returns the Outset around the list, not the list itself. The constructor takes the list out
// again with content(), and its cast there holds only while this returns an Outset.
QWidget* listBox() {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The rows' padding reaches into the part's margin above and below.
    return Outset::vertical(list, Spacing::md);
}

} // namespace

MembersPart::MembersPart(AppModel& app, const Space& space, QWidget* parent)
    // The count starts at one so that its label exists; it shows the list's length from the first reply.
    : Part(QStringLiteral("Members"), 1, actionBox(), listBox(), parent), m_app(app),
      m_model(new MembersModel(app, space, this)), m_list(static_cast<Outset*>(content())->content()) {
    // "Add someone" shows once the service says the user may add.
    m_open = new MButton(QStringLiteral("Add someone"), &Lucide::named(u"plus"), ButtonVariant::primary,
                         ControlSize::sm);
    m_open->hide();
    if (auto* action = findChild<QWidget*>(QStringLiteral("membersAction")))
        action->layout()->addWidget(m_open);
    // The number of members is unknown until the first reply, so the label that the count of one
    // brought about is blanked here and written by showRows().
    if (countLabel())
        countLabel()->setText(QString());

    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Spacing::lg);
    m_email = new InputField;
    m_email->setAccessibleName(QStringLiteral("Email"));
    stack->addWidget(new Field(QStringLiteral("Email"), m_email));
    m_name = new InputField;
    m_name->setAccessibleName(QStringLiteral("Name"));
    stack->addWidget(new Field(QStringLiteral("Name"), m_name));
    m_role = new SelectField(roleOptions(), QStringLiteral("member"));
    m_role->setAccessibleName(QStringLiteral("As"));
    stack->addWidget(new Field(QStringLiteral("As"), m_role));
    auto* cancel = new MButton(QStringLiteral("Cancel"), nullptr, ButtonVariant::ghost, ControlSize::md);
    m_add = new MButton(QStringLiteral("Add"), nullptr, ButtonVariant::primary, ControlSize::md);
    // Matches the empty address the dialog starts with; the textChanged handler below turns the
    // button on.
    m_add->setEnabled(false);
    m_dialog = new Dialog(this, QStringLiteral("Add someone"), std::nullopt, false, body, {cancel, m_add});
    m_spoken = new NoticeLine(systemFont(13), Palette::textMuted, this);
    // No layout holds this line and it has no size, so it takes no room on screen.
    m_spoken->setFixedSize(0, 0);

    // The address never keeps white space at its ends.
    connect(m_email, &InputField::textChanged, this, [this](const QString& text) {
        // Writing the trimmed text back is meant to bring this handler round again, so the first
        // run leaves the button alone: "ana " becomes "ana", and the second run finds nothing to
        // trim and enables Add. Spaces alone end as an empty text, which disables it.
        const QString trimmed = text.trimmed();
        if (trimmed != text) {
            m_email->setText(trimmed);
            return;
        }
        m_add->setEnabled(!trimmed.isEmpty());
    });
    connect(m_open, &QAbstractButton::clicked, m_dialog, &Dialog::present);
    connect(cancel, &QAbstractButton::clicked, m_dialog, &Dialog::dismiss);
    connect(m_add, &QAbstractButton::clicked, this, &MembersPart::add);
    m_email->setSubmit(m_add);
    m_name->setSubmit(m_add);
    connect(m_model, &MembersModel::membersChanged, this, &MembersPart::showRows);
}

// The task only tells when the request is over; the rows are drawn by way of membersChanged.
QCoro::Task<> MembersPart::load() {
    return m_model->load();
}

void MembersPart::add() {
    // The button is off while the address is empty; this keeps the same rule for the request
    // itself.
    if (m_email->text().isEmpty())
        return;
    QPointer<MembersPart> self(this);
    // An address typed while the add ran is the next one: the dialog stays with it.
    Dialog::closeAfterSave(
        m_dialog->card(),
        [this] { return m_model->add(m_email->text(), m_name->text(), m_role->value().toString()); },
        [self] {
            if (!self)
                return;
            self->m_dialog->dismiss();
            // Only the two texts are cleared: the role stays as picked for the next person.
            self->m_email->setText(QString());
            self->m_name->setText(QString());
        });
}

void MembersPart::removeMember(const QString& id, const QString& title) {
    // The coroutine outlives this call and with it the lambda object. It therefore captures
    // nothing and takes what it needs as parameters, which are kept in the coroutine's own frame.
    auto run = [](QPointer<MembersPart> part, QString title, QCoro::Task<bool> removing) -> QCoro::Task<> {
        const bool removed = co_await std::move(removing);
        if (!part || !removed)
            co_return;
        // Clearing first makes the next text a change even when it equals the last one, as when
        // two members with the same title are removed one after the other.
        part->m_spoken->tell(QString());
        part->m_spoken->tell(QStringLiteral("Removed ") + title + QStringLiteral(" from the workspace"));
    };
    run(QPointer<MembersPart>(this), title, m_model->remove(id));
}

void MembersPart::showRows() {
    const JSONArray& members = m_model->members();
    const bool can = m_model->canManage();
    if (countLabel())
        countLabel()->setText(Part::countText(int(members.size())));
    m_open->setVisible(can);
    // Deleting a row takes its trailing controls with it and takes the row out of the layout. The
    // list must be cleared too, or rows() would hand out dead pointers.
    qDeleteAll(m_rows);
    m_rows.clear();
    const QString own = m_app.me() ? m_app.me()->account.id : QString();
    // Read once, so that the lines of all rows are worked out against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QPointer<MembersModel> model(m_model);
    for (const JSON& member : members) {
        const QString id = readText(member.member(QStringLiteral("id")));
        const QString title = MembersModel::title(member);
        const QString role = readText(member.member(QStringLiteral("role")));
        QWidget* trailing = nullptr;
        // The model decides member by member, from the right to manage and the user's own id,
        // whether the row gets controls or just a badge.
        if (MembersModel::isManageable(member, can, own)) {
            trailing = new QWidget;
            auto* row = new QHBoxLayout(trailing);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(Spacing::sm);
            auto* picker = new SelectField(roleOptions(), role, true);
            picker->setFixedWidth(112);
            picker->setAccessibleName(QStringLiteral("Role of ") + title);
            // The picker shows the role the service holds; the reload after the change brings the new one.
            picker->setHeld(true);
            connect(picker, &SelectField::picked, this, [model, id](const QVariant& chosen) {
                if (model)
                    model->setRole(id, chosen.toString());
            });
            row->addWidget(picker);
            auto* remove = new IconButton(Lucide::named(u"x"), QStringLiteral("Remove from the workspace"),
                                          ControlSize::md, false, ButtonVariant::ghost);
            remove->setAccessibleName(QStringLiteral("Remove ") + title +
                                      QStringLiteral(" from the workspace"));
            connect(remove, &QAbstractButton::clicked, this, [this, id, title] { removeMember(id, title); });
            row->addWidget(remove);
        } else {
            // Whatever is not "owner" reads as "Member" here, an empty role included.
            const bool owner = role == QLatin1String("owner");
            trailing = new Badge(owner ? Badge::Tone::brand : Badge::Tone::neutral,
                                 owner ? QStringLiteral("Owner") : QStringLiteral("Member"));
        }
        auto* avatar = new Avatar(readText(member.member(QStringLiteral("avatar"))), title, 32);
        auto* line = new Row(title, MembersModel::subLine(member, now), avatar, trailing);
        line->setAccessibleName(title);
        line->setAccessibleDescription(MembersModel::subLine(member, now));
        setAccessibleRole(line, QAccessible::ListItem);
        line->setFocusPolicy(Qt::TabFocus);
        // The mark is made from the id, so a row built after a reload carries the same mark as the
        // one it replaces.
        KeysLanding::markThing(line, QStringLiteral("member:") + id);
        m_list->layout()->addWidget(line);
        m_rows.append(line);
    }
}

} // namespace nolvar

#include "moc_MembersPart.cpp"

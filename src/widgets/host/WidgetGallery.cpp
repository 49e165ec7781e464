/*
 * Lists each kind in the widget catalog with a preview and an Add button for every size it comes
 * in. The constructor builds the scrolling list once, and refresh empties and refills it, so it
 * can be called again for a new time. Previews are made by makeWidgetFace, as placed widgets are,
 * but take neither clicks nor focus. Add only emits addRequested with the kind and family; placing
 * the widget is left to the receiver.
 */
#include "widgets/host/WidgetGallery.h"

#include "design/AccessibleRole.h"
#include "design/Decorative.h"
#include "design/Fonts.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace nolvar {

namespace {

// The gallery's canvas colour behind the previews.
class Canvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour token is resolved at each paint, so no colour is stored that could go stale.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::canvas.on(this));
    }
};

} // namespace

WidgetGallery::WidgetGallery(AppGroup group, QWidget* parent) : QWidget(parent), m_group(std::move(group)) {
    setWindowTitle(QStringLiteral("Add widget"));
    setAccessibleName(QStringLiteral("Add widget"));
    // A window of its own to a reader.
    setAccessibleRole(this, QAccessible::Window);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its previews' Add buttons are the stops; the area around them is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    m_list = new Canvas;
    scroll->setWidget(m_list);
    // The layout installs itself on m_list, which is why the result is not kept. It must exist
    // before refresh, which fetches it through m_list->layout().
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    m_list->layout()->setSpacing(Spacing::xlPlus);
    resize(1000, 760);
    refresh();
}

void WidgetGallery::refresh(const QDateTime& now) {
    QLayout* layout = m_list->layout();
    // takeAt hands over the item but not its widget, so both are disposed of. Deleting a section
    // takes its previews, labels and buttons along, as they are its children. The closing stretch
    // has no widget and goes too, so it is added again at the end.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const WidgetKindInfo& info : widgetCatalog()) {
        auto* section = new QWidget(m_list);
        section->setObjectName(info.kind);
        auto* sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 0, 0, 0);
        sectionLayout->setSpacing(Spacing::xsPlus);
        sectionLayout->addWidget(
            new WidgetText(info.name, serifFont(TextStep::xl), Palette::text, 1, 1.0, section));
        sectionLayout->addWidget(
            new WidgetText(info.description, systemFont(13), Palette::textMuted, 2, 1.0, section));
        auto* sizes = new QHBoxLayout;
        sizes->setSpacing(Spacing::lgPlus);
        // One entry serves all sizes of a kind, so its previews show the same content at the same
        // time.
        const WidgetEntry entry = snapshotFor(info.kind, now, true, m_group);
        for (WidgetFamily family : info.families) {
            auto* column = new QVBoxLayout;
            column->setSpacing(Spacing::sm);
            WidgetFaceView* preview = makeWidgetFace(info.kind, family, entry, section);
            // A preview shows, it does not open anything.
            preview->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Ignoring the mouse does not keep the keyboard out, so the pieces inside the preview,
            // at any depth, are also taken out of the Tab order.
            for (QWidget* child : preview->findChildren<QWidget*>())
                child->setFocusPolicy(Qt::NoFocus);
            // Sample content, not the user's: a reader passes it by, the size's title and "Add" tell.
            setDecorative(preview);
            column->addWidget(preview);
            auto* title = new WidgetText(familyTitle(family), systemFont(11, semibold), Palette::textMuted, 1,
                                         1.0, section);
            column->addWidget(title);
            auto* add = new MButton(QStringLiteral("Add"), nullptr, ButtonVariant::secondary, ControlSize::sm,
                                    section);
            // Every button reads "Add" on screen; the spoken name tells which kind and size it
            // adds.
            add->setAccessibleName(QStringLiteral("Add %1, %2").arg(info.name, familyTitle(family)));
            // The kind is copied into the handler, which runs long after the loop's reference has
            // gone.
            connect(add, &MButton::clicked, this,
                    [this, kind = info.kind, family] { emit addRequested(kind, family); });
            column->addWidget(add, 0, Qt::AlignLeft);
            // Sizes differ in height; the stretch takes the spare room, so shorter columns stay
            // aligned at the top.
            column->addStretch(1);
            sizes->addLayout(column);
        }
        sizes->addStretch(1);
        sectionLayout->addSpacing(Spacing::sm);
        sectionLayout->addLayout(sizes);
        layout->addWidget(section);
    }
    // The constructor made this layout a QVBoxLayout, which the cast relies on, as QLayout itself
    // has no addStretch. The stretch keeps the sections at the top when the window is taller than
    // the list.
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

} // namespace nolvar

#include "moc_WidgetGallery.cpp"

/*
 * Builds the content of the Ask widget out of nested box layouts, in two arrangements. The small
 * one stacks a mark, a title and a row of controls; the others put the controls on top and recent
 * chats below. Controls and chat rows are link pieces, and the `still` flag is handed down to each
 * of them, so one argument turns a whole view into a picture without links. Every widget is
 * created under a parent, so deleting the view frees the tree.
 */
#include "client/WidgetLinks.h"
#include "design/BrandMark.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Metrics.h"
#include "widgets/WidgetText.h"
#include "widgets/WidgetViews.h"

#include <QBoxLayout>

namespace nolvar {

namespace {

// The "Ask Nolvar" pill of the wider sizes or the plain "Ask" pill of the small one: a link either way, so
// the keys reach the small widget through it.
QWidget* makePill(bool small, bool still, QWidget* parent) {
    auto* go = new Go(widgetLink(QStringLiteral("ask")), still, parent);
    go->setObjectName(QStringLiteral("pill"));
    go->setAccessibleName(small ? QStringLiteral("Ask") : QStringLiteral("Ask Nolvar"));
    go->setFixedHeight(38);
    go->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The capsule fills the whole link piece, and the content is laid out in the capsule rather
    // than in `go`, so that it is painted over the fill.
    auto* capsule = new RoundedBox(Palette::fill, RoundedBox::capsule, go);
    stack(go, Qt::Vertical, 0)->addWidget(capsule);
    QBoxLayout* row = stack(capsule, Qt::Horizontal, 10);
    // Must come after stack(), which sets the margins to 0.
    row->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
    if (!small)
        row->addWidget(new Mark(20, true, capsule), 0, Qt::AlignVCenter);
    row->addWidget(new WidgetText(small ? QStringLiteral("Ask") : QStringLiteral("Ask Nolvar"),
                                  systemFont(13), Palette::textMuted, 1, 1.0, capsule),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    return go;
}

// One recent chat, linked by its id. The title has the only stretch factor, so it takes the width
// the icon leaves.
QWidget* makeChatRow(const GlanceChat& chat, bool still, QWidget* parent) {
    auto* go = new Go(widgetLink(QStringLiteral("chat"), {{QStringLiteral("id"), chat.id}}), still, parent);
    go->setObjectName(QStringLiteral("chatRow"));
    go->setAccessibleName(chat.title);
    QBoxLayout* row = stack(go, Qt::Horizontal, 10);
    row->addWidget(new Icon(Lucide::named(u"message-square"), 15, iconWeight, Palette::textMuted, go), 0,
                   Qt::AlignVCenter);
    row->addWidget(new WidgetText(chat.title, systemFont(13), Palette::text, 1, 1.0, go), 1,
                   Qt::AlignVCenter);
    return go;
}

} // namespace

QWidget* makeAskView(const QList<GlanceChat>& chats, WidgetFamily family, bool still, QWidget* parent) {
    auto* view = new QWidget(parent);
    if (family == WidgetFamily::small) {
        QBoxLayout* layout = stack(view, Qt::Vertical, 0);
        layout->addWidget(new Mark(26, true, view), 0, Qt::AlignLeft);
        // A fixed gap plus a stretch: the gap is the least distance, and this stretch shares the
        // spare height equally with the one below the title.
        layout->addSpacing(Spacing::sm);
        layout->addStretch(1);
        auto* title = new WidgetText(QStringLiteral("Ask Nolvar"), serifFont(TextStep::xl), Palette::text, 2,
                                     0.8, view);
        title->setTracking(-0.368);
        layout->addWidget(title);
        layout->addSpacing(Spacing::sm);
        layout->addStretch(1);
        auto* row = new QWidget(view);
        QBoxLayout* rowLayout = stack(row, Qt::Horizontal, 8);
        rowLayout->addWidget(makePill(true, still, row), 1);
        rowLayout->addWidget(makeSpeakButton(still, row));
        layout->addWidget(row);
        return view;
    }
    QBoxLayout* layout = stack(view, Qt::Vertical, 12);
    auto* row = new QWidget(view);
    QBoxLayout* rowLayout = stack(row, Qt::Horizontal, 8);
    rowLayout->addWidget(makePill(false, still, row), 1);
    rowLayout->addWidget(makeSpeakButton(still, row));
    layout->addWidget(row);
    if (chats.isEmpty()) {
        layout->addWidget(
            new WidgetText(QStringLiteral("No chats yet"), systemFont(13), Palette::textMuted, 1, 1.0, view));
    } else {
        auto* list = new QWidget(view);
        QBoxLayout* listLayout = stack(list, Qt::Vertical, 10);
        // Caps the rows: with 9 chats, large shows the first 6 and other sizes the first 2. The
        // chats are taken in the order given.
        const qsizetype shown = family == WidgetFamily::large ? 6 : 2;
        for (qsizetype i = 0; i < chats.size() && i < shown; ++i)
            listLayout->addWidget(makeChatRow(chats[i], still, list));
        layout->addWidget(list);
    }
    // Takes the spare height, so a short list stays at the top.
    layout->addStretch(1);
    return view;
}

} // namespace nolvar

// The rows of the search palette: the query's words, the commands and the recent chats.

#include "shell/SearchPalette.h"

#include "design/Lucide.h"
#include "design/SpaceMark.h"
#include "design/wording/Format.h"
#include "session/AppModel.h"
#include "session/SettingsTab.h"
#include "shell/Rail.h"
#include "shell/ServicePages.h"
#include "shell/Theme.h"

#include <QPointer>

namespace nolvar {

namespace {

// The item keeps this pointer, so it relies on the icon behind the reference outliving the row.
const Lucide* icon(QStringView name) {
    return &Lucide::named(name);
}

// Sets what the commands have in common; `danger`, `checked` and `lead` are left for the caller to
// set on the returned item.
SearchPalette::Item row(const QString& id, QStringView iconName, const QString& label,
                        std::function<void()> run, const QString& hint = {}, const QString& trailing = {}) {
    SearchPalette::Item item;
    item.id = id;
    item.icon = icon(iconName);
    item.label = label;
    item.hint = hint;
    item.trailing = trailing;
    item.run = std::move(run);
    return item;
}

} // namespace

// Decomposition splits an accented letter into its base letter and a combining mark, and the marks
// are dropped: “Séance” becomes “seance”. Labels and queries must both pass through here to
// compare equal.
QString SearchPalette::fold(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded.toLower();
}

// Runs of spaces produce no empty words: “ Séance  note” gives “seance” and “note”.
QStringList SearchPalette::queryWords(const QString& q) {
    return fold(q).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Returns start and length in `label` for the first place each word occurs; `words` must already
// be folded. Ranges follow the order of the words, not of the label, and may overlap.
QList<std::pair<int, int>> SearchPalette::highlights(const QString& label, const QStringList& words) {
    // The folded label, with the index in `label` of the character each folded character came from.
    QString folded;
    // Folding can change the length, so positions in `folded` are not positions in `label`. With
    // “é” written as two characters, “Séance” has 7 and folds to 6; “ance” is found at 2, which
    // came from 3, and the range is 3 with length 4.
    QList<int> origin;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // A surrogate pair is folded as one piece, since half of it is no character of its own.
        // Both halves then carry the index of the first.
        const qsizetype width = label.at(i).isHighSurrogate() && i + 1 < label.size() ? 2 : 1;
        const QString piece = fold(label.mid(i, width));
        for (const QChar c : piece) {
            folded += c;
            origin.append(int(i));
        }
        // Skips the pair's second half; the loop's own step does the rest.
        i += width - 1;
    }
    QList<std::pair<int, int>> ranges;
    for (const QString& word : words) {
        const qsizetype at = folded.indexOf(word);
        // An empty word would be found at 0 and then read origin[-1].
        if (at < 0 || word.isEmpty())
            continue;
        const int start = origin[at];
        const int lastSource = origin[at + word.size() - 1];
        int end = lastSource + 1;
        // The origin names the pair's first half, so the end moves on to cover the second.
        if (label.at(lastSource).isHighSurrogate())
            ++end;
        ranges.append({start, end - start});
    }
    return ranges;
}

// Offers sharing and deleting for the open chat. A new chat has no payload, and a chat that is not
// among the recents has no title to show, so both give no rows.
QList<SearchPalette::Item> SearchPalette::chatActions() const {
    const Place& place = m_app.place();
    if (place.kind != Place::Kind::chat || !place.payload)
        return {};
    const auto& recents = m_app.recents();
    const auto chat = std::find_if(recents.begin(), recents.end(),
                                   [&](const ChatSummary& c) { return c.id == *place.payload; });
    if (chat == recents.end())
        return {};
    // Copied, because `chat` points into the recents, which may change before a row is run.
    const QString id = chat->id;
    const QString title = chat->title;
    QPointer<AppModel> app(&m_app);
    // The chat screen that shows this chat shares it.
    Item share = row(QStringLiteral("share"), u"link-2", QStringLiteral("Share “%1”").arg(title), [app, id] {
        if (app)
            app->commands().shareChat(id);
    });
    Item remove =
        row(QStringLiteral("delete"), u"trash-2", QStringLiteral("Delete “%1”").arg(title), [app, id] {
            if (app)
                app->deleteChat(id);
        });
    remove.danger = true;
    return {share, remove};
}

QList<SearchPalette::Item> SearchPalette::quickActions() const {
    QPointer<AppModel> app(&m_app);
    // Makes the action of an “add” row: it opens the place and sends along a request naming what
    // to add. Place and name are captured by value, as the action runs long after this call.
    auto adding = [app](Place place, QString what) {
        return [app, place, what] {
            if (!app)
                return;
            app->setPlace(place, {PlaceRequest::add(what)});
        };
    };
    return {
        row(
            QStringLiteral("new-chat"), u"square-pen", QStringLiteral("New chat"),
            [app] {
                if (!app)
                    return;
                app->setPlace(Place::chat(), {PlaceRequest::newChat()});
            },
            {}, QStringLiteral("Ctrl+Shift+O")),
        row(QStringLiteral("add-seance"), u"file-audio", QStringLiteral("Add a séance"),
            adding(Place::brain(), QStringLiteral("seance"))),
        row(QStringLiteral("add-note"), u"notebook-pen", QStringLiteral("Add a note"),
            adding(Place::brain(), QStringLiteral("note"))),
        row(QStringLiteral("new-task"), u"list-checks", QStringLiteral("New task"),
            adding(Place::tasks(), QStringLiteral("task"))),
        row(QStringLiteral("add-someone"), u"user-plus", QStringLiteral("Add someone"),
            adding(Place::people(), QStringLiteral("person"))),
        row(QStringLiteral("new-event"), u"calendar-plus", QStringLiteral("New event"),
            adding(Place::calendar(), QStringLiteral("event"))),
    };
}

SearchPalette::Item SearchPalette::chatItem(const ChatSummary& chat) const {
    QPointer<AppModel> app(&m_app);
    const QString id = chat.id;
    // A chat without an update time gets no date at its end.
    const QString trailing =
        chat.updatedAt ? shortDayLabel(dayKey(*chat.updatedAt, QTimeZone::systemTimeZone()), todayKey())
                       : QString();
    // The row's id is built like the one resultItem gives a chat, so a chat has the same id as a
    // recent and as a search result.
    return row(
        QStringLiteral("chat") + id, u"message-square", chat.title,
        [app, id] {
            if (app)
                app->setPlace(Place::chat(id));
        },
        {}, trailing);
}

// Built anew on each call from the current place, account and theme. The order matters: items()
// stops at its eighth match, so earlier commands win.
QList<SearchPalette::Item> SearchPalette::commands() const {
    QList<Item> all = chatActions();
    all += quickActions();
    QPointer<AppModel> app(&m_app);
    const struct {
        QString label;
        Place place;
        QStringView icon;
    } destinations[] = {
        {QStringLiteral("Brain"), Place::brain(), u"brain"},
        {QStringLiteral("Tasks"), Place::tasks(), u"list-checks"},
        {QStringLiteral("People"), Place::people(), u"users"},
        {QStringLiteral("Calendar"), Place::calendar(), u"calendar-days"},
        {QStringLiteral("Settings"), Place::settings(QStringLiteral("account")), u"settings"},
    };
    // The hint is searched along with the label, so “go brain” finds the first of these.
    for (const auto& destination : destinations) {
        const Place place = destination.place;
        all.append(row(
            QStringLiteral("go-") + destination.label, destination.icon, destination.label,
            [app, place] {
                if (app)
                    app->setPlace(place);
            },
            QStringLiteral("Go to")));
    }
    for (const SettingsTab& tab : SettingsTab::all())
        all.append(row(
            QStringLiteral("settings-") + tab.key, u"settings", tab.label,
            [app, tab] {
                if (app)
                    openSettingsTab(*app, tab);
            },
            QStringLiteral("Settings")));
    // Until the account is known there is neither a staff row nor a workspace to switch to.
    if (m_app.me() && Rail::isStaff(m_app.me()->account.role))
        all.append(row(
            QStringLiteral("staff"), u"shield-check", QStringLiteral("Staff"),
            [app] {
                if (app)
                    openServicePage(*app, QStringLiteral("/admin"));
            },
            QStringLiteral("Go to")));
    if (m_app.me()) {
        for (const Space& space : m_app.me()->workspaces) {
            // The current workspace is left out, as there is nothing to switch.
            if (space.id == m_app.me()->workspace.id)
                continue;
            const QString id = space.id;
            Item item = row(
                QStringLiteral("switch-") + id, u"layers", QStringLiteral("Switch to ") + space.name,
                [app, id] {
                    if (app)
                        app->switchWorkspace(id);
                },
                QStringLiteral("Workspace"));
            // Without a mark for the workspace the “layers” icon set above stays in use.
            if (std::shared_ptr<SpaceMark> mark = m_marks.value(id)) {
                // The captured pointer keeps the mark alive as long as the row. Rendering without
                // the window background flag lets the highlight's fill show around it.
                item.lead = [mark](QPainter& painter, const QRectF& rect, const QWidget*) {
                    mark->render(&painter, rect.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
                };
            }
            all.append(item);
        }
    }
    // This method is const but `ask` is not, hence the cast in the action. The guarded pointer
    // turns the action into nothing once the palette is gone.
    QPointer<const SearchPalette> self(this);
    all.append(row(
        QStringLiteral("new-workspace"), u"plus", QStringLiteral("New workspace"),
        [self] {
            if (self)
                const_cast<SearchPalette*>(self.data())->ask(QStringLiteral("workspace"));
        },
        QStringLiteral("Workspace")));
    // Read once for the whole loop; the theme whose raw value equals it gets the check.
    const QString current = storedTheme();
    for (const Theme theme : allThemes) {
        const QString raw = rawValue(theme);
        Item item = row(QStringLiteral("theme-") + raw, menuIconOf(theme).name, menuLabel(theme),
                        [raw] { storeTheme(raw); });
        item.checked = current == raw;
        all.append(item);
    }
    all.append(row(QStringLiteral("tips"), u"life-buoy", QStringLiteral("Help and tips"), [app] {
        if (app)
            openServicePage(*app, QStringLiteral("/tips"));
    }));
    all.append(row(QStringLiteral("privacy"), u"scale", QStringLiteral("Privacy and terms"), [app] {
        if (app)
            openServicePage(*app, QStringLiteral("/privacy"));
    }));
    all.append(row(QStringLiteral("signout"), u"log-out", QStringLiteral("Sign out"), [app] {
        if (app)
            app->commands().signOut();
    }));
    return all;
}

// With a query, shows the search results, on the “all” tab after the matching commands. Without
// one, shows the tab's own list. A query of nothing but blanks counts as none.
QList<SearchPalette::Item> SearchPalette::items() const {
    const QString trimmed = m_q.trimmed();
    if (!trimmed.isEmpty()) {
        QList<Item> rows;
        for (const JSON& result : results())
            rows.append(resultItem(result));
        if (m_tab != QLatin1String("all"))
            return rows;
        const QStringList words = queryWords(m_q);
        QList<Item> matched;
        for (const Item& command : commands()) {
            // Every word must occur somewhere in label and hint together, in any order and also
            // inside a word: “to bra” matches “brain go to”.
            const QString key = fold(command.label + QLatin1Char(' ') + command.hint);
            if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return key.contains(w); })) {
                matched.append(command);
                // At most eight commands, so they do not push the results too far down.
                if (matched.size() == 8)
                    break;
            }
        }
        return matched + rows;
    }
    if (m_tab == QLatin1String("all")) {
        QList<Item> rows = chatActions() + quickActions();
        for (const ChatSummary& chat : m_app.recents().mid(0, 6))
            rows.append(chatItem(chat));
        return rows;
    }
    if (m_tab == QLatin1String("chats")) {
        QList<Item> rows;
        for (const ChatSummary& chat : m_app.recents().mid(0, 40))
            rows.append(chatItem(chat));
        return rows;
    }
    QList<Item> rows;
    // A tab with no list stored yields no rows, so the palette's empty text can show.
    for (const JSON& entry : lists().value(m_tab))
        rows.append(resultItem(listEntryAsResult(entry, m_tab)));
    return rows;
}

} // namespace nolvar

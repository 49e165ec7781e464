// The walks of the random walk that once broke, replayed from their seeds and steps: each row is a break
// found, mended at its mechanism, and kept so that it stays mended.

#include "app/WalkRandom.h"

#include <QApplication>
#include <QSet>
#include <QTextDocumentFragment>

#include <algorithm>

namespace {
// Where a replay must get to for it to replay its break: after the step numbered `step` (as the walk prints
// it, from 0) the screen shows `shows`, read as assistive technologies read it. A replay that never gets
// there (the app or the walk changed under it) fails rather than passing without meeting its break.
struct Situation {
    // A row that gives no situation keeps -1 here and a null `shows`. That null, not the -1, is
    // what stepRan() and the test's last check look at to leave the screen alone.
    int step = -1;
    // Looked for as a piece of one text, upper and lower case told apart, so it may be the steady
    // part of a longer sentence. Markers hold up under this: "w2x" is not found inside "w12x",
    // since the "w" must stand right before the 2. It may hold characters outside ASCII, such as “
    // and ”, so it is read as UTF-8.
    const char* shows = nullptr;
};
// A replayed walk that once broke: its seed and steps; a long one runs only with NOLVAR_WALK_REPLAYS=all.
struct Replay {
    // Goes to the log and into the trace of each failure of the row. Nothing looks a row up by it,
    // so it can be reworded freely.
    const char* name;
    // Does not tell rows apart: 33 and 2003 each stand in two rows with different steps. The seed
    // and the steps belong together, and changing either one gives another walk.
    quint64 seed;
    // Step names parted by commas, without spaces. The test splits them without dropping empty
    // parts, so a doubled or trailing comma would hand the walk a step with no name. Where a row
    // spans several literals, the compiler joins them as they stand, so each piece but the last
    // must end in a comma: "ret" followed by "type" would become one step, "rettype".
    const char* steps;
    // Set by hand and not worked out from the number of steps: a row of eight steps has it, and
    // one of more than thirty does not. A row named in NOLVAR_WALK_ROWS runs whatever this says.
    // The underscore is there because `long` is a keyword.
    bool long_ = false;
    // Left out, the row is still walked and judged by the walk's own checks, but nothing asks
    // whether it came to a given screen.
    Situation reach = {};
};
// Rows are filled by position: name, seed, steps, long or not, situation. In the first row step 5
// is the second "ret" (title 0, ret 1, type 2, palette 3, type 4, ret 5), and after it the screen
// must say that the question waits for the chat to open. A row's place in the table is its number
// for NOLVAR_WALK_ROWS, so a new row put at the end leaves the numbers of the others as they were.
const Replay replays[] = {
    {"words typed for a chat picked from the palette, sent into the chat shown before it",
     32,
     "title,ret,type,palette,type,ret,new,palette",
     false,
     {5, "Your question goes once the chat has opened"}},
    {"words typed for a chat picked twice, sent into a new chat",
     6,
     "palette,type,ret,pick,pick,ret,title",
     false,
     {2, "Your question goes once the chat has opened"}},
    {"an entry's title typed and not left, then Quit",
     30,
     "pick,title,type,type,ret,type,quit,new,palette,pick,settle",
     false,
     {1, "Reading list w1x"}},
    {"half a question in quick ask, then Open in window", 35, "title,quick", false, {1, "w2x"}},
    {"a New chat's words carried into another space", 33, "new,ret,type,palette,ws", false, {4, "Studio"}},
    {"a question sent while a picked chat loads, stored nowhere",
     100,
     "type,pick,palette,type,ret",
     false,
     {4, "Your question goes once the chat has opened"}},
    {"a New chat's words sent in another space",
     33,
     "new,ret,type,palette,ws,ws,palette,type,new,new,quit,type,title,ws,type,ret,type,palette",
     false,
     {15, "Nolvar is thinking"}},
    {"words typed during a new chat's first answer, lost on leaving",
     6,
     "palette,type,ret,pick,pick,ret,title,settle,ws,ret,ret,type,type,wait,quit,title,type,ret,ret,type,ret,"
     "palette,palette,wait,new,ret,title,type,ret,type,ret,type,ret,type,pick,ws,ret,title,palette,pick,pick,"
     "pick,"
     "type,ret,quick,new,ws,pick,type,settle",
     true,
     {28, "Nolvar is thinking"}},
    {"the window closed and brought back by a link, its box showing words typed for another chat",
     1,
     "title,pick,close,palette,dpick,type,quick,type,ret,type,ret,title,type,ret,type,ret,type,ret,new,title,"
     "ret,"
     "type,close",
     true,
     {22, "What can you do?"}},
    {"a double click on a chat in the sidebar showing the New chat",
     3,
     "ws,new,ret,type,ret,type,ret,ret,type,close,new,new,palette,link,type,ret,link,signout,quit,ret,type,"
     "type,"
     "pick,palette,dpick,palette,wait,type,wait,ws,wait,ret,wait,link,quit,settle,dpick,settle",
     true,
     {36, "Hello?"}},
    {"a name typed while its last save ran, replaced as the save landed and lost on the next pick",
     5003,
     "name,ws,pick,pick,palette,signout,new,ws,ret,type,ret,type,pick,summary,type,ret,link,rename,name,name,"
     "stop,ws,pick,close,name",
     true,
     {22, "What you changed in “Name” is not saved"}},
    {"a name saved slowly, Settings closed and opened again before it landed: the card showed the old name",
     11027,
     "ret,pick,title,again,type,ret,type,name,again,pick,type,close,name",
     false,
     {12, "Ada w2x"}},
    {"a double click on a chat in the sidebar, the screen left where it was",
     2003,
     "new,title,dpick,type,dpick,type,settle",
     false,
     {5, "w3x"}},
    {"a New chat's words sent in the space left by a switch whose profile reload was refused",
     2003,
     "new,ws,new,title,dpick,ws,type,ret,palette",
     false,
     {7, "w1x"}},
    {"a New chat's question sent just before a workspace switch, its chat made in the space switched to",
     2016,
     "type,palette,settle,pick,title,quit,new,palette,pick,type,new,ws,quit,wait,wait,type,type,type,type,"
     "close,"
     "palette,wait,type,new,ret,wait,title,type,pick,pick,wait,type,new,ws,title",
     true,
     {33, "w1x"}},
    {"a chat of the space left, listed after a switch back, asked in as the space shown",
     2,
     "ws,type,type,palette,ws,close,new,palette,type,ret,type,quick",
     false,
     {9, "Your question goes once the chat has opened"}},
    {"a New chat's question on its slow way, then a new workspace made: the chat made in the new space",
     900056,
     "type,ret,ret,type,keep,again,dialog,settle",
     false,
     {6, "Club w3x is ready"}},
    {"a name typed in Settings, then a new workspace made: the account tab made again for it, the name lost",
     940030,
     "person,ws,close,keep,dialog,signout,edit,ret,name,name,dialog,name",
     false,
     {11, "What you changed in “Name” is not saved"}},
    {"Ask again in a chat whose thread held a question the service refused: the question stored twice",
     900011,
     "settle,wait,again,quit,type,ret,again,card,type,keep,edit,ws,palette,new,dialog,signout,name,dialog,"
     "dpick,"
     "ret,type,ret,type,edit,summary,type,ret,stop,type,wait,type,ret,type,edit,signout,ret,type,ret,again,"
     "dialog,settle",
     true},
    {"a chat picked in the palette while a switch past \"Leave your edit?\" was on its way, then the switch "
     "landed",
     500019,
     "ws,type,quick,pick,wait,ret,type,ret,type,ret,type,ws,pick,wait,link,quit,quit,name,settle,summary,"
     "name,"
     "stop,quit,ws,palette,ret,type,settle",
     true,
     {23, "w1x w3x"}},
    {"an edited question sent, then a key before the keys landed: the palette gave them to the first stop",
     7013,
     "summary,signout,palette,edit,palette",
     false,
     {3, "Hello? w2x"}},
    {"Settings by a link past \"Leave your edit?\" answered Leave, then an edited question sent and a key at "
     "once",
     5000,
     "ret,type,again,ws,ws,pick,title,new,keep,tab,rename,palette,ret,stop,signout,new,pick,new,edit,pick,"
     "settle,"
     "quit,palette,new,pick,ret,palette,wait,quick,edit,palette,type,quit,dpick,type,edit,ret,pick,ret,name",
     true,
     {39, "What you changed in “Question” is not saved"}},
    {"a slow load shown over the last pick",
     203,
     "type,settle,quit,new,type,new,title,wait,type,ret,type,type,type,palette,pick,title,palette,settle,"
     "quit,type,type,wait,ret,type,pick,type,ret,type,settle",
     false,
     {26, "Your question goes once the chat has opened"}},
    {"a task typed while the last one was added, emptied as that one landed",
     3,
     "task,task,task,ws,task",
     false,
     {4, "Call w4x"}},
    {"an event's title saved, the calendar's load after it refused: the old title stayed drawn",
     1,
     "evsave,evsave",
     false,
     {1, "Team lunch w1x w2x, 12:00"}},
    {"a chat that did not load while Settings was picked, its New chat waiting behind a typed name",
     40019,
     "stop,type,ret,type,new,ret,type,type,dpick,palette,palette,type,pick,palette,type,settle,wait,summary,"
     "task,stop,title,new,close,name,ws,name,new,type,ret,type,palette,name",
     true,
     {31, "Ada w13x"}},
    {"a name saved after a refused save, then a New chat: the name lost in silence",
     40001,
     "quit,wait,name,name,type,new,again,keep,name",
     false,
     {2, "“Ada w1x” wasn't saved"}},
    {"an edit cancelled, then a chat picked in the palette: its Return pressed Share in the chat picked",
     200005,
     "type,ret,type,stop,edit,palette",
     false,
     {5, "Hello?"}},
    {"Sign out sought in the palette, which lists it for words typed: the palette left open under the next "
     "pick",
     500047,
     "name,type,title,pick,tab,stop,signout,pick",
     true,
     {7, "Hello?"}},
    {"two renames of one chat, the slow first one stored over the second",
     40011,
     "wait,quit,again,palette,stop,pick,type,new,ws,pick,type,palette,title,ws,stop,title,summary,title,type,"
     "summary,edit,palette,ret,type,title,title,again,ws,task,edit,wait,close,ret,wait,new,pick,name,rename,"
     "rename,title",
     true,
     {38, "Studio plans w13x"}},
    {"the window closed during a New chat's first answer, brought back on an empty New chat",
     8006,
     "edit,tab,signout,pick,summary,palette,wait,ws,ret,type,rename,summary,type,ret,close,ret,settle",
     false,
     {16, "You asked: “w2x w3x”"}},
    {"a chat that did not open, said while quick ask was open, taken as the pick after Open in window",
     12015,
     "stop,new,again,pick,wait,wait,type,ret,type,title,new,ret,type,palette,ws,type,ret,ws,pick,dpick,new,"
     "type,new,quick,quit,type,edit,title,wait,link,quick,settle",
     true,
     {30, "That chat did not open."}},
    {"Ask again on an answer with questions after it: the keys in the question it asks first",
     700311,
     "type,name,ret,type,new,ws,name,dpick,quit,pick,dialog,palette,pick,edit,settle,wait,new,type,ret,part,"
     "dpick,"
     "name,ret,pick,type,ret,type,again,settle",
     true,
     {25, "Your question goes once the chat has opened"}},
    {"Think harder's levels open while a link's chat replaced the thread: the menu freed twice",
     700500,
     "title,title,palette,ret,tab,ret,type,name,edit,settle,pick,link,part,dialog,ws,title,title,pick,wait,"
     "wait,"
     "again,settle,ws,wait,keep,palette,quit,settle,quick,again,edit,type,link,again,settle",
     true,
     {32, "What you changed in “Question” is not saved"}},
    {"a link made in the Share dialog: the keys held by the stop over its busy button",
     3,
     "pick,settle,dialog,settle",
     false,
     {2, "Link copied"}},
    {"a decision typed and not left, then the desktop session's end: the quit left it unsaved",
     4,
     "part,end,pick",
     false,
     {0, "Ship it in May w1x"}},
    {"words typed during a New chat's first answer, then its chat opened by a link before the answer named "
     "it",
     8008,
     "ret,rename,new,link,dpick,rename,pick,ws,type,ret,type,ret,link,dpick,title,type,settle",
     true,
     {15, "w4x w5x"}},
    {"a sign-out from the palette that found no row left it open: a double click on a chat under it",
     400057,
     "signout,dpick,settle",
     false,
     {1, "Hello?"}},
    {"the palette left open over an entry's typed title, then a double click on a chat under its scrim",
     400055,
     "settle,again,palette,settle,title,wait,type,type,ret,stop,new,settle,signout,keep,wait,settle,title,"
     "ret,type,pick,new,task,tab,signout,signout,type,ret,type,title,dpick,keep,settle",
     true,
     {28, "Reading list w1x w6x"}},
    {"the palette left open over a typed name kept, then a double click on a chat under its scrim",
     400057,
     "ret,signout,task,new,again,task,tab,close,summary,title,pick,tab,signout,again,quick,person,name,wait,"
     "title,type,dpick,wait,edit,again,settle",
     true,
     {20, "What you changed in “Name” is not saved"}},
    {"a workspace switch asked about an edit left open, answered Leave: it lands after the question",
     600403,
     "type,ret,settle,edit,ws,settle",
     false,
     {4, "Studio"}},
    {"a switch past an edit left open in a chat quick ask opened in the window",
     600311,
     "ret,type,ret,rename,type,ret,edit,wait,type,link,tab,pick,pick,new,close,ws,type,ret,palette,quick,"
     "type,edit,title,ws,again,title,type,settle",
     true,
     {21, "w7x w10x"}},
    {"Think harder on an answer with a question after it: the keys on the Cancel of the question it opened",
     400029,
     "wait,dpick,rename,title,quick,title,dpick,again,keep,edit,ret,type,pick,ret,type,ret,new,pick,title,"
     "quick,"
     "palette,tab,wait,type,ret,type,ret,keep,type,link,tab,title,again,close,again,stop,again",
     true,
     {33, "w12x"}},
    {"a New chat's answer stopped before it named its chat, then its question edited in place: the chat made "
     "twice",
     600207,
     "new,rename,type,ret,type,type,wait,stop,edit,settle",
     false,
     {9, "You asked: “w2x w5x”"}},
    {"a new workspace named while a New chat's first answer names its chat: the keys taken from the dialog "
     "to "
     "the chat's box, Return sent nowhere",
     970032,
     "link,part,new,dialog,edit,wait,tab,card,dialog,person,person,person,person,type,person,settle",
     false,
     {8, "Club w5x is ready"}},
    {"Ask again on an answer with a question after it that the service holds, confirmed: the question goes "
     "with the user's assent",
     970027,
     "dpick,card,wait,summary,summary,summary,rename,new,type,quick,pick,again,again,quick",
     false,
     {11, "Nolvar is thinking"}},
    {"a chat's load refused after the user left it for an entry and another chat: said over that other chat "
     "as if it had not opened",
     970024,
     "close,type,wait,new,dialog,pick,settle,stop,stop,quit,dialog,keep,dpick,wait,pick,type,link,task,title,"
     "summary,palette,ret,type,task,dialog,settle,pick,tab,settle,wait,title,pick,summary,keep,type,ret,stop,"
     "title,link,pick",
     true,
     {39, "You asked: “w4x”"}},
    {"New workspace opened and typed into at once after Leave: the change left for asked about it, and the "
     "space pressed Keep editing",
     995021,
     "type,again,edit,pick,pick,edit,pick,quick,rename,task,title,dialog,name,new,stop,person,type,card,"
     "again,"
     "pick,edit,title,card,pick,ret,type,ret,quit,task,type,ret,part,new,palette,ret,type,ret,type,type,pick",
     true,
     {11, "Club w7x is ready"}},
    {"a Return pressed while the chat loaded, sent once it had and refused: taken for words kept in the box",
     1005020,
     "rename,pick,tab,dpick,signout,ret,type,ret,pick,pick,ret,type,ret,type,pick,rename,wait,card,person,"
     "tab,palette,title,name,tab,pick,settle,new,type,stop,dpick,tab,name,type,type,ret,rename,title,pick,"
     "pick,type",
     true,
     {16, "The service is busy. Try again in a moment."}},
    {"a chat's earlier load said it did not open, then the chat picked again in the palette and shown: taken "
     "for the palette pick's failure",
     1020034,
     "pick,pick,dialog,pick,ret,type,new,type,ret,type,name,task,again,quit,again,tab,type,pick,type,ws,type,"
     "task,name,palette,title,again,type,rename,tab,type,ret,type,close,title,title,palette,stop,card,settle",
     true,
     {35, "That chat did not open."}},
    {"a New chat's chat that did not open when the window came back: the New chat it went to taken for "
     "another pick",
     1040016,
     "type,type,ret,wait,settle,wait,dialog,stop,type,part,wait,wait,title,new,edit,quit,type,ret,type,ret,"
     "wait,"
     "quit,title,wait,keep,new,dialog,dpick,tab,pick,title,signout,ws,new,type,ret,type,ret,close,rename",
     true,
     {39, "That chat did not open."}},
    {"an edited question refused while the calendar was shown, then SIGTERM: gone from its chat at the next "
     "launch",
     10200012,
     "palette,wait,edit,evsave,end,wait,pick",
     false,
     {6, "Hello? w1x"}},
    {"a chat deleted slowly, picked again before it went and asked in: the question taken as lost",
     10300015,
     "stop,delete,pick,type,ret",
     false,
     {4, "You asked: “w1x”"}},
    {"an action point typed and not left, then the desktop session's end: the quit left it unsaved",
     10300015,
     "stop,stop,stop,stop,stop,stop,stop,stop,stop,stop,stop,part,end",
     false,
     {11, "Send the deck w1x"}},
    {"the next task's Return pressed while the last was added, then Settings past \"Leave your edit?\": the "
     "task never added",
     10300010,
     "palette,type,ret,settle,card,task,task,name,pick,settle",
     false,
     {6, "Call w4x"}},
    {"a chat renamed and deleted at once, its rename landing after the delete: \"Not found\" taken as said "
     "falsely",
     11400001,
     "dpick,stop,ws,wait,close,pick,title,type,stop,keep,new,type,evsave,wait,rename,delete,wait",
     false,
     {16, "“Studio plans w4x” wasn't saved. Not found"}},
    {"a Quit called off, then words typed in a New chat and Quit: the walk's stepping out of the event loop "
     "told the app it ended, and it kept nothing typed after",
     10300010,
     "palette,type,ret,settle,card,task,task,name,pick,settle,tab,rename,task,settle,end,name,pick,stop,new,"
     "quit,type,ret,signout,card,part,end,stop,task,type,ret,end,new,type,quit,settle",
     false,
     {31, "What you changed in “New task” is not saved"}},
    {"a member added and then removed before the walk settled: the add's record still expected the member",
     12000021,
     "type,ret,type,ret,settle,delete,evsave,pick,type,title,type,ret,type,title,edit,person,refused,wait,"
     "dialog,"
     "wait,pick,type,ret,signout,quit,person,quick,person,pick,member,new,name,stop,name,shared,name,member,"
     "summary,quick,refused,wait,ret,dialog,again,title,tab,link,edit,member,name",
     true,
     {29, "Added. They sign in with their email."}},
    {"a space left, then People opened and someone added before the app followed the leave: the keys taken "
     "to the new space's chat",
     11400112,
     "type,evsave,dialog,pick,link,refused,name,end,quit,ret,type,ret,type,evsave,tab,setting,type,ret,type,"
     "ws,end,type,evsave,ret,type,dialog,type,pick,pick,quit,evsave,edit,dialog,pick,part,tab,ret,signout,"
     "member,person",
     true,
     {39, "“Bo w14x” added"}},
    {"a name typed in Add someone and left open, then \"Leave your edit?\" over it answered Leave: the form, "
     "hidden under the question, taken as still open and its name as lost",
     11000014,
     "pick,wait,new,edit,card,pick,new,stop,wait,title,part,pick,quit,new,settle,title,person,quick,end,type,"
     "quick,dialog,edit,new,task,new,ret,part,ret,pick,ret,dialog,evsave,palette,part,person",
     true,
     {17, "Leave your edit?"}},
    {"a question refused in a chat quick ask and the window both show, then another asked in the panel the "
     "turn its failure landed, before either window drew it with Try again",
     12100002,
     "ws,ret,type,dpick,pick,setting,type,pick,dpick,title,refused,type,setting,stop,new,end,rename,wait,new,"
     "dialog,ret,type,keep,setting,ret,type,type,new,evsave,end,quick,name,rename,ws,title,title,edit,"
     "signout,type,ret,evsave,card,stop,shared",
     true,
     {43, "w15x"}},
};

// The texts of a node of the accessible tree shown and of those under it, as plain text.
void readShown(QAccessibleInterface* node, QStringList& out, int depth = 0) {
    // The null test comes first because the calls after it need a node: a widget may have no
    // accessible interface, and a child may be null. An invisible node ends the reading of its
    // whole branch, so texts under a hidden page do not count as shown. The depth bound ends the
    // descent in a tree that is very deep or leads back to itself: the top node is depth 0, and
    // nodes down to depth 60 are read.
    if (!node || !node->isValid() || depth > 60 || node->state().invisible)
        return;
    // Three kinds are read because widgets put their words in different places: a button's label
    // is its name, while what is typed in a line edit is its value. The same words may therefore
    // come out twice, which does no harm to a search or a set.
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
        const QString text = node->text(kind);
        // Blank texts are left out, but a kept text goes in untrimmed. Markup is turned into plain
        // text so that a row's words match what a reader sees: "<b>Reading</b> list" would not
        // contain "Reading list" until its tags are gone.
        if (!text.trimmed().isEmpty())
            out.append(Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText()
                                                 : text);
    }
    // A parent's texts come before those of its children, so the list follows the tree from the
    // top down, which helps when a failure prints it.
    for (int i = 0; i < node->childCount(); ++i)
        readShown(node->child(i), out, depth + 1);
}

// Every text on screen: the window's, and that of each other window shown (quick ask, a menu).
QStringList shownTexts() {
    // Built anew on each call and never kept, so a caller that asks again while it waits sees the
    // screen as it is by then.
    QStringList out;
    // topLevelWidgets() also gives windows that exist but are hidden, such as one closed and not
    // yet destroyed. Without the visibility test their old texts would count as shown. The
    // interfaces asked for here belong to Qt's accessibility cache, so nothing here deletes them.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            readShown(QAccessible::queryAccessibleInterface(top), out);
    return out;
}

// The words must all lie within one text of one node. A sentence drawn by two labels side by side
// is not found as a whole, so a row should name a part that a single node carries.
bool showsText(const QString& words) {
    // Held in a variable because both iterators below must come from the same list; two calls to
    // shownTexts() would give two lists.
    const QStringList texts = shownTexts();
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&](const QString& text) { return text.contains(words); });
}

// The same walk, its seeds and steps given; it checks the situation of the row being replayed.
class WalkReplays : public WalkRandom {
protected:
    // The situation of the row now walked. The test sets it before walk(), since stepRan() reads
    // it while the walk is under way.
    Situation reach;
    // How stepRan() tells the test, once the walk has ended, that the situation was met. It is set
    // back to false for each row; otherwise a row that ended too early would pass on the success
    // of the row before it.
    bool reached = false;
    // With NOLVAR_WALK_SHOWN set, each step prints the short texts it brought on screen: to find a row's
    // situation.
    bool printShown = qEnvironmentVariableIsSet("NOLVAR_WALK_SHOWN");
    // The short texts on screen after the step before, used only for printing. It is emptied for
    // each row, so the first step of a walk prints all its short texts and later steps only what
    // is new.
    QSet<QString> shownBefore;

    // Runs within walk(), once a step has been taken. The printing stands before the check and its
    // early return, so it happens at every step, including those of a row that names no situation.
    void stepRan(const QString& name) override {
        if (printShown) {
            QSet<QString> now;
            // Long texts would drown the ones worth using as a situation, so they are not printed;
            // the check below still searches them in full. Runs of white space are folded into one
            // space, so a text that merely wraps differently is not taken for new and each stays
            // on one line.
            for (const QString& text : shownTexts())
                if (text.size() <= 160)
                    now.insert(text.simplified());
            for (const QString& text : now)
                if (!shownBefore.contains(text))
                    std::cout << "  shown \"" << text.toStdString() << "\"" << std::endl;
            // Replaced rather than added to: a text that leaves the screen and comes back at a
            // later step is printed again, because the step before it did not show it.
            shownBefore = now;
        }
        // Only one step of a row is checked, so only that step can spend time waiting. The steps
        // after it are still walked, since the break may come after its situation.
        if (stepIndex != reach.step || !reach.shows)
            return;
        const QString words = QString::fromUtf8(reach.shows);
        // The step may return before the screen has followed it, as the service answers late, so
        // the text is waited for rather than read once. Words that were already on screen satisfy
        // this at once, so a row should name some that come with its situation.
        reached = spinUntil([&] { return showsText(words); });
        // Not a fatal failure: the walk goes on, and its own checks may tell more about what
        // changed. The texts are read again after the wait, so the message holds the screen as it
        // was when the wait gave up, cut to 3000 characters.
        if (!reached)
            ADD_FAILURE() << "the replay did not reach its situation: after step " << stepIndex << " ("
                          << name.toStdString() << ") the screen never showed \"" << reach.shows
                          << "\"; it showed: "
                          << shownTexts().join(QStringLiteral(" | ")).left(3000).toStdString();
    }
};

} // namespace

// The walks that once broke, replayed.
TEST_F(WalkReplays, OfBreaksFound) {
    // Only whether a variable is set counts, not its value. These variables steer the random
    // walk's test, so whoever sets one to study a seed does not sit through the replays too.
    if (qEnvironmentVariableIsSet("NOLVAR_WALK_SEED") || qEnvironmentVariableIsSet("NOLVAR_WALK_SECONDS"))
        GTEST_SKIP() << "a chosen walk runs alone";
    // again() must run between two walks but not before the first. This cannot be read off the
    // index, because the first row walked need not be row 0: with NOLVAR_WALK_ROWS=3,5 row 3
    // starts without it and row 5 after it.
    bool first = true;
    const bool all = qEnvironmentVariable("NOLVAR_WALK_REPLAYS") == QLatin1String("all");
    // NOLVAR_WALK_ROWS=<n>,<m>... replays those rows of the table (from 0) alone, long or not.
    const QStringList rows = qEnvironmentVariable("NOLVAR_WALK_ROWS").split(',', Qt::SkipEmptyParts);
    // Starts one below the first row because it is raised at the top of the loop, before a row can
    // be skipped. Skipped rows are counted too, so the number printed is the row's place in the
    // table and can be given back in NOLVAR_WALK_ROWS.
    int index = -1;
    for (const Replay& replay : replays) {
        ++index;
        // A list of rows decides alone; the long flag counts only when there is none. Row 7 is
        // long: a plain run skips it, while NOLVAR_WALK_ROWS=7 walks it even without
        // NOLVAR_WALK_REPLAYS=all. Numbers are compared as text, so "07" does not select row 7.
        if (!rows.isEmpty() ? !rows.contains(QString::number(index)) : replay.long_ && !all)
            continue;
        // Adds the row's name to each failure raised until this turn of the loop ends, including
        // those from inside walk(), which do not know which row they belong to.
        SCOPED_TRACE(replay.name);
        // Printed and flushed before anything of the row runs, so a walk that hangs or crashes has
        // already left its number in the log.
        std::cout << "replay " << index << ": " << replay.name << std::endl;
        if (!first)
            again();
        first = false;
        // All three are put back before walk(), because stepRan() uses them from the first step
        // on. Left over from the row before, they would check the wrong words, or call the
        // situation met before it was.
        reach = replay.reach;
        reached = false;
        shownBefore.clear();
        // The last argument is where the random test gives the length of its walk; here the row's
        // own steps say what is walked, so it is 0.
        walk(replay.seed, QString::fromLatin1(replay.steps).split(','), 0);
        // A fatal assertion inside walk() returns from walk() alone, so the test has to ask and
        // stop by itself. Other failures let the next rows run, and one run can then report
        // several broken rows.
        if (HasFatalFailure())
            return;
        // Catches a walk that ended before the step of its situation, where stepRan() had no
        // chance to look: with a situation at step 5, a walk over after step 3 would otherwise
        // pass unnoticed. When stepRan() did look and found nothing, it has already reported that,
        // and HasFailure() keeps this second message away. HasFailure() speaks for the whole test,
        // earlier rows included.
        if (reach.shows && !reached && !HasFailure())
            ADD_FAILURE() << "the replay ended before its situation's step " << reach.step;
    }
}

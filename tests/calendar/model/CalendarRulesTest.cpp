// The calendar's rules without widgets or requests: reading events, grouping them into days, the source
// colour, the editor's values and bodies, and the guest rules.

#include "calendar/model/CalendarDay.h"
#include "calendar/model/CalendarModel.h"
#include "calendar/model/EventDraft.h"
#include "calendar/model/EventReading.h"
#include "calendar/model/GuestRules.h"

#include <gtest/gtest.h>

using namespace nolvar;

namespace {

// The text is read up to its first zero byte, because QByteArray gets a bare pointer and no
// length.
JSON parse(const char* text) {
    return JSON::parse(QByteArray(text));
}

// Builds a profile for account acc-1. The argument is spliced in as raw JSON, so it must be a
// complete object; it sets the current workspace alone, while the list beside it keeps w1 as
// personal and w2 and w3 as teams.
std::optional<Me> profile(const char* workspace = R"({"id":"w1","name":"Personal","kind":"personal"})") {
    // The joined bytes are a temporary that lives to the end of the full expression, so the
    // pointer from constData() holds while parse reads it.
    return Me::from(
        parse((QByteArrayLiteral(R"({"account":{"id":"acc-1","email":"ada@example.com","name":"Ada"},)"
                                 R"("workspace":)") +
               workspace +
               R"(,"workspaces":[{"id":"w1","name":"Personal","kind":"personal"},)"
               R"({"id":"w2","name":"Studio","kind":"team"},{"id":"w3","name":"Lab","kind":"team"}]})")
                  .constData()));
}

} // namespace

// Three digits are doubled one by one, so #0af gives 00aaff, and eight digits lose their last
// pair, so #ff8800cc gives ff8800. Space around the text is accepted, a missing hash or a length
// of four or five digits is not. "#+12345" has six characters after the hash but must fail: number
// parsers commonly take a leading sign, so the length and a successful conversion do not prove six
// hex digits.
TEST(CalendarRules, ColorFromHex) {
    struct Case {
        const char* text;
        std::optional<QRgb> rgb;
    } cases[] = {
        {"#0af", 0x00aaff},       {" #ff8800cc \n", 0xff8800}, {"#FF8800", 0xff8800},
        {"#12345", std::nullopt}, {"ff8800", std::nullopt},    {"#gg0000", std::nullopt},
        {"red", std::nullopt},    {"#", std::nullopt},         {"", std::nullopt},
        {"#ff88", std::nullopt},  {"#00aaff99", 0x00aaff},     {"#+12345", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto colour = colorFromHex(QString::fromUtf8(c.text));
        // Stops here on a mismatch, since the block below reads c.rgb and would otherwise
        // dereference an empty optional.
        ASSERT_EQ(colour.has_value(), c.rgb.has_value()) << c.text;
        if (colour) {
            // rgb() also carries alpha in its top byte, 0xff00aaff for #0af, so the mask is needed
            // to compare with the six digits in the table.
            EXPECT_EQ(colour->rgb() & 0xffffff, *c.rgb) << c.text;
            // The fourth pair is dropped, not applied: #00aaff99 must come out opaque.
            EXPECT_EQ(colour->alpha(), 255) << c.text;
        }
    }
}

// Grouping is one pass that compares each event's day with the group before it. A day that returns
// after another one opens a second group, so the service's order survives and a day's key may
// occur twice in the list.
TEST(CalendarRules, DaysFollowTheServiceOrderWithoutSorting) {
    // In order these give the days 14, 14, 15, 14, none, none and "2025". The string entry and the
    // event without a start both read as an empty day, which puts them side by side in one group.
    const JSON events =
        parse(R"([{"start_at":"2025-03-14T09:00","title":"a"},{"start_at":"2025-03-14","title":"b"},
        {"start_at":"2025-03-15T10:00","title":"c"},{"start_at":"2025-03-14T18:00","title":"d"},
        "not an event",{"title":"no start"},{"start_at":"2025","title":"short"}])");
    const QList<CalendarDay> days = CalendarDay::group(events.arrayValue());
    QStringList keys;
    QList<int> counts;
    for (const CalendarDay& day : days) {
        keys.append(day.day);
        counts.append(int(day.items.size()));
    }
    // The key is at most the first ten characters of start_at: "2025-03-14T09:00" is cut to its
    // date, while "2025" is kept as it is, without being checked as a date.
    EXPECT_EQ(keys, QStringList({"2025-03-14", "2025-03-15", "2025-03-14", "", "2025"}));
    // The counts add up to seven, the number of entries in the input, so malformed entries are
    // grouped and not dropped.
    EXPECT_EQ(counts, QList<int>({2, 1, 1, 2, 1}));
}

// Times are taken from the text, not converted: 09:30 with +01:00 shows as 09:30 whatever zone the
// machine is in. A missing end leaves the start alone, and a start without a clock time gives no
// text at all.
TEST(CalendarRules, RowTextsReadTheServiceAsWritten) {
    struct Case {
        const char* event;
        const char* time;
        // Order matters: whom it is for, the place, then the people as one fact. The sender comes
        // before the guests and three people are named, so Ann with Bob, Cyd and Dee reads "Ann,
        // Bob, Cyd +1". A guest without a name still takes a place: Bob, "odd" and the
        // address-only guest give "Bob, , ", and the two left over add " +2".
        QStringList facts;
        // The app's own name is the fallback when the event has no source.
        const char* source;
    } cases[] = {
        {R"({"start_at":"2025-03-14T09:30:00+01:00","end_at":"2025-03-14T10:15:00+01:00"})",
         "09:30 to 10:15",
         {},
         "Nolvar"},
        {R"({"start_at":"2025-03-14T09:30:00+01:00"})", "09:30", {}, "Nolvar"},
        {R"({"start_at":"2025-03-14"})", "", {}, "Nolvar"},
        {R"({"start_at":"2025-03-14T09:30","all_day":"True"})", "All day", {}, "Nolvar"},
        {R"({"start_at":"2025-03-14T09:30","all_day":"1","source":"Work"})", "All day", {}, "Work"},
        {R"({"start_at":"2025-03-14T09:30","all_day":"0"})", "09:30", {}, "Nolvar"},
        {R"({"for":"Studio","location":"Room 2","from":"Ann","guests":[{"name":"Bob"},{"name":"Cyd"},{"name":"Dee"}]})",
         "",
         {"Studio", "Room 2", "Ann, Bob, Cyd +1"},
         "Nolvar"},
        {R"({"from":"Ann","guests":"[{\"name\":\"Bob\"},{\"name\":\"Cyd\"}]"})",
         "",
         {"Ann, Bob, Cyd"},
         "Nolvar"},
        {R"({"guests":[{"name":"Bob"},"odd",{"email":"x@y.z"},{"name":"Dee"},{"name":"Eve"}]})",
         "",
         {"Bob, ,  +2"},
         "Nolvar"},
        {R"({"guests":{"name":"not a list"}})", "", {}, "Nolvar"},
    };
    for (const Case& c : cases) {
        // Two fixtures give guests as something other than a list: a string holding an encoded
        // list is decoded and used, a bare object counts as no guests.
        const JSON event = parse(c.event);
        EXPECT_EQ(eventTimeText(event), QString::fromUtf8(c.time)) << c.event;
        QStringList facts;
        for (const EventFact& fact : eventFacts(event))
            facts.append(fact.text);
        EXPECT_EQ(facts, c.facts) << c.event;
        EXPECT_EQ(eventSourceName(event), QString::fromUtf8(c.source)) << c.event;
    }
}

// The literals are JSON texts, so 1 and "1" in quotes are different inputs, a number and a string,
// and both must count as changed.
TEST(CalendarRules, ChangedMeansTruthyOrACountAboveZero) {
    for (const char* yes : {"true", "1", "\"1\"", "\"TRUE\"", "\"3\"", "2.5"})
        EXPECT_TRUE(CalendarModel::changedFlag(JSON::parse(QByteArray(yes)))) << yes;
    // A string has to spell true or a number above zero. "no" is not empty and still means
    // unchanged, as do null and the empty containers.
    for (const char* no : {"false", "0", "\"0\"", "\"no\"", "null", "[]", "{}"})
        EXPECT_FALSE(CalendarModel::changedFlag(JSON::parse(QByteArray(no)))) << no;
}

// The length is the end minus the start plus a day for each of endDays, and it is laid on the new
// start. From 22:00 to 01:00 a day later is 180 minutes: moved to 21:00 it ends at 00:00 with
// endDays 1, moved to 20:00 it ends at 23:00 and endDays falls to 0. The stop at 23:59 applies to
// the event that began and ended on one day, so moving its start does not push it into the next.
TEST(CalendarRules, SetStartKeepsTheDuration) {
    struct Case {
        const char* time;
        const char* end;
        // Whole days from the start's date to the end's. Without it 09:00 to 09:00 would have no
        // length; with 2 it lasts 48 hours.
        qint64 endDays;
        const char* start;
        const char* wantEnd;
        qint64 wantDays;
    } cases[] = {
        {"09:00", "10:30", 0, "14:00", "15:30", 0},
        {"09:00", "09:05", 0, "10:00", "10:15", 0}, // at least 15 minutes
        {"", "", 0, "23:30", "23:59", 0},           // an hour by default, stopped at 23:59
        {"09:00", "", 0, "10:00", "11:00", 0},
        {"09:00", "10:00", 0, "", "", 0},           // all day
        {"22:00", "01:00", 1, "21:00", "00:00", 1}, // past midnight keeps its length
        {"22:00", "01:00", 1, "20:00", "23:00", 0},
        {"09:00", "09:00", 2, "10:00", "10:00", 2},
    };
    for (const Case& c : cases) {
        EventDraft draft;
        draft.time = c.time;
        draft.end = c.end;
        draft.endDays = c.endDays;
        // The old time, end and endDays must be in place before this call, because the length to
        // keep is worked out from them.
        draft.setStart(c.start);
        EXPECT_EQ(draft.time, QString::fromUtf8(c.start));
        EXPECT_EQ(draft.end, QString::fromUtf8(c.wantEnd)) << c.time << "-" << c.end << " to " << c.start;
        EXPECT_EQ(draft.endDays, c.wantDays) << c.time << "-" << c.end << " to " << c.start;
    }
}

// A project belongs to a space, so a project name kept across a change of space would point at
// something the new space may not have.
TEST(CalendarRules, AnotherSpaceClearsTheProject) {
    EventDraft draft;
    draft.team = "w2";
    draft.project = "Launch";
    // Choosing the space already set is no change and must leave the project alone.
    draft.setTeam("w2");
    EXPECT_EQ(draft.project, "Launch");
    draft.setTeam("w3");
    EXPECT_EQ(draft.project, "");
    EXPECT_EQ(draft.team, "w3");
}

// The app's own calendar comes first, then the connected ones that are both on and writable. A
// connection's label is added just where two offered calendars share a name, so both "Work"
// entries get one and "Family" does not. The event's present calendar, when it is not among those
// offered, goes last under the event's source, or as "Calendar" without one, so that the editor
// can still show where the event is.
TEST(CalendarRules, CalendarOptions) {
    // "off" is writable but switched off, "ro" is on but not writable, and each is left out for
    // that one reason. The second connection holds its calendars as an encoded string, and the
    // entry that is no object is skipped.
    const JSON calendars = parse(R"({"target":"google|w1","connections":[
        {"kind":"google","label":"Office","calendars":[{"id":"w1","name":"Work","on":true,"writable":true},
            {"id":"off","name":"Off","on":false,"writable":true},{"id":"ro","name":"Read","on":"1","writable":0}]},
        "odd",
        {"kind":"caldav","label":"Home","calendars":"[{\"id\":\"w2\",\"name\":\"Work\",\"on\":\"true\",\"writable\":1},{\"id\":\"f\",\"name\":\"Family\",\"on\":true,\"writable\":true}]"}]})");
    struct Case {
        const char* event;
        // Held per case because the label in brackets depends on the whole set: with one "Work"
        // connected, the name stands alone.
        JSON calendars;
        QStringList labels;
    } cases[] = {
        {"{}", calendars, {"Nolvar", "Work (Office)", "Work (Home)", "Family"}},
        {R"({"id":"e","calendar":"google|w1"})",
         calendars,
         {"Nolvar", "Work (Office)", "Work (Home)", "Family"}},
        {R"({"id":"e","calendar":"google|ro","source":"Read"})",
         calendars,
         {"Nolvar", "Work (Office)", "Work (Home)", "Family", "Read"}},
        {R"({"id":"e","calendar":"x|y"})", JSON(), {"Nolvar", "Calendar"}},
        {"{}", parse(R"({"target":"a"})"), {"Nolvar"}},
        {"{}",
         parse(
             R"({"connections":[{"kind":"k","label":"L","calendars":[{"id":"1","name":"Work","on":true,"writable":true}]}]})"),
         {"Nolvar", "Work"}},
    };
    for (const Case& c : cases) {
        QStringList labels;
        for (const CalendarOption& option : EventDraft::calendarOptions(parse(c.event), c.calendars))
            labels.append(option.label);
        EXPECT_EQ(labels, c.labels) << c.event;
    }
    // The value is the connection's kind and the calendar's id joined by a bar, the same form as
    // target and an event's calendar. Index 0 is the app's own calendar.
    EXPECT_EQ(EventDraft::calendarOptions(parse("{}"), calendars)[1].value, "google|w1");
    EXPECT_EQ(EventDraft::calendarOptions(parse("{}"), calendars)[2].value, "caldav|w2");
}

// An empty event takes its defaults from the day asked for, the target calendar and the current
// workspace. An existing one takes them from itself, and those three must not leak into it.
TEST(CalendarRules, FillANewAndAnExistingEvent) {
    const JSON calendars = parse(R"({"target":"google|w1","connections":[{"kind":"google","label":"Office",
        "calendars":[{"id":"w1","name":"Work","on":true,"writable":true}]}]})");
    const EventDraft fresh = EventDraft::fill(parse("{}"), calendars, profile(), "2025-03-14");
    EXPECT_EQ(fresh.day, "2025-03-14");
    EXPECT_EQ(fresh.time, "");
    EXPECT_EQ(fresh.end, "");
    EXPECT_EQ(fresh.calendar, "google|w1");
    EXPECT_EQ(fresh.team, "") << "a personal workspace gives a personal event";
    // A target that matches no connected calendar is not preselected.
    EXPECT_EQ(
        EventDraft::fill(parse("{}"), parse(R"({"target":"other|x"})"), profile(), "2025-03-14").calendar,
        "");
    // With a team as the current workspace, the new event starts in that team.
    EXPECT_EQ(EventDraft::fill(parse("{}"), calendars,
                               profile(R"({"id":"w2","name":"Studio","kind":"team"})"), "2025-03-14")
                  .team,
              "w2");

    // The day passed in and the current workspace w1 both differ from the event's own, so a
    // default used by mistake would show up below.
    const EventDraft existing = EventDraft::fill(
        parse(
            R"({"id":"e1","title":"Review","start_at":"2025-03-14T09:30:00+01:00","end_at":"2025-03-14T10:15:00+01:00",
                  "location":"Room","notes":"Bring slides","calendar":"google|w1","team_id":"w3","project":"Launch",
                  "guests":[{"email":"b@x.io","name":"Bea","account_id":"a2","extra":1},"odd"]})"),
        calendars, profile(), "2025-01-01");
    EXPECT_EQ(existing.title, "Review");
    EXPECT_EQ(existing.day, "2025-03-14");
    EXPECT_EQ(existing.time, "09:30");
    EXPECT_EQ(existing.end, "10:15");
    EXPECT_EQ(existing.endDays, 0);
    EXPECT_EQ(existing.team, "w3");
    EXPECT_EQ(existing.project, "Launch");
    // Guards the two index reads that follow.
    ASSERT_EQ(existing.guests.size(), 2u);
    // Guests are cut down to three fields, so "extra" does not travel back to the service.
    EXPECT_EQ(existing.guests[0], parse(R"({"email":"b@x.io","name":"Bea","account_id":"a2"})"));
    // An entry that is no object keeps its place with null fields, so the guests' positions still
    // match the event's list.
    EXPECT_EQ(existing.guests[1], parse(R"({"email":null,"name":null,"account_id":null})"));

    const EventDraft overnight =
        EventDraft::fill(parse(R"({"id":"e2","start_at":"2025-03-14T22:00","end_at":"2025-03-15T01:00"})"),
                         JSON(), profile(), "");
    // Counted between dates, not in hours: the event lasts three hours but ends on the 15th, which
    // makes one day.
    EXPECT_EQ(overnight.endDays, 1);
}

// The three bodies the editor sends, from the values it holds.
TEST(CalendarRules, Bodies) {
    // One draft serves all three bodies. The loops below change its times and day, and the other
    // fields stay as set here.
    EventDraft draft;
    draft.title = "Review";
    draft.day = "2025-03-14";
    draft.location = "Room";
    draft.notes = "n";
    draft.calendar = "google|w1";
    draft.team = "w2";
    draft.project = "Launch";
    draft.guests = parse(R"([{"email":"b@x.io","name":"b@x.io"}])").arrayValue();
    // The inside of an object without its braces, so each expected body can add its own fields.
    // The space goes out as "team", though an event read from the service has it as "team_id".
    const char* common =
        R"("calendar":"google|w1","location":"Room","notes":"n","team":"w2","project":"Launch",
        "guests":[{"email":"b@x.io","name":"b@x.io"}])";

    struct Add {
        const char* time;
        const char* end;
        // Minutes from start to end, and 60 when there is no end. The 15-minute minimum of
        // setStart does not apply here: 09:00 to 09:10 is sent as 10.
        int duration;
    } adds[] = {{"", "", 60},
                {"09:00", "", 60},
                {"09:00", "09:10", 10},
                {"23:50", "23:59", 9},
                {"09:00", "10:30", 90}};
    for (const Add& a : adds) {
        draft.time = a.time;
        draft.end = a.end;
        const JSON want = parse((QByteArray("{") + common +
                                 R"(,"title":"Review","start_date":"2025-03-14","start_time":")" + a.time +
                                 R"(","duration_min":)" + QByteArray::number(a.duration) + "}")
                                    .constData());
        EXPECT_EQ(draft.addBody(), want) << a.time << "-" << a.end;
    }

    // An all-day event keeps its span when moved: the 14th to the 17th is three days, so a move to
    // 1 April ends on the 4th. That needs the event's all_day flag; the same dates without it end
    // on the new day. A timed event without an end is sent with its end equal to its start.
    struct Change {
        const char* event;
        const char* time;
        const char* end;
        // Used for timed events. The three-day all-day row leaves it at 0, since that span comes
        // from the event itself.
        qint64 endDays;
        const char* day;
        const char* startAt;
        const char* endAt;
    } changes[] = {
        {R"({"start_at":"2025-03-14","end_at":"2025-03-17","all_day":true})", "", "", 0, "2025-04-01",
         "2025-04-01", "2025-04-04"},
        {R"({"start_at":"2025-03-14","end_at":"2025-03-14","all_day":true})", "", "", 0, "2025-04-01",
         "2025-04-01", "2025-04-01"},
        {R"({"start_at":"2025-03-14","end_at":"2025-03-17"})", "", "", 0, "2025-04-01", "2025-04-01",
         "2025-04-01"},
        {R"({"start_at":"2025-03-14T09:30:00+01:00"})", "09:30", "10:00", 0, "2025-03-14", "2025-03-14T09:30",
         "2025-03-14T10:00"},
        {R"({"start_at":"2025-03-14T09:30"})", "09:30", "", 0, "2025-03-14", "2025-03-14T09:30",
         "2025-03-14T09:30"},
        // A timed event past midnight keeps its end's day when moved.
        {R"({"start_at":"2025-03-14T22:00","end_at":"2025-03-15T01:00"})", "22:00", "01:00", 1, "2025-03-20",
         "2025-03-20T22:00", "2025-03-21T01:00"},
    };
    for (const Change& c : changes) {
        draft.time = c.time;
        draft.end = c.end;
        draft.endDays = c.endDays;
        draft.day = c.day;
        const JSON want = parse((QByteArray("{") + common + R"(,"title":"Review","start_at":")" + c.startAt +
                                 R"(","end_at":")" + c.endAt + "\"}")
                                    .constData());
        // The original event is passed in because the all-day span is read from it; the draft does
        // not hold it.
        EXPECT_EQ(draft.changeBody(parse(c.event)), want) << c.event;
    }

    // A locked event accepts no edits, so nothing the draft holds is sent. If it is also
    // declinable the calendar alone goes out. Both flags may come as strings.
    EXPECT_EQ(draft.lockedBody(parse(R"({"locked":true})")), parse("{}"));
    EXPECT_EQ(draft.lockedBody(parse(R"({"locked":"1","declinable":"true"})")),
              parse(R"({"calendar":"google|w1"})"));
}

TEST(CalendarRules, GuestCommitSuggestAndRemove) {
    // Set up for the edge cases: acc-1 is the signed-in account, m2 has capitals in its address,
    // m4 has no name, and eight members are enough to pass the limit of six.
    const JSONArray members = parse(R"([
        {"id":"acc-1","name":"Ada","email":"ada@example.com"},
        {"id":"m2","name":"Bea Moreau","email":"Bea@Studio.example"},
        {"id":"m3","name":"Cyd","email":"cyd@studio.example"},
        {"id":"m4","name":"","email":"dee@studio.example"},
        {"id":"m5","name":"Eve","email":"eve@studio.example"},
        {"id":"m6","name":"Fay","email":"fay@studio.example"},
        {"id":"m7","name":"Gus","email":"gus@studio.example"},
        {"id":"m8","name":"Hal","email":"hal@studio.example"}])")
                                  .arrayValue();
    const JSONArray none;

    // Commit: a member by name or e-mail in any case, else a well-formed address, lowercased.
    struct Case {
        const char* typed;
        JSONArray guests;
        // No value means the typed text adds nobody. A member without a name, such as m4, gets the
        // address as its name.
        std::optional<const char*> added;
    } cases[] = {
        {"bea moreau", none, R"({"account_id":"m2","email":"bea@studio.example","name":"Bea Moreau"})"},
        {"  BEA@studio.EXAMPLE ", none,
         R"({"account_id":"m2","email":"bea@studio.example","name":"Bea Moreau"})"},
        {"dee@studio.example", none,
         R"({"account_id":"m4","email":"dee@studio.example","name":"dee@studio.example"})"},
        {"Zed@Mail.IO", none, R"({"email":"zed@mail.io","name":"zed@mail.io"})"},
        {"zed@mail", none, std::nullopt},
        {"zed @mail.io", none, std::nullopt},
        {"Ada", none, std::nullopt}, // the signed-in account is never a candidate, nor an address
        {"   ", none, std::nullopt},
        // Already a guest, in another case: nothing is added twice.
        {"ZED@mail.io", parse(R"([{"email":"Zed@Mail.io","name":"Zed"}])").arrayValue(), std::nullopt},
        {"bea@studio.example", parse(R"([{"email":"BEA@studio.example"}])").arrayValue(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto added = committedGuest(members, c.guests, "acc-1", QString::fromUtf8(c.typed));
        // Both sides must agree before either optional is read below.
        ASSERT_EQ(added.has_value(), c.added.has_value()) << c.typed;
        if (added) {
            EXPECT_EQ(*added, parse(*c.added)) << c.typed;
        }
    }

    // Suggestions: never the signed-in account nor a guest (any case), at most six.
    auto names = [](const JSONArray& list) {
        // Ids in the order given, so the checks cover the ranking as well as the choice.
        QStringList out;
        for (const JSON& member : list)
            out.append(member["id"].text());
        return out;
    };
    // Seven members remain without acc-1, and the limit cuts off m8.
    EXPECT_EQ(names(guestSuggestions(members, none, "acc-1", "")),
              QStringList({"m2", "m3", "m4", "m5", "m6", "m7"}));
    // With Bea already a guest six remain, so m8 now fits: guests are taken out before the limit
    // is applied.
    EXPECT_EQ(names(guestSuggestions(members, parse(R"([{"email":"bea@STUDIO.example"}])").arrayValue(),
                                     "acc-1", "")),
              QStringList({"m3", "m4", "m5", "m6", "m7", "m8"}));
    // The query is trimmed and matched inside the address in any case. The account's own
    // example.com address would not match this one.
    EXPECT_EQ(names(guestSuggestions(members, none, "acc-1", " STUDIO.EX")),
              QStringList({"m2", "m3", "m4", "m5", "m6", "m7"}));
    EXPECT_EQ(names(guestSuggestions(members, none, "acc-1", "ev")), QStringList({"m5"}));
    // Without a signed-in id nobody is held back, so acc-1 can be suggested.
    EXPECT_EQ(names(guestSuggestions(members, none, "", "ada")), QStringList({"acc-1"}));

    // Remove takes off the one at that position, even among guests without an e-mail.
    const JSONArray guests =
        parse(R"([{"name":"A"},{"name":"B"},{"name":"C","email":"c@x.io"},{"name":"D"}])").arrayValue();
    // Positions count from zero, so this takes off B. Matching by address could not tell A, B and
    // D apart.
    const JSONArray rest = withoutGuest(guests, 1);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(guestLabel(rest[0]), "A");
    EXPECT_EQ(guestLabel(rest[1]), "C");
    EXPECT_EQ(guestLabel(rest[2]), "D");
    // A position past the end returns the list unchanged.
    EXPECT_EQ(withoutGuest(guests, 9), guests);
}

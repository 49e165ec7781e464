// The sweep of a team workspace's dictionary and daily report: each change refused by nolvar-service,
// tried again, answered late after the person left, and late at sign-out (see Sweep.h).
#include "app/WorkspaceSweep.h"

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Builds the cases for the dictionary and report tabs. A case pairs a change, made through the
// widgets, with two readings of its outcome: shown from the tab and held from what is stored, put
// in the same wording so they can be compared. Where a change depends on the attempt, a four-entry
// table gives its value: 0 is the refused try, 1 repeats it with the same value, and 2 and 3 are
// the two late answers.
std::vector<SweepCase> dictionaryAndReportCases() {
    std::vector<SweepCase> all;
    {
        SweepCase c;
        c.name = "Add a word";
        c.method = "POST";
        c.path = "/api/lexicon";
        c.open = openDictionary;
        c.change = [](Sweep& s, int attempt) {
            static const char* const added[] = {"Tesquaar", "Tesquaar", "Oslo", "Lagos"};
            DictionaryTab* shown = tab<DictionaryTab>(s);
            // After a refusal the field may still hold the word. Attempt 1 then sends what was
            // kept, without typing it again, so a field that was wrongly emptied isn't hidden by
            // fresh typing.
            if (shown->wordField()->text() != added[attempt])
                typeInto(shown->wordField()->editor(), added[attempt]);
            click(shown->addWordButton());
        };
        c.shown = shownWords;
        c.held = words;
        c.typed = [](Sweep& s) { return tab<DictionaryTab>(s)->wordField()->text(); };
        c.typedText = QStringLiteral("Tesquaar");
        // Counts the rows of the word used by attempts 0 and 1, so a refused try that was stored
        // after all, followed by its retry, would show as 2 instead of 1.
        c.records = [](Sweep& s) {
            return std::stoi(s.query(
                "SELECT COUNT(*) FROM space_lexicon WHERE space = 'team-studio' AND heard = 'Tesquaar'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove a word";
        c.method = "POST";
        c.path = "/api/lexicon";
        c.open = openDictionary;
        c.change = [](Sweep& s, int attempt) {
            // The first remaining word goes on each attempt. Index 0 stays valid while the list
            // shrinks, as long as one word is left.
            static const int at[] = {0, 0, 0, 0};
            DictionaryTab* shown = tab<DictionaryTab>(s);
            // A failed assertion leaves only this lambda, but that is enough to keep the click
            // from indexing an empty list.
            ASSERT_FALSE(shown->wordRemovers().isEmpty());
            click(shown->wordRemovers()[at[attempt]]);
        };
        c.shown = shownWords;
        c.held = words;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Add a correction";
        c.method = "POST";
        c.path = "/api/lexicon";
        c.open = openDictionary;
        c.change = [](Sweep& s, int attempt) {
            static const char* const heard[] = {"tess car", "tess car", "oh slow", "la goes"};
            static const char* const meant[] = {"Tesquaar", "Tesquaar", "Oslo", "Lagos"};
            DictionaryTab* shown = tab<DictionaryTab>(s);
            // The two fields are compared one by one, so only the one that lost its text is typed
            // again.
            if (shown->heardField()->text() != heard[attempt])
                typeInto(shown->heardField()->editor(), heard[attempt]);
            if (shown->meantField()->text() != meant[attempt])
                typeInto(shown->meantField()->editor(), meant[attempt]);
            click(shown->addCorrectionButton());
        };
        c.shown = shownCorrections;
        c.held = corrections;
        // Both fields are joined into one reading, so losing either half after a refusal makes it
        // differ from "tess car > Tesquaar".
        c.typed = [](Sweep& s) {
            DictionaryTab* shown = tab<DictionaryTab>(s);
            return shown->heardField()->text() + " > " + shown->meantField()->text();
        };
        c.typedText = QStringLiteral("tess car > Tesquaar");
        c.records = [](Sweep& s) {
            return std::stoi(s.query(
                "SELECT COUNT(*) FROM space_lexicon WHERE space = 'team-studio' AND heard = 'tess car'"));
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Remove a correction";
        c.method = "POST";
        c.path = "/api/lexicon";
        c.open = openDictionary;
        c.change = [](Sweep& s, int) {
            DictionaryTab* shown = tab<DictionaryTab>(s);
            ASSERT_FALSE(shown->correctionRemovers().isEmpty());
            click(shown->correctionRemovers()[0]);
        };
        c.shown = shownCorrections;
        c.held = corrections;
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Send the daily report";
        c.method = "PUT";
        c.path = "/api/settings";
        c.open = openReport;
        c.change = [](Sweep& s, int) {
            // The switch is passed as a lookup instead of a pointer, and gives null while no
            // report tab is shown.
            clickFound([&]() -> QWidget* {
                auto* shown = tab<ReportTab>(s);
                return shown ? shown->sendSwitch() : nullptr;
            });
        };
        c.shown = [](Sweep& s) { return Sweep::onOff(tab<ReportTab>(s)->sendSwitch()->isChecked()); };
        // The stored value is compared with its quotation marks, as the three characters "1".
        // Anything else, a missing setting included, reads as off.
        c.held = [](Sweep& s) { return Sweep::onOff(stored(s, "reportOn") == "\"1\""); };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Hour of the daily report";
        c.method = "PUT";
        c.path = "/api/settings";
        c.open = openReport;
        c.change = [](Sweep& s, int attempt) {
            static const char* const hours[] = {"07:00", "07:00", "10:00", "06:00"};
            pickIn([&] { return tab<ReportTab>(s)->hourField(); }, hours[attempt]);
        };
        c.shown = [](Sweep& s) { return tab<ReportTab>(s)->hourField()->value().toString(); };
        // The field's value is compared, not its "07:00" style label. Quotation marks are stripped
        // from the stored text, so a quoted 7 and a bare 7 read alike.
        c.held = [](Sweep& s) {
            // Nothing stored: the service's default.
            const std::string value = stored(s, "reportHour");
            return value == "<none>" ? QStringLiteral("9") : QString::fromStdString(value).remove('"');
        };
        all.push_back(c);
    }
    {
        SweepCase c;
        c.name = "Channel of the daily report";
        c.method = "POST";
        c.path = "/api/report/channel";
        c.open = openReport;
        c.change = [](Sweep& s, int attempt) {
            // Attempt 3 can go back to #general because attempt 2 moved to #random, so it is a
            // real change once that one was stored.
            static const char* const channels[] = {"#general", "#general", "#random", "#general"};
            pickIn([&] { return tab<ReportTab>(s)->channelField(); }, channels[attempt]);
        };
        c.shown = [](Sweep& s) { return tab<ReportTab>(s)->channelField()->currentLabel(); };
        c.held = [](Sweep& s) {
            const std::string id = stored(s, "reportChannel");
            if (id == "<none>")
                return QStringLiteral("Pick a channel");
            return "#" + QString::fromStdString(s.query(
                             "SELECT name FROM report_channels WHERE space = 'team-studio' AND id = " + id));
        };
        all.push_back(c);
    }
    return all;
}

// This file's cases under a suite name of their own, apart from the other sweep of the same places.
class DictionaryAndReportSweep : public WorkspaceSweep {};

TEST_P(DictionaryAndReportSweep, RefusedLateAndCutOff) {
    run(GetParam());
}

// ValuesIn makes one test of each case, so a case that fails doesn't keep the others from running.
INSTANTIATE_TEST_SUITE_P(DictionaryAndReport, DictionaryAndReportSweep,
                         ::testing::ValuesIn(dictionaryAndReportCases()), sweepCaseName);

} // namespace

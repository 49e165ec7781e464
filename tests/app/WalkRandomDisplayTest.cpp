// A user played at random, seeded, through the real main window against nolvar-service failing at random (a
// delay for most requests, now and then a refusal or a dropped connection). The walk keeps its own record of
// what the user did, read from the screen at the moment of doing it: every word typed is a marker ("w12x")
// remembered with the box or field it went into, the chat that box was on and the space. After each step, and
// once every request has ended, it checks that record against what the screen shows and what the service
// stores: words sent are stored in the chat they were typed for and in its space, the screen shows the last
// pick, a box shows its own words and keeps them, a typed title reaches the service once it is left.
//
// A break prints its seed and its steps; NOLVAR_WALK_SEED and NOLVAR_WALK_STEPS ("new,type,ret,...") replay
// it, NOLVAR_WALK_SECONDS walks seed after seed for that long.

#include "app/WalkRandom.h"

// NOLVAR_WALK_SEED walks one seed (NOLVAR_WALK_STEPS replays its steps), NOLVAR_WALK_SECONDS walks seed after
// seed (from NOLVAR_WALK_SEED, else 1) for that long; without them, CI's fixed seeds.
TEST_F(WalkRandom, AUserAtRandomAgainstASlowAndRefusingService) {
    const QStringList steps = qEnvironmentVariable("NOLVAR_WALK_STEPS").split(',', Qt::SkipEmptyParts);
    const int seconds = qEnvironmentVariableIntValue("NOLVAR_WALK_SECONDS");
    const int count = qEnvironmentVariableIsSet("NOLVAR_WALK_LENGTH")
                          ? qEnvironmentVariableIntValue("NOLVAR_WALK_LENGTH")
                          : 30;
    const bool chosen = qEnvironmentVariableIsSet("NOLVAR_WALK_SEED");
    QList<quint64> seeds = {1, 2, 3};
    if (chosen || seconds > 0)
        seeds = {chosen ? qEnvironmentVariable("NOLVAR_WALK_SEED").toULongLong() : 1};
    QElapsedTimer clock;
    clock.start();
    int walks = 0;
    int stepsWalked = 0;
    for (int i = 0; i < seeds.size() && !HasFatalFailure(); ++i) {
        if (walks > 0)
            again();
        std::cout << "walk of seed " << seeds[i] << std::endl;
        walk(seeds[i], steps, count);
        ++walks;
        stepsWalked += stepIndex;
        if (seconds > 0 && clock.elapsed() < seconds * 1000LL)
            seeds.append(seeds.last() + 1);
    }
    std::cout << walks << " walk(s), " << stepsWalked << " steps, " << clock.elapsed() / 1000
              << " s; breaks:";
    for (const auto& [kind, at] : firstFound)
        std::cout << " \"" << kind << "\" (first: " << at << ")";
    std::cout << std::endl;
}

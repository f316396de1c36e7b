// Placeholder until the scoring rules land.
#include "cycle/scores.h"

#include "app/app.h"

// Gives -1 for every line and mark and leaves the App as it was.
int addScore(App&, int, unsigned char, int) { return -1; }
void addPomodoroMark(App&) {}
void addInternalInterruption(App&) {}
void addInterruptionOnCurrentLine(App&) {}
void addExternalInterruption(App&) {}
void markTaskDone(App&) {}
void cancelLastScore(App&) {}
void clearAllScores(App&) {}
void clearTaskText(App&) {}
// This and the midnight test answer true without looking at the App or the clock.
bool isTodaysSheet(App&) { return true; }
bool endsBeforeMidnight(App&) { return true; }
void refreshBadPomsIndicator(App&, int) {}
void drawDoneStrike(App&, int) {}
void redrawLineText(App&, int) {}
void copyTallyToMonth(App&) {}
// Gives 0 whatever the tally holds.
int badPomsPercent(const App&) { return 0; }

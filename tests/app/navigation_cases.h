#pragma once
// Panel changes: what the user did before (steps), what they do now (action), and the
// shown panels afterwards, front first. A step is a menu item ("mnuBattle") or a panel's
// button ("Form4.Command2").
#include <QStringList>

struct NavigationCase {
    const char* name;
    QStringList steps;
    QString action;
    QStringList shown;
};

inline QList<NavigationCase> navigationCases() {
    return {
        // The menu only shows: the panel that was in front stays shown behind.
        {"menu Main from start", {}, "mnuMain", {"Form2", "Form1"}},
        {"menu Battle from start", {}, "mnuBattle", {"Form4", "Form1"}},
        {"menu Bridge from start", {}, "mnuBridge", {"Form3", "Form1"}},
        {"menu Engineering from start", {}, "mnuEngineering", {"Form5", "Form1"}},
        {"Open", {}, "Form1.Command2", {"Form2"}},

        // Main Sounds, reached by "Open".
        {"Main Close", {"Form1.Command2"}, "Form2.Command2", {"Form1"}},
        {"Main to Battle", {"Form1.Command2"}, "Form2.Command3", {"Form4"}},
        {"Main to Bridge", {"Form1.Command2"}, "Form2.Command7", {"Form3"}},
        {"Main to Main", {"Form1.Command2"}, "Form2.Command8", {"Form2"}},
        {"Main to Engineering", {"Form1.Command2"}, "Form2.Command18", {"Form5"}},

        // The other sound panels, reached from the menu with Power Off behind them.
        {"Bridge Close", {"mnuBridge"}, "Form3.Command2", {"Form1"}},
        {"Bridge to Battle", {"mnuBridge"}, "Form3.Command3", {"Form4", "Form1"}},
        {"Bridge to Bridge", {"mnuBridge"}, "Form3.Command7", {"Form3", "Form1"}},
        {"Bridge to Main", {"mnuBridge"}, "Form3.Command8", {"Form2", "Form1"}},
        {"Bridge to Engineering", {"mnuBridge"}, "Form3.Command18", {"Form5", "Form1"}},
        {"Battle Close", {"mnuBattle"}, "Form4.Command2", {"Form1"}},
        {"Battle to Battle", {"mnuBattle"}, "Form4.Command3", {"Form4", "Form1"}},
        {"Battle to Bridge", {"mnuBattle"}, "Form4.Command7", {"Form3", "Form1"}},
        {"Battle to Main", {"mnuBattle"}, "Form4.Command8", {"Form2", "Form1"}},
        {"Battle to Engineering", {"mnuBattle"}, "Form4.Command18", {"Form5", "Form1"}},
        {"Engineering Close", {"mnuEngineering"}, "Form5.Command2", {"Form1"}},
        {"Engineering to Battle", {"mnuEngineering"}, "Form5.Command3", {"Form4", "Form1"}},
        {"Engineering to Bridge", {"mnuEngineering"}, "Form5.Command7", {"Form3", "Form1"}},
        {"Engineering to Main", {"mnuEngineering"}, "Form5.Command8", {"Form2", "Form1"}},
        {"Engineering to Engineering", {"mnuEngineering"}, "Form5.Command18", {"Form5", "Form1"}},

        // Several panels shown at once; a later switch hides only its own panel.
        {"menu over menu", {"mnuBattle"}, "mnuBridge", {"Form3", "Form4", "Form1"}},
        {"menu front panel again", {"Form1.Command2"}, "mnuMain", {"Form2"}},
        {"Close after menu", {"Form1.Command2", "mnuBattle"}, "Form4.Command2", {"Form1", "Form2"}},
        {"menu brings back shown panel",
         {"Form1.Command2", "mnuBattle", "Form4.Command2"},
         "mnuMain",
         {"Form2", "Form1"}},
        {"Open with Main shown behind",
         {"Form1.Command2", "mnuBattle", "Form4.Command2"},
         "Form1.Command2",
         {"Form2"}},
        {"jump to a hidden panel",
         {"Form1.Command2", "Form2.Command3", "Form4.Command2"},
         "mnuBattle",
         {"Form4", "Form1"}},
    };
}

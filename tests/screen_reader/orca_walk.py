#!/usr/bin/python3
"""What Orca really speaks when the panel in front changes.

Runs the program and Orca on a private headless desktop (desktop_session.py), walks it with
real key presses through every way a panel comes to the front (start-up, Open, the menu's
shortcuts, the menu itself, a jump button, Close) and through the About box, and checks what
Orca's debug log says it spoke at each step. Before trusting the log, it checks that Orca
follows the focus at all (Tab moves Orca's locus of focus).

Usage: orca_walk.py <program> [--show]   (--show prints every row's speech even when it passes)
Exit: 0 all rows pass, 1 a row fails, 77 Orca or its desktop cannot start (a skip).
"""

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import CannotStart, DesktopSession, wait_until  # noqa: E402

skipCode = 77


def named(panel):
    """The panel's name spoken as a name, not inside a button's words about another panel."""
    return re.compile(r"(?<!Go to )(?<!Hides )(?<!shows )\b" + re.escape(panel) + r"\b")


def focused(name):
    return re.compile(r"(^|\| )" + re.escape(name) + r" push button")


unnamedContainer = re.compile(r"(^|\| )layered pane")


class Row:
    def __init__(self, name, keys, must=(), focus_on=None, change=True):
        self.name = name
        self.keys = keys
        self.must = must           # patterns the speech must have
        self.focus_on = focus_on   # the control Orca's locus of focus must end on
        self.change = change       # a panel change: the unnamed container must not be spoken
        self.spoken = []
        self.problems = []


def panel_change(name, keys, panel, control):
    return Row(name, keys, (named(panel), focused(control)), control)


def where_am_i(panel):
    # Basic Where Am I (keypad Enter in Orca's desktop layout) on the focused control.
    return Row(f"Where Am I in {panel}", ["KP_Enter"], (re.compile(re.escape(panel)),),
               change=False)


# The menu takes the next key only once it is open.
openMenu = ("alt+s", "menu item")


def walk():
    close = "Close"
    return [
        panel_change("Open", ["Return"], "Main Sounds", close),
        where_am_i("Main Sounds"),
        panel_change("shortcut Ctrl+B", ["ctrl+b"], "Battle Sounds", close),
        panel_change("shortcut Ctrl+D", ["ctrl+d"], "Bridge Sounds", close),
        where_am_i("Bridge Sounds"),
        panel_change("shortcut Ctrl+E", ["ctrl+e"], "Engineering Sounds", close),
        panel_change("shortcut Ctrl+M", ["ctrl+m"], "Main Sounds", close),
        "tab to Go to Battle Sounds",
        panel_change("jump button Go to Battle Sounds", ["Return"], "Battle Sounds", close),
        panel_change("Close", ["Return"], "Power Off", "Open"),
        where_am_i("Power Off"),
        panel_change("menu Sound Moduals > Bridge Sounds", [openMenu, "d"], "Bridge Sounds", close),
        where_am_i("Bridge Sounds"),
        panel_change("menu Sound Moduals > Engineering Sounds", [openMenu, "e"],
                     "Engineering Sounds", close),
        Row("About box opens", [("alt+a", "push button")],
            (re.compile("About Box"), focused("Log into The Orvane Sound Modual."),
             re.compile(r"Closes the About box")), "Log into The Orvane Sound Modual.", False),
        panel_change("About box closes", ["Return"], "Engineering Sounds", close),
        where_am_i("Engineering Sounds"),
    ]


class Walker:
    def __init__(self, session, program):
        self.session = session
        self.log = session.orca_log
        self.program = program

    def key(self, key, focus_to=None):
        """Presses a key or chord ("alt+s") and waits until Orca has dealt with it: until its
        locus of focus has moved to a `focus_to` role when given, and its log has settled.

        Each press and release goes out only after Orca has handled the one before. The
        program hands every key to the accessibility registry first and takes it back when Orca
        answers (or a short wait runs out), so keys sent faster can reach it out of order: Alt
        let go before S, and the menu never opens. A chord's last key is a shortcut the program
        takes for itself without handing it on, so only the others are waited for."""
        mark = self.log.mark()
        parts = key.split("+")
        for action, names in (("keydown", parts), ("keyup", list(reversed(parts)))):
            kind = "PRESSED" if action == "keydown" else "RELEASED"
            for name in names:
                done = self.log.since(mark).count(f"^^^^^ PROCESS ATSPI_KEY_{kind}_EVENT")
                self.session.run(["xdotool", action, name], check=True)
                if len(parts) > 1 and name == parts[-1]:
                    continue
                wait_until(lambda: self.log.since(mark).count(
                    f"^^^^^ PROCESS ATSPI_KEY_{kind}_EVENT") > done, 10,
                    f"Orca to handle {action} {name}")
        if focus_to:
            try:
                wait_until(lambda: any(new.startswith(f"[{focus_to} |")
                                       for _, new in self.log.focus_changes(mark)), 10,
                           f"Orca's focus on a {focus_to} after {key}")
            except TimeoutError:
                pass  # the row's checks say what was spoken instead
        self.log.wait_quiet(mark)
        return mark

    def start_program(self):
        mark = self.log.mark()
        self.session.launch("program", [self.program])
        found = self.session.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvane Sound Modual"],
            capture_output=True, text=True, timeout=30).stdout.split()
        if not found:
            raise RuntimeError("the program's window did not appear")
        # No window manager here: give the new window the input focus as one would.
        self.session.run(["xdotool", "windowfocus", "--sync", found[0]], check=True)
        self.log.wait_quiet(mark)
        return mark

    def settle(self, row, mark):
        """Waits for what the row expects to happen, for at most a deadline (a busy machine can
        hold Orca or the program up for seconds), then for Orca's log to stand still."""
        def arrived():
            if row.focus_on:
                changes = self.log.focus_changes(mark)
                return changes and changes[-1][1] == f"[push button | {row.focus_on}]"
            return self.log.speech(mark)
        try:
            wait_until(arrived, 20, f"what {row.name} brings")
        except TimeoutError:
            pass  # judge() tells what came instead
        self.log.wait_quiet(mark, quiet=1.2)

    def judge(self, row, mark):
        row.spoken = self.log.speech(mark)
        text = " | ".join(row.spoken)
        for pattern in row.must:
            if not pattern.search(text):
                row.problems.append(f"not spoken: /{pattern.pattern}/")
        if row.change and unnamedContainer.search(text):
            row.problems.append("an unnamed layered pane is spoken")
        if row.focus_on:
            changes = self.log.focus_changes(mark)
            last = changes[-1][1] if changes else "(no change)"
            if last != f"[push button | {row.focus_on}]":
                row.problems.append(f"Orca's focus ends on {last}, not on {row.focus_on}")

    def tab_to(self, name, limit=30):
        for _ in range(limit):
            mark = self.key("Tab")
            if any(s.startswith(name + " push button") for s in self.log.speech(mark)):
                return True
        return False


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show = "--show" in sys.argv
    if len(args) != 1:
        print(__doc__)
        return 2
    program = os.path.abspath(args[0])
    for tool in ("Xvfb", "dbus-daemon", "pulseaudio", "speech-dispatcher", "orca", "xdotool"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed (scripts/install-deps installs it)")
            return skipCode

    work = tempfile.mkdtemp(prefix="orca-walk-")
    session = DesktopSession(work)
    failures = 0
    try:
        try:
            session.start()
        except CannotStart as e:
            print(f"SKIP: Orca cannot start here: {e}")
            return skipCode
        walker = Walker(session, program)

        start = Row("start-up", [], (named("Power Off"), focused("Open")), "Open")
        mark = walker.start_program()
        walker.settle(start, mark)
        walker.judge(start, mark)
        try:
            wait_until(session.speech_reached_sink, 10, "speech in the null sink")
        except TimeoutError:
            print("FAIL: speech-dispatcher played nothing into the private null sink")
            return 1

        # Orca's own check that it follows the focus: two Tabs move its locus to Power and
        # back to Open.
        follows = []
        for _ in range(2):
            mark = walker.key("Tab")
            follows += [new for _, new in walker.log.focus_changes(mark)][-1:]
        if follows != ["[push button | Power]", "[push button | Open]"]:
            print(f"FAIL: Orca does not follow the focus (its locus went to {follows});"
                  " nothing it says can be trusted")
            return 1

        rows = [start]
        for step in walk():
            if isinstance(step, str):
                if not walker.tab_to("Go to Battle Sounds"):
                    print(f"FAIL: {step}: Tab never reached it")
                    return 1
                continue
            mark = walker.log.mark()
            for key in step.keys:
                walker.key(*key) if isinstance(key, tuple) else walker.key(key)
            walker.settle(step, mark)
            walker.judge(step, mark)
            rows.append(step)

        for row in rows:
            verdict = "ok  " if not row.problems else "FAIL"
            failures += bool(row.problems)
            if row.problems or show:
                keys = " ".join(k[0] if isinstance(k, tuple) else k for k in row.keys)
                print(f"{verdict} {row.name} [{keys or 'launch'}]")
                print("     spoken: " + " | ".join(row.spoken))
                for problem in row.problems:
                    print("     " + problem)
            else:
                print(f"{verdict} {row.name}")
        print(f"{len(rows) - failures} passed, {failures} failed")
        return 1 if failures else 0
    finally:
        session.close()
        if failures and os.environ.get("ORCA_WALK_KEEP"):
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

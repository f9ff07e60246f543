#!/usr/bin/python3
"""What Orca really speaks when the panel in front changes.

Runs the program and Orca on a private headless desktop (desktop_session.py), walks it with
real key presses through every way a panel comes to the front (start-up, Open, the menu's
shortcuts, the menu itself, a jump button, Close), through the About box and through Escape
closing each menu, and checks what Orca's debug log says it spoke at each step and where its
locus of focus ended. Before trusting the log, it checks that Orca follows the focus at all (Tab
moves Orca's locus of focus). Orca 43 and Orca 48 are both read; they say a push button's role
in different words.

Usage: orca_walk.py <program> [--show]   (--show prints every row's speech even when it passes)
Exit: 0 all rows pass, 1 a row fails, 77 Orca or its desktop cannot start (a skip).
"""

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import CannotStart, DesktopSession, Focus, wait_until  # noqa: E402

skipCode = 77


def named(panel):
    """The panel's name spoken as a name, not inside a button's words about another panel."""
    return re.compile(r"(?<!Go to )(?<!Hides )(?<!shows )\b" + re.escape(panel) + r"\b")


class Speech:
    """How the Orca in use speaks a push button: "Open push button" from Orca 43, "Open button"
    from Orca 48 on. The walk has been checked against these two."""

    def __init__(self, orca_version):
        self.button = "push button" if orca_version < 48 else "button"

    def focused(self, name):
        return re.compile(r"(^|\| )" + re.escape(name) + " " + self.button + r"\b")


def button(name):
    return Focus("push button", name)


unnamedContainer = re.compile(r"(^|\| )layered pane")
# Spoken for a window that becomes active: after Escape no window changes.
anyWindow = re.compile(r"\bframe\b")


class Row:
    def __init__(self, name, keys, must=(), focus_on=None, change=True, before=(), never=(),
                 panel=None):
        self.name = name
        self.keys = keys
        self.must = must           # patterns the speech must have
        self.panel = panel         # the panel whose name must be spoken once out of the menus
        self.focus_on = focus_on   # the Focus Orca's locus of focus must end on
        self.change = change       # a panel change: the unnamed container must not be spoken
        self.before = before       # keys that lead up to the row, pressed before it is heard
        self.never = never         # patterns the speech must not have
        self.spoken = []
        self.problems = []


def panel_change(speech, name, keys, panel, control):
    return Row(name, keys, (speech.focused(control),), button(control), panel=panel)


def where_am_i(panel):
    # Basic Where Am I (keypad Enter in Orca's desktop layout) on the focused control.
    return Row(f"Where Am I in {panel}", ["KP_Enter"], (re.compile(re.escape(panel)),),
               change=False)


# A menu takes the next key only once it is open.
openFileMenu = ("alt+f", "menu item")
openSoundMenu = ("alt+s", "menu item")


def escape_from_menu(menu, opener):
    """Escape closes the open menu and leaves the keys on its item in the menu bar, as Qt does:
    Orca must follow them there and say that item, and no window, since none changed."""
    return Row(f"Escape closes the {menu} menu", ["Escape"],
               (re.compile(r"(^|\| )" + re.escape(menu) + r"\b"),), Focus("menu item", menu),
               change=False, before=[opener], never=(anyWindow,))


def leave_menu_bar(speech, panel, control):
    # A second Escape gives the keys back to the control that had them: Orca says the panel it is
    # on, as the place it comes back to, but no window, since none changed.
    return Row(f"Escape leaves the menu bar for {panel}", ["Escape"], (speech.focused(control),),
               button(control), change=False, never=(anyWindow,), panel=panel)


def walk(speech):
    close = "Close"
    return [
        panel_change(speech, "Open", ["Return"], "Main Sounds", close),
        where_am_i("Main Sounds"),
        panel_change(speech, "shortcut Ctrl+B", ["ctrl+b"], "Battle Sounds", close),
        panel_change(speech, "shortcut Ctrl+D", ["ctrl+d"], "Bridge Sounds", close),
        where_am_i("Bridge Sounds"),
        panel_change(speech, "shortcut Ctrl+E", ["ctrl+e"], "Engineering Sounds", close),
        panel_change(speech, "shortcut Ctrl+M", ["ctrl+m"], "Main Sounds", close),
        "tab to Go to Battle Sounds",
        panel_change(speech, "jump button Go to Battle Sounds", ["Return"], "Battle Sounds",
                     close),
        panel_change(speech, "Close", ["Return"], "Power Off", "Open"),
        where_am_i("Power Off"),
        escape_from_menu("File", openFileMenu),
        leave_menu_bar(speech, "Power Off", "Open"),
        panel_change(speech, "menu Sound Moduals > Bridge Sounds", [openSoundMenu, "d"],
                     "Bridge Sounds", close),
        where_am_i("Bridge Sounds"),
        panel_change(speech, "menu Sound Moduals > Engineering Sounds", [openSoundMenu, "e"],
                     "Engineering Sounds", close),
        Row("About box opens", [("alt+a", "push button")],
            (re.compile("About Box"), speech.focused("Log into The Orvane Sound Modual."),
             re.compile(r"Closes the About box")), button("Log into The Orvane Sound Modual."),
            False),
        panel_change(speech, "About box closes", ["Return"], "Engineering Sounds", close),
        where_am_i("Engineering Sounds"),
        escape_from_menu("Sound Moduals", openSoundMenu),
        leave_menu_bar(speech, "Engineering Sounds", close),
        where_am_i("Engineering Sounds"),
    ]


class Walker:
    def __init__(self, session, program, speech):
        self.session = session
        self.log = session.orca_log
        self.program = program
        self.speech = speech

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
                wait_until(lambda: any(new and new.role == focus_to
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
                return changes and changes[-1][1] == row.focus_on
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
        if row.panel:
            # Orca 48 says a menu's item as the item, "Bridge Sounds.", before the panel it
            # shows: the panel's name counts only once Orca has left the menus.
            out = self.log.speech(self.log.left_role(mark, "menu item"))
            if not named(row.panel).search(" | ".join(out)):
                row.problems.append(f"{row.panel} not spoken once out of the menus")
        for pattern in row.never:
            if pattern.search(text):
                row.problems.append(f"spoken: /{pattern.pattern}/")
        if row.change and unnamedContainer.search(text):
            row.problems.append("an unnamed layered pane is spoken")
        if row.focus_on:
            changes = self.log.focus_changes(mark)
            last = changes[-1][1] if changes else "(no change)"
            if last != row.focus_on:
                row.problems.append(f"Orca's focus ends on {last}, not on {row.focus_on}")

    def tab_to(self, name, limit=30):
        for _ in range(limit):
            mark = self.key("Tab")
            if any(s.startswith(f"{name} {self.speech.button}") for s in self.log.speech(mark)):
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
        speech = Speech(session.orca_version)
        walker = Walker(session, program, speech)

        start = Row("start-up", [], (speech.focused("Open"),), button("Open"), panel="Power Off")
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
        if follows != [button("Power"), button("Open")]:
            print(f"FAIL: Orca does not follow the focus (its locus went to"
                  f" {', '.join(map(str, follows)) or 'nothing'});"
                  " nothing it says can be trusted")
            return 1

        print(f"Orca {session.orca_version}")
        rows = [start]
        for step in walk(speech):
            if isinstance(step, str):
                if not walker.tab_to("Go to Battle Sounds"):
                    print(f"FAIL: {step}: Tab never reached it")
                    return 1
                continue
            for key in step.before:
                walker.key(*key) if isinstance(key, tuple) else walker.key(key)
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
                keys = " ".join(k[0] if isinstance(k, tuple) else k
                                for k in list(row.before) + row.keys)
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

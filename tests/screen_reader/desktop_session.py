"""A private headless desktop for a screen reader: Xvfb, a session bus (which starts the
accessibility bus on demand), PulseAudio with a null sink, speech-dispatcher speaking with
espeak-ng into that sink, and Orca writing its debug log. Everything lives in one
temporary folder and every process it starts is ended on close."""

import os
import re
import signal
import subprocess
import sys
import time
from typing import NamedTuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import CannotStart, wait_until  # noqa: E402,F401


class Focus(NamedTuple):
    """An object Orca's locus of focus is on, by its AT-SPI role and name."""
    role: str
    name: str

    def __str__(self):
        return f"[{self.role} | {self.name}]"


class OrcaLog:
    """Orca's debug log, read as it grows. A mark is an offset into it.

    Orca 43 and Orca 48 log the same things in different words:
      43: ORCA: Changing locusOfFocus from [push button | Open] to [frame | Main Sounds]. Notify: True
      48: FOCUS MANAGER: Changing locus of focus from [button: 'Open'] to [frame: 'Main Sounds']. ...
    and name a few roles differently (48's "button" is 43's "push button"); both are read into
    Focus with the role as Orca 43 names it."""

    speechLine = re.compile(r"^\S+ - SPEECH OUTPUT: '(.*)'\s*(\{.*\})?$")
    # The old object ends at the first "] to [": a name may hold " to " and brackets.
    focusLines = (
        (re.compile(r"^\S+ - ORCA: Changing locusOfFocus from (None|\[.*?\]) to (\[.*\])\. Notify"),
         re.compile(r"^\[(?P<role>[^|\]]+?) \| (?P<name>.*)\]$")),
        (re.compile(r"^\S+ - FOCUS MANAGER: Changing locus of focus from (None|\[.*?\]) to "
                    r"(\[.*\])\. Notify"),
         re.compile(r"^\[(?P<role>[^:\]]+?)(: '(?P<name>.*)')?\]$")),
    )
    roleNames = {"button": "push button"}

    def __init__(self, path):
        self.path = path

    def text(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def mark(self):
        return len(self.text())

    def since(self, mark):
        return self.text()[mark:]

    def speech(self, mark):
        spoken = []
        for line in self.since(mark).splitlines():
            match = self.speechLine.match(line)
            if match:
                spoken.append(match.group(1))
        return spoken

    @classmethod
    def _object(cls, text, pattern):
        match = pattern.match(text)
        if not match:
            return None
        role = match.group("role")
        return Focus(cls.roleNames.get(role, role), match.group("name") or "")

    def _focus_lines(self, mark, text=None):
        """(mark at the line, old, new) for every change of the locus of focus."""
        at = mark
        for line in (self.since(mark) if text is None else text).splitlines(keepends=True):
            for change, thing in self.focusLines:
                match = change.match(line)
                if match:
                    yield at, self._object(match.group(1), thing), self._object(match.group(2),
                                                                                 thing)
                    break
            at += len(line)

    def focus_changes(self, mark):
        """Every change of Orca's locus of focus after the mark, as (old, new) Focus pairs; old
        is None when Orca had no locus."""
        return [(old, new) for _, old, new in self._focus_lines(mark)]

    def left_role(self, mark, role):
        """The mark where Orca's locus last left objects of the role for another: mark when it
        never was on one, the end when it is still on one. What Orca says of an object follows
        the change onto it."""
        text = self.since(mark)
        left, on = mark, False
        for at, _, new in self._focus_lines(mark, text):
            if new and new.role == role:
                on = True
            elif on:
                left, on = at, False
        return mark + len(text) if on else left

    def wait_quiet(self, mark, quiet=0.8, limit=15):
        """Waits until the log has grown past the mark and then stayed still for `quiet`
        seconds: Orca has handled the key and everything it caused."""
        deadline = time.monotonic() + limit
        size, still_since = self.mark(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.mark()
            if now != size:
                size, still_since = now, time.monotonic()
            elif size > mark and time.monotonic() - still_since >= quiet:
                return
        raise TimeoutError("Orca's log did not settle")


class DesktopSession:
    def __init__(self, work):
        self.work = work
        self.processes = []
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                     "QT_QPA_PLATFORM", "QT_ACCESSIBILITY", "NO_AT_BRIDGE", "PULSE_SERVER",
                     "SPEECHD_ADDRESS", "GTK_MODULES"):
            self.env.pop(name, None)
        home = os.path.join(work, "home")
        run = os.path.join(work, "run")
        os.makedirs(home)
        os.makedirs(run, mode=0o700)
        # The marker lets close() find whatever the session bus started on our behalf.
        self.marker = "ORVANE_SCREEN_READER_WALK=" + work
        self.env.update(
            HOME=home,
            XDG_RUNTIME_DIR=run,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_DATA_HOME=os.path.join(home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            ORVANE_SCREEN_READER_WALK=work,
        )
        self.orca_log = OrcaLog(os.path.join(work, "orca.log"))

    def _start(self, name, argv, **kwargs):
        out = open(os.path.join(self.work, name + ".out"), "w")
        process = subprocess.Popen(argv, env=self.env, stdout=kwargs.pop("stdout", out),
                                   stderr=out, stdin=subprocess.DEVNULL, **kwargs)
        self.processes.append((name, process))
        return process

    def _read_fd_line(self, name, argv, what):
        read_end, write_end = os.pipe()
        argv = [a.replace("{fd}", str(write_end)) for a in argv]
        process = self._start(name, argv, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            line = pipe.readline().strip()
        if not line:
            raise CannotStart(f"{name} did not give its {what}: " + self.output(name))
        return process, line

    def output(self, name):
        try:
            with open(os.path.join(self.work, name + ".out"), errors="replace") as f:
                return f.read()[-2000:]
        except FileNotFoundError:
            return ""

    def start(self):
        _, display = self._read_fd_line(
            "xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp"], "display")
        self.env["DISPLAY"] = ":" + display
        _, bus = self._read_fd_line(
            "dbus", ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus

        pulse = os.path.join(self.work, "pulse.socket")
        self._start("pulseaudio", [
            "pulseaudio", "-n", "--system=false", "--exit-idle-time=-1", "--daemonize=no",
            "--use-pid-file=false", "--disable-shm=true", "-L", "module-null-sink sink_name=speech",
            "-L", f"module-native-protocol-unix socket={pulse}"])
        self.env["PULSE_SERVER"] = "unix:" + pulse
        try:
            wait_until(lambda: os.path.exists(pulse), 20, "PulseAudio's socket")
        except TimeoutError as e:
            raise CannotStart(str(e) + ": " + self.output("pulseaudio"))

        # speech-dispatcher on the default socket in our runtime folder, where Orca's client
        # looks for it; it speaks through its espeak-ng module into the null sink.
        self._start("speech-dispatcher", [
            "speech-dispatcher", "--run-single", "--timeout", "0", "--log-dir", self.work,
            "--pid-file", os.path.join(self.work, "speech-dispatcher.pid")])
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        try:
            wait_until(lambda: os.path.exists(socket), 20, "speech-dispatcher's socket")
        except TimeoutError as e:
            raise CannotStart(str(e) + ": " + self.output("speech-dispatcher"))

        # Orca writes its debug log through a buffered file; a customization (Orca's own
        # hook, run at start) makes it line-buffered so the walk reads each line at once.
        prefs = os.path.join(self.env["XDG_DATA_HOME"], "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as custom:
            custom.write("import orca.debug\n"
                         "if orca.debug.debugFile:\n"
                         "    orca.debug.debugFile.reconfigure(line_buffering=True)\n"
                         # Keys are not echoed: the log then holds only what the walk checks.
                         "import orca.settings\n"
                         "orca.settings.enableKeyEcho = False\n")
        self._start("orca", ["orca", "--disable", "braille,braille-monitor",
                             "--debug-file=" + self.orca_log.path])
        try:
            wait_until(lambda: "SPEECH OUTPUT: 'Screen reader on.'" in self.orca_log.text(), 60,
                       "Orca to start")
        except TimeoutError as e:
            raise CannotStart(str(e) + ": " + self.output("orca"))
        # "43.1" from Orca 43, "Orca version 48.1, AT-SPI2 version: 2.56.2" from Orca 48.
        version = re.search(r"(\d+)\.\d+", self.run(["orca", "--version"], capture_output=True,
                                                    text=True).stdout)
        if not version:
            raise CannotStart("orca --version names no version")
        self.orca_version = int(version.group(1))

    def speech_reached_sink(self):
        """True once speech-dispatcher's audio has played into the null sink."""
        out = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env,
                             capture_output=True, text=True).stdout
        return "speech-dispatcher" in out.lower() or "espeak" in out.lower()

    def run(self, argv, **kwargs):
        return subprocess.run(argv, env=self.env, **kwargs)

    def launch(self, name, argv, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        out = open(os.path.join(self.work, name + ".out"), "w")
        process = subprocess.Popen(argv, env=env, stdout=out, stderr=out,
                                   stdin=subprocess.DEVNULL)
        self.processes.append((name, process))
        return process

    def _ours(self):
        """Processes carrying our marker that we did not start directly (the accessibility
        bus, its registry, speech-dispatcher's modules)."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if self.marker.encode() + b"\0" in f.read():
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def close(self):
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        deadline = time.monotonic() + 5
        while self._ours() and time.monotonic() < deadline:
            for pid in self._ours():
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            time.sleep(0.1)
        for pid in self._ours():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

#!/usr/bin/python3
"""The real program on a headless Wayland compositor (weston), driven over the accessibility bus.

Each row is reported by name with PASS or FAIL; the exit status is the number of failed rows,
or 77 (a skip) when weston itself cannot start on this machine. Everything the check starts
(Xvfb, weston, a message bus, the accessibility bus, PulseAudio, the program) runs in a private
folder and is ended before it returns.

Usage: weston_check.py <program> <app id>
Environment: ORVANE_DRIVE_C (the build's recordings); WESTON_CHECK_SHOTS, a folder to keep
the X11 and Wayland screenshots in.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings

SKIP = 77
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import CannotStart, wait_until  # noqa: E402

# The frame window's outer rectangle as designed (8100 x 7170 twips at 15 twips a pixel).
DESIGN_SIZE = (540, 478)
BASE_TITLE = "Orvane Sound Modual"


class Rows:
    def __init__(self):
        self.failed = 0

    def report(self, name, ok, detail):
        print(f"{'PASS' if ok else 'FAIL'} {name}: {detail}", flush=True)
        if not ok:
            self.failed += 1


class Session:
    """The private processes of one check: each in a process group of its own."""

    def __init__(self, work):
        self.work = work
        self.groups = []
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        home = os.path.join(work, "home")
        os.mkdir(home)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                 "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "PULSE_SERVER",
                                 "XDG_SESSION_TYPE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS")}
        self.env.update(XDG_RUNTIME_DIR=runtime, HOME=home,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"))

    def start(self, name, argv, env=None, **kwargs):
        out = open(os.path.join(self.work, name + ".out"), "w")
        process = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        self.groups.append(process)
        return process

    def output(self, name):
        try:
            with open(os.path.join(self.work, name + ".out"), errors="replace") as f:
                return f.read()[-1500:]
        except FileNotFoundError:
            return ""

    def read_fd_line(self, name, argv):
        """Starts argv with "{fd}" replaced by a pipe's write end; returns its first line."""
        read_end, write_end = os.pipe()
        argv = [a.replace("{fd}", str(write_end)) for a in argv]
        self.start(name, argv, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            line = f.readline().strip()
        if not line:
            raise CannotStart(f"{name} did not start: {self.output(name)}")
        return line

    def end(self):
        for process in reversed(self.groups):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in reversed(self.groups):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        # A helper a bus started for us (the accessibility registry) sits in another group
        # and ends when its bus goes; whatever is still there after a grace time is reported
        # and ended.
        runtime = self.env["XDG_RUNTIME_DIR"]
        try:
            wait_until(lambda: not survivors(runtime), 3, "end of every helper")
        except TimeoutError:
            pass
        left = survivors(runtime)
        for pid, _ in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        return [command for _, command in left]


def survivors(runtime):
    """Processes other than this one with our runtime folder in their environment."""
    marker = f"XDG_RUNTIME_DIR={runtime}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    with open(f"/proc/{entry}/cmdline", "rb") as c:
                        command = c.read().replace(b"\0", b" ").decode(errors="replace")
                    found.append((int(entry), command))
        except OSError:
            pass
    return found


# --- the desktop pieces ------------------------------------------------------------------

def start_buses(session):
    bus = session.read_fd_line("dbus", [
        "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}",
        "--address=unix:path=" + os.path.join(session.work, "bus")])
    session.env["DBUS_SESSION_BUS_ADDRESS"] = bus
    session.start("a11y", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # Until the launcher owns its name, a client asking for the accessibility bus would have
    # the message bus start a second launcher; the program and this check must meet on one.
    wait_until(lambda: bus_name_owned(session.env, "org.a11y.Bus"), 30,
               "the accessibility bus launcher on the session bus")
    session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    # This process asks the accessibility bus too, so it must see the same session bus.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)


def bus_name_owned(env, name):
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
        env=env, capture_output=True, text=True, timeout=10)
    return result.returncode == 0 and result.stdout.split() == ["boolean", "true"]


def start_pulse(session):
    socket = os.path.join(session.work, "pulse.socket")
    session.start("pulseaudio", [
        "pulseaudio", "-n", "--system=false", "--exit-idle-time=-1", "--daemonize=no",
        "--use-pid-file=false", "--disable-shm=true", "-L", "module-null-sink sink_name=out",
        "-L", f"module-native-protocol-unix socket={socket}"])
    session.env["PULSE_SERVER"] = "unix:" + socket
    try:
        wait_until(lambda: os.path.exists(socket), 20, "PulseAudio socket")
    except TimeoutError as e:
        raise CannotStart(f"{e}: {session.output('pulseaudio')}")


def start_weston(session, name, scale):
    socket = name
    process = session.start(name, [
        "weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={socket}",
        "--width=1024", "--height=768", f"--scale={scale}", "--debug", "--idle-time=0"])
    path = os.path.join(session.env["XDG_RUNTIME_DIR"], socket)
    try:
        wait_until(lambda: process.poll() is not None or scene_graph(session, socket),
                   15, "weston")
    except TimeoutError:
        pass
    if process.poll() is not None or not os.path.exists(path):
        raise CannotStart(f"weston (scale {scale}) did not start: {session.output(name)}")
    return socket


def start_xvfb(session):
    display = session.read_fd_line("xvfb", [
        "Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"])
    return ":" + display


def scene_graph(session, socket):
    env = dict(session.env, WAYLAND_DISPLAY=socket)
    try:
        result = subprocess.run(["weston-debug", "scene-graph"], env=env, capture_output=True,
                                text=True, timeout=10)
    except subprocess.TimeoutExpired:
        return ""
    return result.stdout if result.returncode == 0 else ""


VIEW = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID \d+, "
                  r"top-level window '(.*)' of (.*), 0x[0-9a-f]+\):\n"
                  r"\s+position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\n"
                  r"(?:\s+\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\])?")


def toplevels(session, socket, pid):
    """The program's top-level windows as the compositor shows them."""
    views = []
    for m in VIEW.finditer(scene_graph(session, socket)):
        if int(m.group(1)) != pid:
            continue
        box = tuple(int(v) for v in m.group(4, 5, 6, 7))
        opaque = tuple(int(v) for v in m.group(8, 9, 10, 11)) if m.group(8) else None
        views.append({"title": m.group(2), "app_id": m.group(3), "box": box, "opaque": opaque})
    return views


def window_titled(session, socket, pid, title):
    return next((v for v in toplevels(session, socket, pid) if v["title"] == title), None)


def screenshot(session, socket, into):
    """The whole output through weston's screenshooter, as a PNG at `into`."""
    folder = tempfile.mkdtemp(dir=session.work)
    env = dict(session.env, WAYLAND_DISPLAY=socket)
    subprocess.run(["weston-screenshooter"], env=env, cwd=folder, timeout=20, check=True,
                   capture_output=True)
    shots = os.listdir(folder)
    if len(shots) != 1:
        raise RuntimeError(f"weston-screenshooter wrote {shots}")
    shutil.move(os.path.join(folder, shots[0]), into)
    os.rmdir(folder)
    return into


def crop(png, box, into):
    x, y, w, h = box
    subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-alpha", "off",
                    "-depth", "8", "rgb:" + into], check=True)
    with open(into, "rb") as f:
        return f.read()


def steady_crop(take, box, into):
    """A crop of the screen once two screenshots in a row agree (painting has settled)."""
    previous = None

    def settled():
        nonlocal previous
        pixels = crop(take(), box, into)
        done = pixels == previous
        previous = pixels
        return pixels if done else None
    return wait_until(settled, 10, "settled picture")


def crop_until(take, box, into, measure, good, limit=10):
    """Screenshots until measure(crop) is good, for at most `limit` seconds; the last measure."""
    end = time.monotonic() + limit
    while True:
        value = measure(crop(take(), box, into))
        if good(value) or time.monotonic() >= end:
            return value


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def sharp_steps_inside_pixels(rgb, width, height):
    """Jumps of more than 60% of full scale between the two halves of one logical pixel.

    A window drawn at scale 1 and enlarged by the compositor has none: each logical pixel
    becomes a flat 2x2 block, or a blend whose halves differ by at most half a step.
    """
    grey = bytes((rgb[i] * 299 + rgb[i + 1] * 587 + rgb[i + 2] * 114) // 1000
                 for i in range(0, len(rgb), 3))
    steps = 0
    for y in range(height):
        row = grey[y * width:(y + 1) * width]
        steps += sum(1 for a, b in zip(row[0::2], row[1::2]) if abs(a - b) > 153)
    for y in range(0, height - 1, 2):
        upper = grey[y * width:(y + 1) * width]
        lower = grey[(y + 1) * width:(y + 2) * width]
        steps += sum(1 for a, b in zip(upper, lower) if abs(a - b) > 153)
    return steps


# --- the program over the accessibility bus ----------------------------------------------

def atspi():
    # Debian 12's bindings mark the action calls deprecated and offer no other way to them.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


class Program:
    def __init__(self, session, name, binary, env):
        self.session = session
        self.name = name
        self.stderr_path = os.path.join(session.work, name + ".stderr")
        self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "w"))
        session.groups.append(self.process)
        self.pid = self.process.pid
        self.Atspi = atspi()
        self.app = None

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def application(self):
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    app.set_cache_mask(self.Atspi.Cache.NONE)
                    return app
            except Exception:
                continue
        return None

    def connect(self):
        try:
            self.app = wait_until(self.application, 45, "program on the accessibility bus")
        except TimeoutError as e:
            raise TimeoutError(f"{e}; {self.whereabouts()}") from None

    def whereabouts(self):
        """What is known of a program that never showed up: is it running, what it wrote,
        which applications the accessibility bus lists instead."""
        status = self.process.poll()
        desktop = self.Atspi.get_desktop(0)
        seen = []
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                seen.append(f"{app.get_name()!r} (pid {app.get_process_id()})")
            except Exception as e:
                seen.append(f"unreadable ({e})")
        return (f"program pid {self.pid} {'running' if status is None else f'ended with {status}'}"
                f"; applications on the bus: {', '.join(seen) or 'none'}"
                f"; its stderr: {self.stderr()[-1500:]!r}")

    def find(self, role, name=None, showing=True, within=None):
        """The first object of `role` (and `name`), depth first."""
        Atspi = self.Atspi
        stack = [within or self.app]
        while stack:
            node = stack.pop()
            try:
                node.clear_cache()
                if (node.get_role() == role and (name is None or node.get_name() == name) and
                        (not showing or node.get_state_set().contains(Atspi.StateType.SHOWING))):
                    return node
                count = node.get_child_count()
                stack.extend(node.get_child_at_index(i) for i in reversed(range(count)))
            except Exception:
                continue
        return None

    def press(self, role, name, within=None):
        node = wait_until(lambda: self.find(role, name, within=within), 10,
                          f"{role.value_nick} '{name}'")
        press_control(self.Atspi, node)

    def menu_item(self, menu, item):
        """Runs a menu item as the screen reader's "activate" does, the menu left closed."""
        Atspi = self.Atspi
        bar = wait_until(lambda: self.find(Atspi.Role.MENU_BAR), 10, "menu bar")
        if menu is None:
            node = self.find(Atspi.Role.MENU_ITEM, item, within=bar)
        else:
            holder = self.find(Atspi.Role.MENU_ITEM, menu, within=bar)
            node = holder and self.find(Atspi.Role.MENU_ITEM, item, showing=False, within=holder)
        if node is None:
            raise LookupError(f"no menu item {menu} > {item}")
        press_control(Atspi, node)

    def ended(self, limit):
        try:
            return self.process.wait(limit)
        except subprocess.TimeoutExpired:
            return None


def press_control(Atspi, node):
    action = node.get_action_iface()
    names = [action.get_action_name(i).lower() for i in range(action.get_n_actions())]
    index = names.index("press") if "press" in names else 0
    try:
        action.do_action(index)
    except Exception:
        pass  # an action that ends the program leaves no one to answer


# --- the rows ------------------------------------------------------------------------------

def program_env(session, socket, app_id):
    env = dict(session.env, WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland",
               ORVANE_MCI_TRACE="1")
    return env


def unexpected_stderr(text):
    return [line for line in text.splitlines() if not line.startswith("mci: ")]


def title_of(panel):
    return f"{BASE_TITLE} - [{panel}]"


def x11_reference(session, binary, shots):
    """The Main Sounds panel under Xvfb: (content size, content pixels)."""
    display = start_xvfb(session)
    env = dict(session.env, DISPLAY=display, XDG_SESSION_TYPE="x11")
    program = Program(session, "x11", binary, env)
    program.connect()
    program.menu_item("Sound Moduals", "Main Sounds")
    Atspi = program.Atspi
    wait_until(lambda: program.find(Atspi.Role.FRAME, title_of("Main Sounds"), showing=False),
               10, "Main Sounds under X11")
    xdo = dict(env)
    wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                          str(program.pid), "--name", re.escape(title_of("Main Sounds"))],
                         env=xdo, capture_output=True, text=True, timeout=20).stdout.split()[0]
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", wid], env=xdo, capture_output=True,
        text=True, timeout=10).stdout.split())
    box = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    png = os.path.join(shots, "x11-form2.png")

    def take():
        subprocess.run(["import", "-display", display, "-window", "root", png], env=env,
                       check=True, timeout=20)
        return png
    steady_crop(take, box, os.path.join(session.work, "x11.rgb"))
    program.menu_item("File", "Quit")
    program.ended(10)
    return box


def run_scale_one(session, socket, binary, app_id, rows, x11_box, shots):
    program = Program(session, "wayland1", binary, program_env(session, socket, app_id))
    Atspi = program.Atspi
    try:
        view = wait_until(lambda: window_titled(session, socket, program.pid,
                                                title_of("Power Off")), 20, "window")
    except TimeoutError as e:
        rows.report("starts natively on Wayland", False, f"{e}: {program.stderr()}")
        return
    with open(f"/proc/{program.pid}/maps") as f:
        plugin = "libqwayland" in f.read()
    rows.report("starts natively on Wayland", plugin,
                f"xdg_toplevel of PID {program.pid} on weston, Qt's Wayland plugin "
                f"{'loaded' if plugin else 'NOT loaded'}, no X display in its environment")

    width, height = view["box"][2] - view["box"][0], view["box"][3] - view["box"][1]
    rows.report("title and size as designed",
                (width, height) == DESIGN_SIZE == (x11_box[2], x11_box[3]),
                f"'{view['title']}', outer {width}x{height}; design {DESIGN_SIZE[0]}x"
                f"{DESIGN_SIZE[1]}, X11 {x11_box[2]}x{x11_box[3]}")

    rows.report("app id equals the desktop file id", view["app_id"] == app_id,
                f"compositor's app id '{view['app_id']}', desktop file {app_id}.desktop")

    program.connect()
    # Every way between panels: menu, jump button, Close, Open.
    steps = [("menu Sound Moduals > Bridge Sounds",
              lambda: program.menu_item("Sound Moduals", "Bridge Sounds"), "Bridge Sounds"),
             ("Close", lambda: program.press(Atspi.Role.PUSH_BUTTON, "Close"), "Power Off"),
             ("Open", lambda: program.press(Atspi.Role.PUSH_BUTTON, "Open"), "Main Sounds"),
             ("jump button", lambda: program.press(Atspi.Role.PUSH_BUTTON, "Go to Battle Sounds"),
              "Battle Sounds"),
             ("menu Sound Moduals > Main Sounds",
              lambda: program.menu_item("Sound Moduals", "Main Sounds"), "Main Sounds")]
    seen = []
    switched = True
    for what, act, panel in steps:
        try:
            act()
            wait_until(lambda: window_titled(session, socket, program.pid, title_of(panel)),
                       10, f"'{title_of(panel)}'")
            seen.append(f"{what} -> {panel}")
        except (TimeoutError, LookupError) as e:
            seen.append(f"{what}: {e}")
            switched = False
            break
    try:
        program.press(Atspi.Role.PUSH_BUTTON, "RED ALERT")
        played = wait_until(lambda: re.search(r"^mci: .*redalert\.wav.* -> 0$", program.stderr(),
                                              re.M | re.I), 10, "trace of the play")
        sound = played.group(0)
    except (TimeoutError, LookupError) as e:
        sound = f"RED ALERT: {e}"
        played = None
    rows.report("panels switch and a sound button plays over AT-SPI", switched and bool(played),
                "; ".join(seen) + f"; {sound}")

    view = window_titled(session, socket, program.pid, title_of("Main Sounds"))
    if view and view["opaque"]:
        x0, y0, x1, y1 = view["opaque"]
        box = (x0, y0, x1 - x0, y1 - y0)
        png = os.path.join(shots, "wayland-form2.png")
        # The same panel's content from its top left corner; outside it, the decorations.
        x11_crop = crop(os.path.join(shots, "x11-form2.png"),
                        (x11_box[0], x11_box[1], box[2], box[3]),
                        os.path.join(session.work, "x11-part.rgb"))
        count = crop_until(lambda: screenshot(session, socket, png), box,
                           os.path.join(session.work, "wayland.rgb"),
                           lambda pixels: differing_pixels(x11_crop, pixels), lambda n: n == 0)
        rows.report("same pixels as under Xvfb", count == 0,
                    f"{count} of {box[2] * box[3]} pixels differ (content {box[2]}x{box[3]} "
                    f"at the window's top left; X11 content {x11_box[2]}x{x11_box[3]})")
    else:
        rows.report("same pixels as under Xvfb", False, f"no content region for {view}")

    about_title = "Orvane Sound Modual About Box"
    try:
        program.menu_item(None, "About")
        wait_until(lambda: window_titled(session, socket, program.pid, about_title), 10,
                   "About box")
        box = wait_until(lambda: program.find(Atspi.Role.DIALOG, about_title, showing=False), 10,
                         "About box on the accessibility bus")
        button = program.find(Atspi.Role.PUSH_BUTTON, within=box)
        press_control(Atspi, button)
        wait_until(lambda: not window_titled(session, socket, program.pid, about_title), 10,
                   "About box to close")
        rows.report("About box opens and closes", True,
                    f"'{about_title}' shown, its button '{button.get_name()}' put it away")
    except (TimeoutError, LookupError, AttributeError) as e:
        rows.report("About box opens and closes", False, str(e))

    program.menu_item("File", "Quit")
    status = program.ended(10)
    rows.report("File > Quit ends it with 0", status == 0, f"status {status}")
    extra = unexpected_stderr(program.stderr())
    rows.report("stderr holds nothing but the trace", not extra,
                "only 'mci:' lines" if not extra else "\n".join(extra))


def run_scale_two(session, binary, app_id, rows, shots):
    socket = start_weston(session, "weston2", 2)
    program = Program(session, "wayland2", binary, program_env(session, socket, app_id))
    Atspi = program.Atspi
    try:
        view = wait_until(lambda: window_titled(session, socket, program.pid,
                                                title_of("Power Off")), 20, "window")
        x0, y0, x1, y1 = view["opaque"]
        box = (2 * x0, 2 * y0, 2 * (x1 - x0), 2 * (y1 - y0))
        png = os.path.join(shots, "wayland-scale2.png")
        # Qt may show a first frame drawn at scale 1 before the surface learns its output's
        # scale; the window must then be redrawn at twice the resolution.
        steps = crop_until(lambda: screenshot(session, socket, png), box,
                           os.path.join(session.work, "scale2.rgb"),
                           lambda pixels: sharp_steps_inside_pixels(pixels, box[2], box[3]),
                           lambda n: n > 1000)
        rows.report("crisp at scale 2", steps > 1000,
                    f"content {box[2]}x{box[3]} device pixels for {x1 - x0}x{y1 - y0}; "
                    f"{steps} sharp steps inside logical pixels (an enlarged scale-1 "
                    f"picture has none)")
    except (TimeoutError, TypeError) as e:
        rows.report("crisp at scale 2", False, f"{e}: {program.stderr()}")

    program.connect()
    try:
        program.press(Atspi.Role.PUSH_BUTTON, "Power")
        status = program.ended(10)
    except TimeoutError as e:
        status = str(e)
    rows.report("the red Power button ends it with 0", status == 0, f"status {status}")
    extra = unexpected_stderr(program.stderr())
    rows.report("stderr at scale 2 holds nothing but the trace", not extra,
                "only 'mci:' lines" if not extra else "\n".join(extra))


def main():
    binary, app_id = sys.argv[1], sys.argv[2]
    rows = Rows()
    work = tempfile.mkdtemp(prefix="weston-check.")
    shots = os.environ.get("WESTON_CHECK_SHOTS") or os.path.join(work, "shots")
    os.makedirs(shots, exist_ok=True)
    session = Session(work)
    status = 0
    try:
        try:
            socket = start_weston(session, "weston1", 1)
        except CannotStart as e:
            print(f"SKIP: weston cannot start on this machine: {e}")
            status = SKIP
        if status != SKIP:
            start_buses(session)
            start_pulse(session)
            x11_box = x11_reference(session, binary, shots)
            run_scale_one(session, socket, binary, app_id, rows, x11_box, shots)
            run_scale_two(session, binary, app_id, rows, shots)
    finally:
        left = session.end()
        if status != SKIP:
            rows.report("no process left behind", not left, "; ".join(left) or "none")
        shutil.rmtree(work, ignore_errors=True)
    if status == SKIP:
        return SKIP
    print(f"weston check: {rows.failed} of the rows failed" if rows.failed
          else "weston check: all rows passed")
    return min(rows.failed, 76)


if __name__ == "__main__":
    sys.exit(main())

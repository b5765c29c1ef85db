"""The users' roads through the program as a process.

The demo station (tools/demo-station.sh) is laid out in a scratch folder, its program copy is
started as a user starts it, input goes through the X server (xdotool), and what the user sees
is read through the accessibility interface the program serves (AT-SPI), beside the stores,
the printer's jobs, the logs and the simulated modules' flash.

Runs under a D-Bus session and an X server with a window manager:
    dbus-run-session -- tools/with_xvfb_wm.sh /usr/bin/python3 tests/road/process/<road>.py
KIV_BIN_DIR names the built programs (default: build/bin of this checkout).
"""

import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)
import pyatspi  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BIN = os.environ.get("KIV_BIN_DIR", os.path.join(TOP, "build", "bin"))

# Every wait polls for a state; these are the limits, generous for a busy two-core machine.
SHORT = 10
LONG = 60
ITEM = 120


class Timeout(AssertionError):
    pass


class UnexpectedDialog(AssertionError):
    """A dialog showed that no rule of the case expects."""


def wait_for(condition, timeout, what, poll=None):
    """Polls until condition() gives a true value (returned) or the time is out (fails with what)."""
    end = time.monotonic() + timeout
    while True:
        if poll:
            poll()
        try:
            value = condition()
        except AssertionError:
            raise
        except Exception:  # an object that went away while it was read
            value = None
        if value:
            return value
        if time.monotonic() >= end:
            raise Timeout("waited %ss for %s" % (timeout, what() if callable(what) else what))
        time.sleep(0.1)


# ---------------------------------------------------------------------------------------------
# The demo station


class Station:
    """tools/demo-station.sh in a scratch folder: hub, simulated modules, stores, printer."""

    def __init__(self):
        self.scratch = tempfile.mkdtemp(prefix="kiv-road-")
        self.dir = os.path.join(self.scratch, "station")
        env = dict(os.environ, KIV_BIN_DIR=BIN)
        self.out = open(os.path.join(self.scratch, "station.out"), "w+")
        self.proc = subprocess.Popen([os.path.join(TOP, "tools", "demo-station.sh"), self.dir], env=env,
                                     stdout=self.out, stderr=subprocess.STDOUT, start_new_session=True)
        self.lines = {}

        def ready():
            if self.proc.poll() is not None:
                raise AssertionError("the demo station ended: " + self.output())
            return "ready" in self.output().splitlines()

        wait_for(ready, 120, lambda: "the demo station's ready line: " + self.output())
        for line in self.output().splitlines():
            key, _, value = line.partition(" ")
            self.lines[key] = value
        self.hub = self.lines["hub"]
        self.config = self.lines["config"]
        self.s19 = self.lines["s19"]
        # "operator NAME PASSWORD expert CODE"
        self.operator, self.password = self.lines["operator"].split(" ")[:2]
        self.program = os.path.join(self.dir, "program", "KIV_Tevarin")
        self.stopped = False

    def output(self):
        self.out.flush()
        with open(self.out.name) as f:
            return f.read()

    def path(self, rel):
        return os.path.join(self.dir, rel)

    def share(self, rel):
        return os.path.join(self.dir, "share", rel)

    @property
    def ini(self):
        return os.path.join(self.config, "kiv-tevarin", "KIV_Tevarin.ini")

    def module_control(self, n, line):
        with open(self.path("modules/%d.control" % n), "a") as f:
            f.write(line + "\n")

    def printer_jobs(self):
        d = self.path("printer")
        if not os.path.isdir(d):
            return []
        names = sorted(n for n in os.listdir(d) if n.startswith("label-") and n.endswith(".txt"))
        out = []
        for n in names:
            with open(os.path.join(d, n), "rb") as f:
                out.append(f.read().decode("latin-1"))
        return out

    def stop(self):
        """Ends hub and modules (the modules keep their flash and EEPROM in their folders)."""
        if self.stopped:
            return
        self.stopped = True
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)
        self.out.close()

    def remove(self):
        self.stop()
        if os.environ.get("KIV_ROAD_KEEP"):
            print("station kept in", self.scratch, file=sys.stderr)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)

    # the stores, read as an auditor reads them
    def rows(self, store, sql):
        db = sqlite3.connect("file:%s?mode=ro" % store, uri=True, timeout=10)
        try:
            return [tuple("" if v is None else str(v) for v in r) for r in db.execute(sql).fetchall()]
        finally:
            db.close()

    def execute(self, store, sql):
        db = sqlite3.connect(store, timeout=10)
        try:
            db.execute(sql)
            db.commit()
        finally:
            db.close()

    @property
    def log_store(self):
        return self.share("IDNr_TraceVerwaltung.mdb")

    @property
    def event_store(self):
        return self.share("Production_Events.mdb")

    def flash(self, module):
        """The flash a module kept in its folder (after stop()): address -> byte."""
        return s19_image(self.path("modules/%d/module0.s19" % module))

    def eeprom(self, module):
        """The EEPROM a module kept in its folder (after stop()), b"" when it kept none."""
        path = self.path("modules/%d/module0.eeprom" % module)
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()


def identification(eeprom):
    """The factory data of a module's identification block: serial (bytes 5-7, most
    significant first), part number (8-19) and order (52-59), the texts blank-padded."""
    if len(eeprom) < 60:
        return None
    return {"serial": str(int.from_bytes(eeprom[5:8], "big")),
            "part": eeprom[8:20].decode("latin-1").strip(),
            "order": eeprom[52:60].decode("latin-1").strip()}


def s19_image(path):
    """address -> byte of the S1/S2/S3 records of an S-record file."""
    image = {}
    if not os.path.exists(path):
        return image
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").splitlines():
            line = raw.strip()
            if len(line) < 4 or line[0] != "S" or line[1] not in "123":
                continue
            width = {"1": 2, "2": 3, "3": 4}[line[1]]
            data = bytes.fromhex(line[4:])
            count = int(line[2:4], 16)
            address = int.from_bytes(data[:width], "big")
            for i, b in enumerate(data[width:count - 1]):
                image[address + i] = b
    return image


def read_ini(path):
    """The settings file as {section: {key: value}} (the keys as written)."""
    out, section = {}, ""
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                out.setdefault(section, {})
            elif "=" in line:
                k, _, v = line.partition("=")
                out.setdefault(section, {})[k.strip()] = v.strip()
    return out


# ---------------------------------------------------------------------------------------------
# The program as a process and what it shows


class Program:
    """The station's program started as a user starts it, found on the accessibility bus."""

    def __init__(self, station, args=(), name="program"):
        self.station = station
        self.args = list(args)
        # the user's session folder: instances of one station share it (their instance lock)
        self.runtime = os.path.join(station.scratch, "run")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ)
        env.update(XDG_CONFIG_HOME=station.config, KIV_CANHUB=station.hub, XDG_RUNTIME_DIR=self.runtime,
                   QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.stderr_path = os.path.join(station.scratch, name + ".stderr")
        self.stderr = open(self.stderr_path, "w")
        self.proc = subprocess.Popen([station.program] + self.args, env=env, stdout=self.stderr,
                                     stderr=subprocess.STDOUT, cwd=station.scratch)
        self.pid = self.proc.pid
        self._app = None
        self.modals_seen = []
        self._rules = []
        self.unexpected = []
        self._handled = set()
        self._pending = {}

    # -- the process
    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=LONG):
        def ended():
            self.handle_modals()
            return self.proc.poll() is not None
        wait_for(ended, timeout, lambda: "the program's end; modal windows: %s" % self.modals_seen)
        self.stderr.close()
        return self.proc.returncode

    def output(self):
        if not self.stderr.closed:
            self.stderr.flush()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)
        if not self.stderr.closed:
            self.stderr.close()

    # -- the accessibility tree
    def app(self, timeout=LONG):
        if self._app is not None:
            return self._app

        def found():
            if self.proc.poll() is not None:
                raise AssertionError("the program ended with %s: %s" % (self.proc.returncode, self.output()))
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                try:
                    if a is not None and a.get_process_id() == self.pid:
                        return a
                except Exception:
                    pass
            return None

        self._app = wait_for(found, timeout, "the program on the accessibility bus")
        return self._app

    def windows(self):
        """The program's top-level windows that show."""
        a = self.app()
        out = []
        try:
            for i in range(a.childCount):
                w = a.getChildAtIndex(i)
                if w is not None and showing(w):
                    out.append(w)
        except Exception:  # the program has ended
            return []
        return out

    def window(self, title_part, timeout=LONG):
        """A showing top-level window whose title holds title_part, waited for."""
        def found():
            wins = self.windows()
            for w in wins:
                if title_part in (w.name or ""):
                    return w
            # a window inside the main window's client area
            for w in wins:
                for o in walk(w):
                    try:
                        if o.getRole() in WINDOW_ROLES and title_part in (o.name or ""):
                            return o
                    except Exception:
                        pass
            return None
        return wait_for(found, timeout, lambda: "a window titled ...%s...; windows: %s; modal: %s"
                        % (title_part, [w.name for w in self.windows()], self.modals_seen), poll=self.handle_modals)

    def window_titles(self):
        """The titles of every window that shows, those inside the main window's area too."""
        out = []
        for w in self.windows():
            for o in walk(w):
                try:
                    if o.getRole() in WINDOW_ROLES:
                        out.append(o.name)
                except Exception:
                    pass
        return out

    def wait(self, condition, timeout, what):
        return wait_for(condition, timeout, what, poll=self.handle_modals)

    # -- modal windows: message boxes, prompts, file dialogs
    def on_modal(self, text_part, act, always=False):
        """act(dialog) runs when a dialog or message box shows whose texts hold text_part."""
        self._rules.append((text_part, act, always))

    def handle_modals(self):
        try:
            wins = self.windows()
        except Exception:
            return
        for w in wins:
            try:
                role = w.getRole()
            except Exception:
                continue
            if role not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FILE_CHOOSER):
                continue
            key = path_key(w)
            if key in self._handled:
                continue
            texts = " | ".join(texts_of(w))
            for i, (part, act, always) in enumerate(self._rules):
                if part in texts:
                    if not always:
                        del self._rules[i]
                    self._handled.add(key)
                    self.modals_seen.append(texts)
                    act(w)
                    return
            first = self._pending.setdefault(key, time.monotonic())
            if time.monotonic() - first > 5:
                # no rule for it: the case fails with its texts; the dialog is answered as a
                # user who does not know it would, so that the program can end
                self._handled.add(key)
                self.modals_seen.append("(answered with Escape) " + texts)
                self.unexpected.append(texts)
                activate(w)
                key_stroke("Escape")
                raise UnexpectedDialog("a dialog no rule of the case expects: " + texts)

    def raise_window(self, title_part):
        """Makes the program's window with that title the active one (as a click on it would)."""
        self.window(title_part)

        def x_windows():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name", title_part],
                                  stdout=subprocess.PIPE, text=True, timeout=30).stdout.split()
        try:
            ids = self.wait(x_windows, SHORT, "the X window")
        except Timeout:
            ids = []
        if not ids:
            every = subprocess.run(["xdotool", "search", "--pid", str(self.pid), "--name", "."], stdout=subprocess.PIPE,
                                   text=True, timeout=30).stdout.split()
            names = [subprocess.run(["xdotool", "getwindowname", i], stdout=subprocess.PIPE, text=True,
                                    timeout=30).stdout.strip() for i in every]
            raise AssertionError("no X window titled ...%s... of the program; its windows: %s" % (title_part, names))
        xdotool("windowactivate", "--sync", ids[0])

    def maximise(self, title_part):
        """The window over the whole screen through the window manager, as a user enlarges it."""
        self.raise_window(title_part)
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid), "--name", title_part],
                             stdout=subprocess.PIPE, text=True, timeout=30).stdout.split()
        xdotool("windowmove", "--sync", ids[0], 0, 0)
        xdotool("windowsize", "--sync", ids[0], "100%", "100%")
        w = self.window(title_part)
        self.wait(lambda: extents(w).width >= 1500, SHORT, "the window over the screen")

    def close_main_window(self, title_part):
        """Closes a top-level window as a user does, by the window manager (alt+F4)."""
        self.raise_window(title_part)
        key_stroke("alt+F4")


def path_key(acc):
    """An identity for an accessible object that survives new proxies of it."""
    try:
        return (acc.path if hasattr(acc, "path") else None) or "%s/%s" % (acc.get_bus_name(), acc.get_path())
    except Exception:
        return id(acc)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def enabled(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def checked(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_CHECKED)
    except Exception:
        return False


def text_of(acc):
    """What the object shows: its text when it has one, else its name."""
    try:
        t = acc.queryText()
        s = t.getText(0, -1)
        if s:
            return s
    except Exception:
        pass
    return acc.name or ""


def walk(acc, depth=0):
    """The object and every showing object below it (hidden parts are left out)."""
    yield acc
    if depth > 40:
        return
    try:
        n = acc.childCount
    except Exception:
        return
    # a table's cells are many; they are read through its table interface
    for i in range(min(n, 2000)):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            continue
        if c is None or not showing(c):
            continue
        yield from walk(c, depth + 1)


def texts_of(acc):
    out = []
    for o in walk(acc):
        t = text_of(o).strip()
        if t:
            out.append(t)
    return out


WINDOW_ROLES = (pyatspi.ROLE_INTERNAL_FRAME, pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW)

ROLE_NAMES = {
    "button": pyatspi.ROLE_PUSH_BUTTON,
    "check": pyatspi.ROLE_CHECK_BOX,
    "combo": pyatspi.ROLE_COMBO_BOX,
    "text": pyatspi.ROLE_TEXT,
    "password": pyatspi.ROLE_PASSWORD_TEXT,
    "label": pyatspi.ROLE_LABEL,
    "menu": pyatspi.ROLE_MENU,
    "menu item": pyatspi.ROLE_MENU_ITEM,
    "list": pyatspi.ROLE_LIST,
    "list item": pyatspi.ROLE_LIST_ITEM,
    "table": pyatspi.ROLE_TABLE,
    "cell": pyatspi.ROLE_TABLE_CELL,
    "progress": pyatspi.ROLE_PROGRESS_BAR,
    "tab": pyatspi.ROLE_PAGE_TAB,
}


def caption(s):
    return (s or "").replace("&", "").strip()


def find_all(root, role=None, name=None, contains=None):
    r = ROLE_NAMES.get(role, role)
    out = []
    for o in walk(root):
        try:
            if r is not None and o.getRole() != r:
                continue
            n = caption(o.name)
            if name is not None and n != name:
                continue
            if contains is not None and contains not in text_of(o):
                continue
        except Exception:
            continue
        out.append(o)
    return out


def find(root, role=None, name=None, contains=None):
    found = find_all(root, role, name, contains)
    return found[0] if found else None


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


# ---------------------------------------------------------------------------------------------
# Input through the X server


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=30)
    # what the input caused reaches the program's event loop
    time.sleep(0.05)


def click_at(x, y, button=1, repeat=1):
    xdotool("mousemove", "--sync", x, y)
    if repeat > 1:
        xdotool("click", "--repeat", repeat, "--delay", 80, button)
    else:
        xdotool("click", button)


def click(acc, dx=None, dy=None, button=1, repeat=1):
    """A click on the object's place on the screen (its centre unless given)."""
    e = extents(acc)
    if e.width <= 0 or e.height <= 0:
        raise AssertionError("%s %r has no place on the screen" % (acc.getRoleName(), acc.name))
    x = e.x + (e.width // 2 if dx is None else dx)
    y = e.y + (e.height // 2 if dy is None else dy)
    click_at(x, y, button, repeat)


def key_stroke(keysym):
    xdotool("key", "--clearmodifiers", keysym)


def type_text(text):
    xdotool("type", "--clearmodifiers", "--delay", 12, "--", text)


def activate(window):
    """Brings the top-level window to the front (a click on its title bar, just above it)."""
    e = extents(window)
    click_at(e.x + e.width // 2, max(e.y - 8, 1))


def retype(field, text):
    click(field)
    key_stroke("ctrl+a")
    type_text(text)


def press_button_in(dialog, name):
    b = find(dialog, "button", name)
    if b is None:
        raise AssertionError("no button %r in %s" % (name, texts_of(dialog)))
    click(b)


def choose_file(dialog, path):
    """A file dialog answered by typing the path into its name box."""
    wait_for(lambda: find(dialog, "text") is not None, SHORT, "the file dialog's name box")
    key_stroke("ctrl+a")
    type_text(path)
    key_stroke("Return")


class RoadCase(unittest.TestCase):
    """One station per case; the program's processes end with it."""

    def setUp(self):
        for tool in ("xdotool",):
            if shutil.which(tool) is None:
                self.fail("%s is not installed (tools/test-packages.txt)" % tool)
        if not os.environ.get("DISPLAY"):
            self.fail("no X display: run under tools/with_xvfb_wm.sh")
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            self.fail("no D-Bus session: run under dbus-run-session")
        self.station = Station()
        self.programs = []
        self.addCleanup(self._end)

    def start(self, *args, name="program"):
        p = Program(self.station, args, name=name)
        self.programs.append(p)
        return p

    def _end(self):
        for p in self.programs:
            if p.running():
                p.kill()
        self.station.remove()
        # a dialog no rule expects fails the case even where a step went on after it
        unexpected = [t for p in self.programs for t in p.unexpected]
        if unexpected:
            raise UnexpectedDialog("dialogs no rule of the case expects: %s" % unexpected)

    def modals(self, p):
        return "\nwindows: %s\nmodal windows: %s\nprogram output: %s" % (p.window_titles(), p.modals_seen,
                                                                        p.output()[-3000:])


def main():
    # pyatspi's own calls of deprecated libatspi functions are not the roads' concern
    unittest.main(verbosity=2, warnings="ignore")


# ---------------------------------------------------------------------------------------------
# Controls found as a user finds them: by their caption, or by the caption beside them


def beside(window, label_text, role):
    """The control of that role right of (or under) the label that shows label_text."""
    label = None
    for o in find_all(window, "label"):
        if caption(text_of(o)) == label_text:
            label = o
            break
    if label is None:
        return None
    le = extents(label)
    best, best_d = None, None
    for o in find_all(window, role):
        e = extents(o)
        if e.width <= 0:
            continue
        same_row = abs((e.y + e.height // 2) - (le.y + le.height // 2)) <= max(le.height, e.height) // 2 + 2
        if same_row and e.x >= le.x + le.width - 2:
            d = e.x - (le.x + le.width)
        elif e.y >= le.y + le.height - 2 and abs(e.x - le.x) < 40:
            d = 1000 + e.y - le.y
        else:
            continue
        if best_d is None or d < best_d:
            best, best_d = o, d
    return best


def largest(window, role):
    """The control of that role that takes most room (a log pane, say)."""
    best, area = None, -1
    for o in find_all(window, role):
        e = extents(o)
        if e.width * e.height > area:
            best, area = o, e.width * e.height
    return best


def table_cells(table):
    """The cells of a table as rows of texts (the view's rows as the user sees them)."""
    t = table.queryTable()
    rows = []
    for r in range(t.nRows):
        row = []
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            row.append(text_of(cell) if cell is not None else "")
        rows.append(row)
    return rows


def column_headers(table):
    t = table.queryTable()
    out = []
    for c in range(t.nColumns):
        h = t.getColumnHeader(c)
        out.append(caption(text_of(h)) if h is not None else "")
    return out

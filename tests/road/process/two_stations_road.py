"""Two operators' stations on one order, through two programs as processes.

Two demo stations (each with its hub, modules and stores) log their runs into one log store
on a PostgreSQL server (tools/with_test_postgres.sh), as the stations of a production share
one. Both load an order of one module and press their start buttons together: one module is
logged and counted, the other station's pane says that its module is programmed but neither
logged nor counted, and after a reload both show "1 / 1".

Runs under tools/with_test_postgres.sh, a D-Bus session and an X server with a window manager.
"""

import os
import re
import subprocess

import desk
import operator_road
from desk import ITEM, LONG, SHORT

PRODUCTION = operator_road.PRODUCTION
START = operator_road.START
ORDER = "VA260001"
NOT_LOGGED = "ist programmiert, wurde aber nicht geloggt und nicht gezählt."


class Operator:
    """The operator's steps of the operator's road, on one station's program."""

    login = operator_road.OperatorRoadAsAProcess.login
    order_box = operator_road.OperatorRoadAsAProcess.order_box
    count = operator_road.OperatorRoadAsAProcess.count
    pane = operator_road.OperatorRoadAsAProcess.pane
    load = operator_road.OperatorRoadAsAProcess.load

    def __init__(self, station):
        self.station = station

    def answers(self, p):
        # the two programs' prompts may show at one place: each is brought to the front
        # before its button is pressed
        def press(button):
            def act(d):
                front(p, d)
                desk.press_button_in(d, button)
            return act
        for prompt in ("Trennen Sie", "Setzen Sie den Bootloader"):
            p.on_modal(prompt, press("OK"), always=True)
        p.on_modal("nochmals programmieren", press("Ja"), always=True)


def front(p, dialog):
    """The program's dialog made the active window through the window manager."""
    name = dialog.name or ""
    if not name:
        return
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.pid), "--name", re.escape(name)],
                         stdout=subprocess.PIPE, text=True, timeout=30).stdout.split()
    if ids:
        desk.xdotool("windowactivate", "--sync", ids[-1])


class Server:
    """The test PostgreSQL server's log store: a schema of its own in the database idnr."""

    def __init__(self):
        self.port = os.environ.get("KIV_TEST_PG_PORT", "")
        self.user = os.environ.get("KIV_TEST_PG_USER", "")
        self.password = os.environ.get("KIV_TEST_PG_PASSWORD", "")
        self.schema = "road_%d" % os.getpid()

    def psql(self, *args, sql=None):
        env = dict(os.environ, PGPASSWORD=self.password)
        cmd = ["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p", self.port,
               "-U", self.user, "-d", "idnr"] + list(args)
        r = subprocess.run(cmd, input=sql, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=60)
        if r.returncode != 0:
            raise AssertionError("psql: " + r.stderr)
        return r.stdout

    def create(self, tester_rows):
        script = os.path.join(desk.TOP, "factorydb", "schema", "log_postgresql.sql")
        with open(script) as f:
            schema = f.read()
        rows = "".join(
            "INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", \"Retest\", \"Pruefdatum\") "
            "VALUES ('%s', '%s', '%s', %s, %s, '%s');\n" % r for r in tester_rows)
        self.psql(sql="CREATE SCHEMA %s;\nSET search_path TO %s;\n%s\n%s" % (self.schema, self.schema, schema, rows))

    def drop(self):
        try:
            self.psql(sql="DROP SCHEMA IF EXISTS %s CASCADE;" % self.schema)
        except Exception:
            pass

    def setting(self):
        return ("odbc:Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%s;Database=idnr;Uid=%s;Pwd=%s;"
                "ConnSettings=SET search_path TO %s;" % (self.port, self.user, self.password, self.schema))

    def rows(self, sql):
        out = self.psql("-F", "|", sql="SET search_path TO %s;\n%s" % (self.schema, sql))
        return [tuple(line.split("|")) for line in out.splitlines() if line.strip()]


def set_setting(ini, key, value):
    with open(ini, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    out = [("%s=%s" % (key, value)) if line.split("=", 1)[0].strip() == key else line for line in lines]
    with open(ini, "w", encoding="utf-8") as f:
        f.write("\r\n".join(out) + "\r\n")


class TwoStationsRoadAsProcesses(desk.RoadCase):

    def setUp(self):
        self.server = Server()
        if not self.server.port:
            self.fail("no PostgreSQL test server (run under tools/with_test_postgres.sh): %s"
                      % os.environ.get("KIV_TEST_PG_ERROR", "KIV_TEST_PG_PORT unset"))
        super().setUp()
        # the second station
        self.other = desk.Station()
        self.addCleanup(self.other.remove)
        self.addCleanup(self.server.drop)

    def wait_both(self, programs, condition, timeout, what):
        def poll():
            for p in programs:
                p.handle_modals()
        return desk.wait_for(condition, timeout, what, poll=poll)

    def press_start(self, p, w):
        start = p.wait(lambda: desk.find(w, "button", START), SHORT, "the start button")
        p.wait(lambda: desk.enabled(start), LONG, "the start button enabled")
        p.raise_window(PRODUCTION)
        desk.click(start)
        return start

    def test_two_stations_on_an_order_of_one_module_log_and_count_one(self):
        stations = [self.station, self.other]
        # the tester's rows of the demo modules, now in the shared store
        tested = self.station.rows(self.station.log_store,
                                   'SELECT "TNR", "ANR", "TestArt", "IDNR", "Retest", "Pruefdatum" FROM "Baugruppen"')
        self.assertTrue(tested)
        self.server.create(tested)
        for s in stations:
            set_setting(s.ini, "Logdatenbank", self.server.setting())
            # an order of one module
            s.execute(s.share("Auftragscache.db"), 'UPDATE "tb_TEVARIN" SET "MENG_1" = 1 WHERE "ANR" = \'%s\'' % ORDER)
        # the second station's module is another one (S/N 1003)
        self.other.module_control(1, "power off 0")
        self.other.module_control(3, "power on 0")

        ops = [Operator(s) for s in stations]
        programs, windows = [], []
        for i, (s, op) in enumerate(zip(stations, ops)):
            p = desk.Program(s, ["PRODUKTION"], name="program%d" % i)
            self.programs.append(p)
            w = op.login(p)
            op.answers(p)
            p.raise_window(PRODUCTION)
            op.load(p, w, ORDER)
            self.assertEqual(op.count(w), "0 / 1", op.pane(w))
            programs.append(p)
            windows.append(w)

        # both start buttons pressed together
        starts = [self.press_start(p, w) for p, w in zip(programs, windows)]

        def ended():
            return all(desk.enabled(b) and desk.caption(b.name) == START for b in starts)
        # the items under way, then their ends
        try:
            self.wait_both(programs, lambda: not ended(), 5, "the items under way")
        except desk.Timeout:
            pass
        self.wait_both(programs, ended, 2 * ITEM,
                       lambda: "both items' ends: " + " || ".join(op.pane(w) for op, w in zip(ops, windows)))
        panes = [op.pane(w) for op, w in zip(ops, windows)]
        logged = [i for i, t in enumerate(panes) if "Downloadvorgang erfolgreich beendet!" in t]
        self.assertEqual(len(logged), 1, "\n----\n".join(panes))
        refused = 1 - logged[0]
        self.assertIn("Auftrag %s ist bereits vollständig (1 / 1)" % ORDER, panes[refused], panes[refused])
        serial = "1001" if refused == 0 else "1003"
        self.assertIn("Das Modul S/N %s %s" % (serial, NOT_LOGGED), panes[refused], panes[refused])

        runs = self.server.rows('SELECT "TNR", "ANR", "IDNR" FROM "Baugruppen" WHERE "TestArt" = \'Programmieren\'')
        self.assertEqual(runs, [("VA500100", ORDER, "1003" if refused == 0 else "1001")], "\n----\n".join(panes))
        # the refused station left no row of its own, no software set either
        sets = self.server.rows('SELECT COUNT(DISTINCT "Aenderung") FROM "SWDaten" WHERE "ANR" = \'%s\'' % ORDER)
        self.assertEqual(sets, [("1",)])

        # a reload shows the store's count on both
        for p, w, op in zip(programs, windows, ops):
            p.raise_window(PRODUCTION)
            op.load(p, w, ORDER)
            p.wait(lambda: op.count(w) == "1 / 1", SHORT, lambda: "the count 1 / 1: " + op.count(w) + op.pane(w))
        for p in programs:
            p.kill()


if __name__ == "__main__":
    desk.main()

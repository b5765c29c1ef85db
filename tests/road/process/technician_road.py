"""The service technician's road through the program as a process on the demo station.

The program starts with the start word FLASHER: scan, flash the demo S19 file chosen in the
file dialog, the CAN monitor with the station's symbol file (the values the first demo module
sends), and the program's start and end as a process: a second instance beside the first,
a terminate signal, the window closed, a command-line flash. Results are read through the
accessibility interface, in the module's flash, the settings file and the event store.
"""

import os
import subprocess

import desk
from desk import LONG, SHORT

FLASHER = "CAN Flasher"
MONITOR_SYM = "Sym-Datei importieren"
SCAN_END = " SCAN abgeschlossen"


class TechnicianRoadAsAProcess(desk.RoadCase):

    def flasher(self, p):
        w = p.window(FLASHER)
        p.wait(lambda: desk.find(w, "button", "Scan"), LONG, "the scan button")
        return w

    def log(self, w):
        return desk.text_of(desk.largest(w, "text"))

    def participants(self, w):
        lists = desk.find_all(w, "list")
        out = []
        for lst in lists:
            out += [desk.text_of(i) for i in desk.find_all(lst, "list item")]
        return out

    def scan(self, p, w):
        # the button stays enabled while the scan listens: its end is the log's line, and a
        # single module found is selected with it
        ended = self.log(w).count(SCAN_END)
        button = desk.find(w, "button", "Scan")
        desk.click(button)
        def found():
            rows = [t for t in self.participants(w) if t.startswith("1001 ")]
            return rows if rows and self.log(w).count(SCAN_END) > ended else None
        return p.wait(found, LONG, lambda: "the scan's list: %s %s" % (self.participants(w), self.modals(p)))

    def expect_flash_is_the_s19(self):
        self.station.stop()
        expected = desk.s19_image(self.station.s19)
        self.assertTrue(expected)
        flash = self.station.flash(1)
        missing = [a for a, b in expected.items() if flash.get(a) != b]
        self.assertFalse(missing, "the flash differs from the S19 file at %d addresses" % len(missing))

    def program_titles(self, like):
        return [r[0] for r in self.station.rows(self.station.event_store,
                                                'SELECT "log_title" FROM "pc_logs" WHERE "log_title" LIKE '
                                                '\'%s\' ORDER BY "id"' % like)]

    def shutdown_titles(self):
        return self.program_titles("Programm%geschlossen%")

    def slots(self):
        return desk.read_ini(self.station.ini).get("Flasher", {}).get("ApiExeActive")

    def test_scan_flash_and_the_can_monitor_shows_what_the_module_sends(self):
        p = self.start("FLASHER")
        w = self.flasher(p)
        found = self.scan(p, w)
        self.assertTrue(found[0].startswith("1001 OK"), found)

        # the demo program flashed, chosen in the file dialog
        p.on_modal("öffnen", lambda d: desk.choose_file(d, self.station.s19))
        desk.click(desk.find(w, "button", "Download"))
        p.wait(lambda: "Fertig->Download => OK" in self.log(w), LONG,
               lambda: "the flash's end: " + self.log(w) + self.modals(p))
        bar = desk.find(w, "progress")
        self.assertIsNotNone(bar)
        self.assertEqual(bar.queryValue().currentValue, 100, "the bar stays full after the flash")

        # the CAN monitor with the symbol file beside the demo program
        desk.click(desk.find(w, "button", "Modultest"))
        monitor = p.wait(lambda: [x for x in p.windows() if desk.find(x, "button", MONITOR_SYM)], LONG,
                         "the CAN monitor")[0]
        sym = os.path.splitext(self.station.s19)[0] + ".sym"
        p.on_modal("sym", lambda d: desk.choose_file(d, sym))
        desk.click(desk.find(monitor, "button", MONITOR_SYM))

        def values():
            table = desk.find(monitor, "table")
            if table is None:
                return None
            rows = {r[0]: r[1:] for r in desk.table_cells(table) if r and r[0]}
            return rows if "Temperatur" in rows and rows["Temperatur"][0] == "50" else None

        rows = p.wait(values, LONG, lambda: "the decoded values: %s" %
                      (desk.table_cells(desk.find(monitor, "table")) if desk.find(monitor, "table") else "no table"))
        self.assertEqual(rows["Temperatur"][0], "50", rows)
        self.assertIn("C", rows["Temperatur"][1], rows)
        self.assertEqual(rows["Spannung"][0], "100.00", rows)
        self.assertEqual(rows["Spannung"][1], "V", rows)
        first = rows["Zaehler"][0]
        self.assertRegex(first, r"^\d+$")
        p.wait(lambda: values() and values()["Zaehler"][0] != first, SHORT, "the counter changing")

        # the window closed: an orderly end with 0, the slot freed, the row of a non-production end
        p.close_main_window("KIV Tevarin")
        self.assertEqual(p.wait_exit(), 0, self.modals(p))
        self.assertEqual(self.shutdown_titles()[-1:], ["Programm geschlossen, Produktionsfenster nicht aktiv"])
        self.assertEqual(self.slots(), "")
        self.expect_flash_is_the_s19()

    def test_a_second_instance_runs_beside_the_first_and_a_signal_ends_it_with_2(self):
        first = self.start("FLASHER", name="first")
        self.flasher(first)
        first.wait(lambda: self.slots() == "0", SHORT, lambda: "the first instance's slot: %s" % self.slots())
        second = self.start(name="second")
        second.window("KIV Tevarin")
        second.wait(lambda: self.slots() == "0,1", SHORT, lambda: "both slots taken: %s" % self.slots())
        self.assertTrue(first.running())

        second.proc.terminate()
        self.assertEqual(second.wait_exit(), 2, self.modals(second))
        self.assertEqual(self.slots(), "0", "the second instance's slot is freed, the first one's kept")
        self.assertTrue(first.running())
        # the first one still works
        self.scan(first, first.window(FLASHER))

        first.close_main_window("KIV Tevarin")
        self.assertEqual(first.wait_exit(), 0, self.modals(first))
        self.assertEqual(self.slots(), "")
        # each start and each end in the event store
        self.assertEqual(self.program_titles("Programm geöffnet%"), ["Programm geöffnet (kein Produktionsfenster)..."] * 2)
        self.assertEqual(self.shutdown_titles(), ["Programm geschlossen, Produktionsfenster nicht aktiv"] * 2)

    def test_the_command_line_flash_of_the_demo_program(self):
        env = dict(os.environ, XDG_CONFIG_HOME=self.station.config, KIV_CANHUB=self.station.hub,
                   XDG_RUNTIME_DIR=os.path.join(self.station.scratch, "run"), QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # the second demo module answers at another bootloader identifier: one module is found
        run = subprocess.run([self.station.program, "/FLASH_CMD", "/S19_FILE", self.station.s19], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=LONG * 2)
        self.assertEqual(run.returncode, 0, run.stdout.decode(errors="replace"))
        self.expect_flash_is_the_s19()


if __name__ == "__main__":
    desk.main()

"""The production operator's road through the program as a process on the demo station.

The program starts with the start word PRODUKTION, as an operator's station starts it; the
login is typed, orders typed and loaded, items started with the start button, the power
prompts answered. The results are read where an operator and an auditor read them: the
windows (through the accessibility interface), the stores, the printer's jobs, the modules'
flash, the program's exit code and its end in the event store.
"""

import re

import desk
from desk import ITEM, LONG, SHORT

LOGIN = "Login KIV Produktionsfenster"
PRODUCTION = "Programmier-Automat CAN Produkte"
START = "Programmierung starten"
START_FA = "Werksdaten schreiben"
COUNT = re.compile(r"^\d+ / \d+$")


class OperatorRoadAsAProcess(desk.RoadCase):

    # -- the operator's steps
    def login(self, p):
        login = p.window(LOGIN)
        manual = p.wait(lambda: desk.find(login, "check", "Manueller Login"), LONG, "the manual login box")
        if not desk.checked(manual):
            desk.click(manual)
        p.wait(lambda: desk.checked(manual), SHORT, "the manual login ticked")
        users = p.wait(lambda: desk.beside(login, "Name / ID:", "combo"), SHORT, "the user box")
        desk.click(users)
        desk.key_stroke("ctrl+a")
        desk.type_text(self.station.operator)
        desk.key_stroke("Return")
        password = p.wait(lambda: desk.beside(login, "Passwort:", "password"), SHORT, "the password box")
        desk.click(password)
        desk.type_text(self.station.password)
        desk.key_stroke("Return")
        w = p.window(PRODUCTION)
        p.wait(lambda: desk.enabled(self.order_box(w)), LONG, "the order box open for input")
        return w

    def order_box(self, w):
        # the first box at the window's top left
        boxes = desk.find_all(w, "combo")
        boxes.sort(key=lambda b: (desk.extents(b).y, desk.extents(b).x))
        return boxes[0] if boxes else None

    def count(self, w):
        for label in desk.find_all(w, "label"):
            t = desk.text_of(label).strip()
            if COUNT.match(t):
                return t
        return ""

    def pane(self, w):
        return desk.text_of(desk.largest(w, "text"))

    def answers(self, p):
        for prompt in ("Trennen Sie", "Setzen Sie den Bootloader"):
            p.on_modal(prompt, lambda d: desk.press_button_in(d, "OK"), always=True)
        p.on_modal("nochmals programmieren", lambda d: desk.press_button_in(d, "Ja"), always=True)

    def load(self, p, w, order, by="Return"):
        box = self.order_box(w)
        desk.click(box)
        desk.key_stroke("ctrl+a")
        desk.type_text(order)
        if by == "OK":
            desk.click(desk.find(w, "button", "OK"))
        else:
            desk.key_stroke(by)
        # the load locks the window and opens it again
        try:
            p.wait(lambda: not desk.enabled(box), 3, "the load under way")
        except desk.Timeout:
            pass
        p.wait(lambda: desk.enabled(box), LONG, lambda: "the load's end: " + self.pane(w))

    def run_item(self, p, w, caption=START):
        start = p.wait(lambda: desk.find(w, "button", caption), SHORT, "the start button " + caption)
        p.wait(lambda: desk.enabled(start), LONG, lambda: "the start button enabled: " + self.pane(w))
        desk.click(start)
        try:
            p.wait(lambda: not desk.enabled(start) or desk.caption(start.name) != caption, 5, "the item under way")
        except desk.Timeout:
            pass
        p.wait(lambda: desk.enabled(start) and desk.caption(start.name) == caption, ITEM,
               lambda: "the item's end: " + self.pane(w) + self.modals(p))

    def end_program(self, p):
        # the operator closes the program; an unfinished order is left
        p.on_modal("Wollen Sie wirklich", lambda d: desk.press_button_in(d, "Ja"), always=True)
        p.close_main_window(PRODUCTION)
        return p.wait_exit()

    def shutdown_rows(self):
        return self.station.rows(self.station.event_store,
                                 'SELECT "log_title", "log_text" FROM "pc_logs" WHERE "log_title" LIKE \'Programm%geschlossen%\' '
                                 'ORDER BY "id"')

    # -- the cases
    def test_a_sales_order_programs_the_module_and_the_program_ends_in_order(self):
        p = self.start("PRODUKTION")
        w = self.login(p)
        self.answers(p)
        self.load(p, w, "VA260001")
        self.assertEqual(self.count(w), "0 / 2", self.pane(w))
        self.assertIn("VA500100", " ".join(desk.texts_of(w)))

        self.run_item(p, w)
        text = self.pane(w)
        self.assertIn("Das Produkt wird jetzt zum ersten Mal programmiert...", text)
        self.assertIn("Downloadvorgang erfolgreich beendet!", text)
        p.wait(lambda: self.count(w) == "1 / 2", SHORT, lambda: "the count 1 / 2: " + self.count(w) + text)
        rows = self.station.rows(self.station.log_store,
                                 'SELECT "TNR", "ANR", "IDNR" FROM "Baugruppen" WHERE "ANR" = \'VA260001\'')
        self.assertEqual(rows, [("VA500100", "VA260001", "1001")], text)

        # the program's end: the exit code, the event store's shutdown row, the slot freed
        self.assertEqual(self.end_program(p), 0, self.modals(p))
        shut = self.shutdown_rows()
        self.assertTrue(shut, "no shutdown row in the event store")
        self.assertEqual(shut[-1], ("Programm ordnungsgemäß geschlossen...", "Programm wurde ganz normal beendet."))
        self.assertEqual(desk.read_ini(self.station.ini)["Flasher"].get("ApiExeActive"), "",
                         "the program's instance slot is freed at its end")

        # the module holds the article's program
        self.station.stop()
        expected = desk.s19_image(self.station.s19)
        self.assertTrue(expected)
        flash = self.station.flash(1)
        missing = [a for a, b in expected.items() if flash.get(a) != b]
        self.assertFalse(missing, "flash differs from the S19 file at %d addresses, first %s"
                         % (len(missing), hex(missing[0]) if missing else ""))

    def test_a_factory_data_order_writes_the_module_and_its_label_reaches_the_printer(self):
        p = self.start("PRODUKTION")
        w = self.login(p)
        self.answers(p)
        self.load(p, w, "FA2600001", by="OK")
        self.assertEqual(self.count(w), "0 / 2", self.pane(w))
        printer = desk.find(w, "check", "Drucker aktiv")
        self.assertIsNotNone(printer)
        p.wait(lambda: desk.checked(printer), SHORT, lambda: "the printer switched on: " + self.pane(w))

        self.run_item(p, w, START_FA)
        text = self.pane(w)
        self.assertIn("Schreiben der Werksdaten erfolgreich beendet!", text)
        rows = self.station.rows(self.station.log_store,
                                 'SELECT "TNR", "IDNR", "ANR" FROM "Baugruppen" WHERE "ANR" = \'FA2600001\'')
        self.assertEqual(len(rows), 1, text)
        tnr, serial, order = rows[0]
        self.assertEqual(tnr, "100100")
        self.assertIn("S/N: " + serial, text)
        self.assertEqual(self.count(w), "1 / 2")
        jobs = p.wait(lambda: self.station.printer_jobs(), SHORT, "a job at the printer")
        self.assertEqual(len(jobs), 1)
        self.assertIn("^FDSN:%s\r\n" % serial, jobs[0])
        self.assertIn("^FDFA:FA2600001\r\n", jobs[0])
        self.assertIn("TNR:100100\r\n", jobs[0])

        # a terminate signal ends the program with 2, through its orderly exit
        p.on_modal("Wollen Sie wirklich", lambda d: desk.press_button_in(d, "Ja"), always=True)
        p.proc.terminate()
        self.assertEqual(p.wait_exit(), 2, self.modals(p))
        shut = self.shutdown_rows()
        self.assertTrue(shut, "no shutdown row after the signal")
        self.assertEqual(shut[-1][0], "Programm ordnungsgemäß geschlossen...")

        # the module holds what the log row says it was given (its order field keeps the
        # order's last eight characters)
        self.station.stop()
        held = {n: desk.identification(self.station.eeprom(n)) for n in (1, 2, 3)}
        self.assertEqual(held[1], {"serial": serial, "part": tnr, "order": order[-8:]},
                         "the demo modules' identification blocks: %s" % held)

    def test_a_wrong_password_is_refused_and_the_login_window_stays(self):
        p = self.start("PRODUKTION")
        login = p.window(LOGIN)
        manual = p.wait(lambda: desk.find(login, "check", "Manueller Login"), LONG, "the manual login box")
        if not desk.checked(manual):
            desk.click(manual)
        p.wait(lambda: desk.checked(manual), SHORT, "the manual login ticked")
        users = desk.beside(login, "Name / ID:", "combo")
        desk.click(users)
        desk.key_stroke("ctrl+a")
        desk.type_text(self.station.operator)
        desk.key_stroke("Return")
        password = desk.beside(login, "Passwort:", "password")
        desk.click(password)
        desk.type_text(self.station.password + "x")
        desk.key_stroke("Return")
        p.wait(lambda: "Passwort ist falsch!" in " ".join(desk.texts_of(login)), SHORT,
               lambda: "the refusal: %s" % desk.texts_of(login))
        self.assertFalse([x for x in p.windows() if PRODUCTION in (x.name or "")])
        for row in self.station.rows(self.station.event_store, 'SELECT * FROM "pc_logs"'):
            self.assertNotIn(self.station.password, "|".join(row))


if __name__ == "__main__":
    desk.main()

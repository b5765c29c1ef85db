"""The application engineer's road through the program as a process on the demo station.

The program starts without a start word: a new project from the template by the main menu
(product DEMO by its drawing number), its CAN database and I/O definition edited in their
editors, the C tables written; then the program is closed. Results are read through the
accessibility interface, in the project's files and databases, and in the program's exit.
"""

import os
import shutil
import subprocess

import desk
from desk import LONG, SHORT

MAIN = "KIV Tevarin"
# what the graph window's status line says when an editor's check passed and its tables were written
CAN_WRITTEN = "CAN-Datenbank geprüft: keine Fehler. Geschrieben: can_db_tables.c, can_db_tables.h."
IO_WRITTEN = "E/A-Definition geprüft: keine Fehler. Geschrieben: os_io_tables.c, os_io_tables.h, modulhardwarecode.c."
# the declarations of the module library the tables include, as the C table tests use them
C_STUBS = os.path.join(desk.TOP, "tests", "codegen", "c_stubs")


class EngineerRoadAsAProcess(desk.RoadCase):

    def menu(self, p, main, menu_name, item_name):
        bar = p.wait(lambda: desk.find(main, pyatspi_role("menu bar")), SHORT, "the menu bar")
        m = p.wait(lambda: desk.find(bar, "menu item", menu_name), SHORT, "the menu " + menu_name)
        desk.click(m)

        def item():
            for w in [m] + p.windows():
                i = desk.find(w, "menu item", item_name)
                if i is not None and desk.extents(i).width > 0:
                    return i
            return None
        desk.click(p.wait(item, SHORT, "the menu item " + item_name))

    def cell(self, table, row, header):
        # a table that takes a typed value reloads its rows: its cells are asked for again
        def found():
            headers = desk.column_headers(table)
            if header not in headers:
                return None
            c = table.queryTable().getAccessibleAt(row, headers.index(header))
            return c if c is not None and desk.extents(c).width > 0 else None
        return desk.wait_for(found, desk.SHORT, lambda: "the cell %d of %r among %s" % (row, header,
                                                                                       desk.column_headers(table)))

    def type_into(self, table, row, header, text):
        cell = self.cell(table, row, header)
        desk.click(cell)
        desk.type_text(text)
        desk.key_stroke("Return")

    def rows_of(self, db, sql):
        return self.station.rows(db, sql)

    def status_line(self, graph):
        """What the graph window's status labels show, as the engineer reads them."""
        return " ".join(desk.text_of(x) for x in desk.find_all(graph, "label"))

    def expect_status(self, p, graph, line):
        p.wait(lambda: line in self.status_line(graph), SHORT,
               lambda: "the status line %r; it shows %r%s" % (line, self.status_line(graph), self.modals(p)))

    def expect_tables_compile(self, src, names, force_include=None):
        """The C syntax check on the tables the editors wrote (where gcc exists); force_include
        stands for the header the module library's build adds to every unit."""
        if shutil.which("gcc") is None:
            return
        files = [os.path.join(src, n) for n in names]
        extra = ["-include", force_include] if force_include else []
        r = subprocess.run(["gcc", "-std=c99", "-fsyntax-only", "-Wall", "-I", src, "-I", C_STUBS] + extra + files,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, "gcc -fsyntax-only on %s:\n%s" % (names, r.stdout))

    def test_a_new_project_from_the_template_its_databases_edited_and_its_c_tables_written(self):
        p = self.start()
        main = p.window(MAIN)
        # the engineer gives the program the screen
        p.maximise(MAIN)
        self.menu(p, main, "Grafische Programmierung", "Neues Projekt anlegen")

        # the product by its drawing number 1.123.456.01, and the project's name
        name = p.wait(lambda: [w for w in p.windows() if desk.find(w, "label", "Projektname:")], LONG,
                      "the new project window")[0]
        start = desk.find(name, "label", "1.")
        self.assertIsNotNone(start, desk.texts_of(name))
        y = desk.extents(start).y
        parts = [t for t in desk.find_all(name, "text") if abs(desk.extents(t).y - y) < 12]
        parts.sort(key=lambda t: desk.extents(t).x)
        self.assertEqual(len(parts), 3, desk.texts_of(name))
        for part, text in zip(parts, ("123", "456", "01")):
            desk.retype(part, text)
        project_name = desk.beside(name, "Projektname:", "text")
        desk.click(project_name)
        p.wait(lambda: "DEMO" in " ".join(desk.texts_of(name)), SHORT,
               lambda: "the product DEMO offered: %s" % desk.texts_of(name))
        desk.key_stroke("ctrl+a")
        desk.type_text("road")
        desk.click(desk.find(name, "button", "OK"))

        graph = p.window("Grafische Programmierung")
        opened = p.wait(lambda: [desk.text_of(x) for x in desk.find_all(graph, "label")
                                 if desk.text_of(x).endswith("_road")], LONG,
                        lambda: "the project opened: %s%s" % (desk.texts_of(graph), self.modals(p)))[0]
        project = os.path.join(self.station.dir, "projects", opened)
        self.assertTrue(os.path.isfile(os.path.join(project, opened + ".sch")), os.listdir(project))

        # the CAN database: one block and one data point typed in, checked and closed
        desk.click(desk.find(graph, "button", "CAN_DB BEARBEITEN"))
        editor = p.window("CAN_DB-Edit")
        p.wait(lambda: len(desk.find_all(editor, "table")) == 2, LONG, lambda: "the editor's tables%s" % self.modals(p))
        blocks, points = sorted(desk.find_all(editor, "table"), key=lambda t: desk.extents(t).y)
        headers = desk.column_headers(blocks)
        self.type_into(blocks, 0, "Name", "STATUS")
        p.wait(lambda: blocks.queryTable().nRows >= 2, SHORT, "a new row under the typed block")
        id_column = headers[headers.index("Name") + 1]  # the identifier follows the name
        for header, text in ((id_column, "0x180"), ("Erweitert", "0"), ("Sendeperiode max [ms]", "100"),
                             ("Sendeperiode min [ms]", "0"), ("DLC", "8"), ("Senden", "1")):
            self.type_into(blocks, 0, header, text)
        point_headers = desk.column_headers(points)
        for column, text in zip(point_headers[:4], ("Speed", "STATUS", "0", "16")):
            self.type_into(points, 0, column, text)
        desk.click(desk.find(editor, "button", "Überprüfen und Schließen"))
        p.wait(lambda: "CAN_DB-Edit" not in p.window_titles(), LONG,
               lambda: "the CAN database editor closed%s%s" % (self.modals(p), desk.texts_of(editor)))
        can_db = os.path.join(project, "CAN_DP.MDB")
        self.assertEqual(self.rows_of(can_db, "SELECT name, can_id FROM CAN_BLOCK"), [("STATUS", "0x180")])
        self.assertEqual(self.rows_of(can_db, "SELECT variable_Name, CAN_Block_Name, bit_start, bit_length FROM CAN_DP"),
                         [("Speed", "STATUS", "0", "16")])
        def header_text():
            with open(os.path.join(project, "src", "can_db_tables.h"), encoding="latin-1") as f:
                return f.read()
        # the tables are written as the editor closes
        p.wait(lambda: "STATUS" in header_text(), SHORT, lambda: "the block in can_db_tables.h: " + header_text())
        header_file = header_text()
        self.assertIn("Speed", header_file)
        self.assertIn("0x180", open(os.path.join(project, "src", "can_db_tables.c"), encoding="latin-1").read())
        self.expect_status(p, graph, CAN_WRITTEN)

        # the I/O definition: the product's pins, the pull-up of DI_1 set
        desk.click(desk.find(graph, "button", "Weitere DBs bearbeiten"))
        io = p.window("Weitere DBs")
        p.wait(lambda: desk.find(io, "cell", "DI_1"), LONG, lambda: "the pins in the I/O definition: %s" % desk.texts_of(io))
        table = desk.find(io, "table")
        rows = desk.table_cells(table)
        names = [r for r in rows if "DI_1" in r or "DO_1" in r]
        self.assertEqual(len(names), 2, rows)
        di = next(i for i, r in enumerate(rows) if "DI_1" in r)
        self.type_into(table, di, "Pullup", "PU_UP")
        desk.click(desk.find(io, "button", "Prüfen und schließen"))
        p.wait(lambda: "Weitere DBs" not in p.window_titles(), LONG,
               lambda: "the I/O definition closed%s%s" % (self.modals(p), desk.texts_of(io)))
        self.assertEqual(self.rows_of(os.path.join(project, "IO_DEF_DEMO.MDB"),
                                      "SELECT Bezeichnung, pullup FROM PORT_PIN_DEF ORDER BY Bezeichnung"),
                         [("DI_1", "PU_UP"), ("DO_1", "DONT_CARE"),
                          ("OS_PORT_INPUT_PIN_MAX", "0"), ("OS_PORT_PIN_MAX", "0")])
        tables = open(os.path.join(project, "src", "os_io_tables.c"), encoding="latin-1").read()
        self.assertIn("PU_UP", tables)
        self.expect_status(p, graph, IO_WRITTEN)
        src = os.path.join(project, "src")
        self.expect_tables_compile(src, ["can_db_tables.c", "os_io_tables.c"])
        # the product's hardware code as the I/O definition holds it: the library's types come
        # with the header its build adds
        self.expect_tables_compile(src, ["modulhardwarecode.c"], force_include="bios_base.h")

        # the program closed by its window: an orderly end
        p.close_main_window(MAIN)
        self.assertEqual(p.wait_exit(), 0, self.modals(p))
        self.assertEqual(desk.read_ini(self.station.ini)["Flasher"].get("ApiExeActive"), "")


def pyatspi_role(name):
    import pyatspi
    return {"menu bar": pyatspi.ROLE_MENU_BAR}[name]


if __name__ == "__main__":
    desk.main()

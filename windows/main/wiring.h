// The program's wiring place: every port a lower layer offers to a higher one is bound here,
// once, before the main window loads. Tests bind what they need through the same ports; a
// wire…() function replaces the whole port with the program's binding.
#pragma once

namespace kiv::wiring {

// Binds every port of the program and lets the menus open the real windows.
void wireProgram();
// The ports alone, without the real windows (what the tests start from).
void wirePorts();

// The production event log and the main window for the lower layers, installed once
// (wiring_main_services.cpp).
void installProgramServices();
// The shell services' ports: the batch exit's cleanup (wiring_shell.cpp).
void wireShell();
// The CAN layer's access port: trace and send-failure reports (wiring_can.cpp).
void wireCanAccess();
// The adapter settings windows behind their openers, and what they use of the system
// window and the main menu (wiring_can.cpp).
void wireCanWindows();
// What the download reaches above the flasher: the system window's screenshot and the S0
// check update (wiring_flasher.cpp).
void wireDownload();
// The module-test receiver and the S19 manager window (wiring_flasher_tools.cpp).
void wireFlasherTools();
// The window registry's openers of every window that exists (wiring_windows.cpp).
void wireWindows();
// From now on the system window's openers create and load the real window.
void wireSystemWindow();
// The self-update, the version check and the bit-timing calculator.
void wireShellWindows();
// Script runs: the system window, the download hand-over and command-line runs.
void wireScripts();
// The project archive commands (export, import).
void wireProjects();
// The module data, Velk and parameter-mask windows behind their show functions.
void wireServiceWindows();
// The EEPROM values window and the burn-in station behind their show functions.
void wireEepromAndBurnIn();
// The product list's caption refresh (wiring_stores.cpp).
void wireProjectDb();
// FACTORYDATA_WRITE's reads and writes in the factory store (wiring_stores.cpp).
void wireFactoryStores();
// The production window and the production bridge's seams (wiring_production.cpp).
void wireProduction();
void wireSequencer();
// The production window's order intake: self-update offer and the production-updater timer
// (wiring_orders.cpp).
void wireOrders();
// The article editor: the picture viewer behind its opener, the edit button for the factory
// data window (wiring_articles.cpp).
void wireArticles();
// The factory data window behind its openers, and its progress bar behind the download and
// the module transfers.
void wireFactoryDataWindow();
// The production window's article-list refresh and authority mode in production's port, and
// that port's shared part handed to the factory store (FactoryProductionPort,
// wiring_factorydb.cpp).
void wireFactoryProduction();
// The script run log into the system window's log box (ScriptLogPort, wiring_scripts.cpp).
void wireScriptLog();
// The module access's hands on the system window (ModuleAccessWindowPort, wiring_service.cpp).
void wireModuleAccess();
// The setup window's table IO_DEF_Setup in the factory store (SetupServicePort, wiring_projects.cpp).
void wireSetupDb();
// The factory data window's module access on the system window (FactoryDataSystemWindowPort,
// wiring_factorydb.cpp).
void wireFactoryDataSystemWindow();
// The settings file's baud table and product list (SettingsPort, wiring_settings.cpp).
void wireSettings();
// The main window's z-order moves around EAGLE's close (wiring_graph.cpp).
void wireGraph();
// The graphical-programming window behind its opener and its hands on the EAGLE run, the
// watch, the project update, the writers, the calculator and the menu (wiring_graph_window.cpp).
void wireGraphWindow();
// The drawing-number update window.
void wireUpdateZnrWindow();
// The CAN monitor behind its opener (wiring_monitor.cpp).
void wireMonitorWindow();
// The CAN database editor behind its opener (wiring_candb.cpp).
void wireCanDbEditor();
// The library builder window.
void wireGenerateLibWindow();
// The serial port layer's port map and line settings (wiring_serial.cpp).
void wireSerial();
// The new-project dialog, the project update window and the two database-folder windows
// (wiring_newproject.cpp).
void wireNewProjectWindows();
// The production login and the scanner port on the serial layer (wiring_operator.cpp).
void wireOperatorRoad();

} // namespace kiv::wiring

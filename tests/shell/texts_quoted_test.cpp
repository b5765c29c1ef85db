// The texts quoted for the built windows and messages, each in both languages, against the
// text table: a text that differs by one blank fails here.
#include "shell/texts/lng.h"

#include <gtest/gtest.h>

namespace {

// Holds expected texts as rows of id, German and English, and turns each row into a test of its
// own that looks the id up with textFor in language 1 and then 2. The rows are constant and
// textFor gets the language as an argument, so no command line, settings file or order of tests
// matters. The id ties it together: it is the lookup key, the label in failure output and the end
// of the test name.
struct Quoted {
    // Has to be unique within the table, because the test name is built from it and GoogleTest
    // refuses two tests of one name in a suite. As an int16_t it can't go beyond 32767; the
    // highest row is 2765.
    int16_t id;
    // Points at a string literal, which lives as long as the program, so copying a row copies only
    // the pointer and needs no clean-up. The bytes are read as UTF-8, so this source has to stay
    // saved in that encoding or the umlauts no longer match.
    const char* german;
    // Not plain ASCII either: the English text of 1418 starts with a µ, so it needs the same UTF-8
    // decoding as the German one.
    const char* english;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same
// namespace as Quoted. Without it, a failing row would be shown as the raw bytes of the struct;
// with it, the row for 602 reads "text 602".
void PrintTo(const Quoted& q, std::ostream* os) { *os << "text " << q.id; }

// Blanks at either end belong to the text, since many rows are pieces that get joined to a value:
// 737 ends with a blank and 738 starts with its unit right away. Two ids may carry the same words,
// as 348 and 349 or 734 and 736 do, and both stay listed because each is looked up by itself. The
// two languages need not match in form: 744 has a colon in German and none in English. This is a
// selection of the ids; 62 and 2303, for example, have no row. A wording changed in the text table
// has to be changed here too.
const Quoted kQuoted[] = {
    {100, "Netzhandle war ungueltig", "Nethandle was invalid"},
    {101, "Clienthandle war ungueltig", "Clienthandle was invalid"},
    {102, "Resource (FIFO, Client, Timeout) nicht erzeugbar", "could not create resource (FIFO, Client, Timeout)"},
    {103, "Parameter hier nicht erlaubt'anwendbar", "wrong parameter"},
    {336, " auf V", " to V"},
    {338, "Die Reihenfolge der Eingänge wurde gedreht (byte0-3), weil sie falsch war", "The order of the inputs was turned (byte0-3), because it was wrong"},
    {339, "Die Reihenfolge der Ausgänge wurde gedreht (byte0-3), weil sie falsch war", "The order of the outputs was turned (byte0-3), because it was wrong"},
    {340, "Eingang C reagiert jetzt auf die steigende statt auf die fallende Flanke", "Input C reacts now on rising edge instead on falling edge"},
    {341, "Der Baustein wurde in PWM_OUTPUT_KEST_CAN umbenannt", "The device was renamed to PWM_OUTPUT_KEST_CAN"},
    {342, "Der Baustein wurde in PWM_CONTROL_KEST_CAN umbenannt", "The device was renamed to PWM_CONTROL_KEST_CAN"},
    {343, "Der Baustein wurde in PWM_OUTPUT_CAN_60A umbenannt", "The device was renamed to PWM_OUTPUT_CAN_60A"},
    {344, "Der Baustein wurde in PWM_OUTPUT_Noxil umbenannt", "The device was renamed to PWM_OUTPUT_Noxil"},
    {345, "Der Baustein wurde in PWM_OUTPUT_FULLBRIDGE umbenannt", "The device was renamed to PWM_OUTPUT_FULLBRIDGE"},
    {346, "Zusätzlicher Eingang für ms/100% auf und ab. Jetzt kann die Rampenzeit für auf und ab getrennt eingestellt werden", "Additional input for ms/100% up and down. Now you can set the ramp time for up and down separately"},
    {347, "Der Baustein triggert nur noch auf die steigende Flanke. Bisher triggerte er ohne Flankenerkennung auf den Zustand 1. Außerdem setzt dieser Baustein bei steigender Flanke den Wert am Eingang auf den Datenpunkt.", "Device will only trigger on rising edge. Until now it triggered to state 1 without edge detection. In addition this device sets the value on input to the datapoint on rising edge."},
    {348, "Neue Eingänge für Dither. Bitte ersetzen Sie diesen Baustein im Schaltplan selbst durch den neuen.", "New inputs for dither. Please replace this block yourself within the schematic by the new one."},
    {349, "Neue Eingänge für Dither. Bitte ersetzen Sie diesen Baustein im Schaltplan selbst durch den neuen.", "New inputs for dither. Please replace this block yourself within the schematic by the new one."},
    {350, "Die Eingänge sel0 und sel1 wurden invertiert. Jetzt bedeutet sel0=1 und sel1=0, dass IN1 mit OUT verbunden ist.", "Inputs sel0 and sel1 were inverted. Now sel0=1 and sel1=0 means that IN1 is connected to OUT."},
    {416, "Dieser Baustein wurde deaktiviert. Verwenden Sie stattdessen ALGIN.", "This device was disabled. Use instead ALGIN."},
    {425, "Die Ein- und Ausgänge dieses Bausteins haben sich geändert. Die Eingänge Ramp, Current_Max1, Current_Max2 und die Ausgänge I1, I2 wurden entfernt. Setzen Sie diesen Baustein in Ihrem Funktionsplan neu.", "The in- and outputs of this device changed. Inputs Ramp, Current_Max1, Current_Max2 and this outputs I1, I2 were delete. Reset this device in your function plan."},
    {436, "Die Eingänge SEL0 und SEL1 dieses Bausteins wurden geändert, weil sie in falscher Reihenfolge waren.", "Inputs SEL0 and SEL1 of this deviced changed because there were in wrong order."},
    {602, "Fehler beim Speichern in ", "Error while saving in "},
    {721, "Sie haben keine Baudrate eingegeben!", "You did not enter a baudrate!"},
    {722, "Sie haben keinen Sample Point eingegeben!", "You did not enter a sample point!"},
    {723, "Sie haben keine gültige Baudrate eingegeben!", "You did not enter a valid baud rate!"},
    {724, "Baudrate ungültig, Wertebereich ist 5 ... 1000 kbit/s.", "Baudrate invalid, value range 5 ... 1000 kbit/s."},
    {725, "Sie haben keinen gültige Sample Point eingegeben!", "You did not enter a valid sample point!"},
    {726, "Sample Point ungültig, Wertebereich ist 0 ... 100%", "Sample point invalid, value range 0 ... 100%"},
    {727, "Sie haben keine gültige Abweichung eingegeben!", "You did not enter a valid deviation!"},
    {728, "Abweichung ungültig, Wertebereich ist 0 ... 100%", "Deviation invalid, value range 0 ... 100%"},
    {729, "Es sind keine Berechnungsergebnisse vorhanden!", "There are no calculation results!"},
    {730, "Sie haben mehrere Zeilen ausgewählt! Wählen Sie nur eine Zeile aus.", "You selected several lines! Select only one line."},
    {732, "Angabe des Oszillatortaktes ist ungültig!", "Oscillator frequency invalid!"},
    {733, "Auf dem Modul läuft ein 8MHz Oszillator. Möchten Sie trotzdem mit einem ", "On module runs a 8MHz oscillator. Would you like anyway to calculate with "},
    {734, "MHz Takt berechnen?", "MHz bus clock?"},
    {735, "Auf dem Modul läuft ein 4MHz Oszillator. Möchten Sie trotzdem mit einem ", "On module runs a 4MHz oscillator. Would you like anyway to calculate with "},
    {736, "MHz Takt berechnen?", "MHz bus clock?"},
    {737, "Das Modul läuft mit einem ", "Module runs with "},
    {738, "MHz Bus Clock. Möchten Sie trotzdem mit einem ", "MHz bus clock. Would you like anyway to calculate with "},
    {739, "MHz Bus Clock berechnen?", "MHz bus clock?"},
    {740, "Es wurden keine möglichen Baudraten gefunden. Versuchen Sie entweder die erlaubte 'Abweichung' zu vergrößern oder den 'Busclock' zu verwenden.", "There aren't any possible baudrates found. Try to increase the allowed error or use bus clock."},
    {742, "Auswahl übernehmen", "Apply changes"},
    {743, "Berechnen", "Calculate"},
    {744, "Abweichung:", "Deviation"},
    {745, "Gewünschter Sample Point:", "Desired sample point: "},
    {746, "Gewünschte Baudrate:", "Desired baudrate: "},
    {747, "Oszillator:", "Oscillator:"},
    {749, "Bus Clock verwenden", "Use bus clock"},
    {1088, " Bytes   |   Zeit: ", " Bytes   |   Time: "},
    {1145, ".map nicht gefunden!   |   Zeit: ", ".map not found!   |   Time: "},
    {1186, "Über...", "About..."},
    {1187, "Schließen", "Close"},
    {1188, "Die Release notes im externen Editor, der mit txt-Dateien verknüpft ist, öffnen.", "Open release notes in external editor which is linked with txt file "},
    {1418, "µC Typ:", "µC type:"},
    {1601, "Passwort", "Password"},
    {1602, "Abbrechen", "Cancel"},
    {1603, "OK", "OK"},
    {1643, "ACHTUNG! Dadurch werden keine Daten mehr geloggt! Sind Sie sich ganz sicher?", "DANGER! No data will be logged! Are you really sure?"},
    {1644, "Bedenke...", "Remember..."},
    {1889, " läuft -", " runs -"},
    {1890, "Updatevorgang", "Update process"},
    {2300, "Wählen Sie zunächst die Ausgangsdatenbank aus:", "At first choose the basic database:"},
    {2301, "Sie haben keine graph_code.c geöffnet!", "You did not open a graph_code.c"},
    {2302, "Keine *_Logdaten.mdb gefunden!", "No *_Logdaten.mdb found!"},
    {2335, "Wählen Sie die gewünschte Schnittstelle:", "Choose the interface:"},
    {2336, "Auswahl CAN-Schnittstelle", "Choose CAN interface"},
    {2337, "Sie haben nichts eingegeben, nochmals versuchen?", "You did not enter anything, retry?"},
    {2338, "Eingegebene Nummer ist keine Zahl! Nochmals versuchen?", "Entered number is not a number! Retry?"},
    {2343, "Über ", "About "},
    {2361, "eagle.exe auswählen:", "Select eagle.exe: "},
    {2362, "Eagle-Version setzen", "Set eagle version"},
    {2363, "Sie haben nichts eingegeben, nochmals versuchen?", "You didn't enter anything, retry?"},
    {2364, "Geben Sie einen gültigen Zahlenwert ein. Korrigieren?", "Enter a valid number. Retry?"},
    {2367, "Schließen Sie zuerst das Fenster Werksdaten", "At first close window Factory data"},
    {2368, "Schließen Sie zuerst das Fenster Moduldaten", "At first close window Module data"},
    {2369, "Wählen Sie die Library-Version der Userlib (zu finden in der Datei ", "Choose the library version of ulserlib (could be found in file "},
    {2370, "Angabe Library-Version", "Specify library version"},
    {2372, "Eingabe muss eine Zahl sein! Nochmal versuchen?", "Input must be numeric. Retry?"},
    {2375, "Wählen Sie den Ordner aus, in dem die Dateien gespeichert werden sollen:", "Choose the folder to save the files:"},
    {2376, "Die Dateien wurden unter ", "Files were saved in "},
    {2380, "Geben Sie das Datum (TT.MM.JJJJ), den KW-Code oder nichts (=heute) ein:", "Enter the date (dd.mm.yyyy), the KW code or nothing (=today):"},
    {2381, "Das eingegebene Datum oder KW-Zeichen ist ungültig. Nochmals versuchen?", "The entered date or KW sign is invalid. Retry?"},
    {2382, "Datum = ", "Date = "},
    {2383, " (KW", " (KW"},
    {2396, "Sollen folgende Dateien im Ordner", "Should the following files in folder"},
    {2397, "wirklich überschrieben werden:", " be really overwritten:"},
    {2399, "Eingegebene Nummer darf nur die Werte 0,1,2,3,5,8 annehmen!  Nochmals versuchen?", "Entered number is only valid for values 0,1,2,3,5,8! Retry?"},
    {2404, "Welche Eagle-Version haben Sie ausgewählt [4-7]?", "Which eagle version did you select [4-7]?"},
    {2405, "Es sind nur Eagle 4 bis 7 möglich. Korrigieren?", "It's only possible to select Eagle 4 to 7. Retry?"},
    {2411, " gespeichert. Kopieren Sie diese, falls der Ordner nicht der Ziel-Userlib-Ordner war, in die Userlib und starten Sie Codewarrior.", ". Copy these files if folder is not the destination folder to the userlib and start Codewarrior."},
    {2526, "Programmdatei (*.s19)|*.s19|Alle Dateien (*.*)|*.*", "Program file (*.s19)|*.s19|All files (*.*)|*.*"},
    {2530, "'. Gehen Sie auf 'Extras' -> 'Pfad Werksdatenbank'", "'. Go to 'Extras' -> 'Path factory database'"},
    {2531, "'. Gehen Sie auf 'Extras' -> 'Pfad Logdatenbank IDNr'", "'. Go to 'Extras' -> 'Path Logdatabase IDNr'"},
    {2532, "Baudrate nicht gefunden", "Baud rate not found"},
    {2538, "s19-Datei nicht gefunden: ", "s19 file not found: "},
    {2539, "Fehler : kein Bootloader CAN-ID-Bereich makiert (=>X)", "Error: No bootloader CAN-ID range masked (=>X)"},
    {2549, "Datenrate nicht gefunden: ", "Data rate not found: "},
    {2581, "Fehler beim Schreiben der ini-Einstellung ", "Error while writing ini setting"},
    {2583, "Keine Zeilen in der s19-Datei gefunden", "No lines in s19-file found"},
    {2587, "Übergabeparameter:", "Parameters: "},
    {2588, "/s19_file <Datei>*", "/s19_file <file>*"},
    {2589, " : Absoluter oder relativer Pfad zur s19-Datei", " : Absolute or relative path to s19 file"},
    {2593, "/log <Datei>", "/log <file>"},
    {2626, "/baudrate <Name>", "/baudrate <name>"},
    {2628, "/lngid <Nr>", "/lngid <nr>"},
    {2629, "/script <Datei>*", "/script <file>*"},
    {2630, "/interface <Nr>", "/interface <nr>"},
    {2632, "/devicename <Name>", "/devicename <name>"},
    {2634, "/netname <Name>", "/netname <name>"},
    {2636, "/sh_netnumber <Nr>", "/sh_netnumber <nr>"},
    {2638, "/nethandle <Nr>", "/nethandle <nr>"},
    {2640, "* = Benötigte Angabe(n), es muss mindestens eine s19-Datei oder Scriptdatei angegeben werden.", "* = Required parameter(s), at least s19-file or script-file has to be specified"},
    {2666, " | Ausgewählt: Modul ", " | Selected: Module"},
    {2673, "S0-Zeile ist mit ", "S0 line is "},
    {2674, " Zeichen zu lang und wurde auf 255 Zeichen begrenzt: ", " signs too long, it was limited to 255 signs: "},
    {2704, "/module <Auswahl>", "/module <choice>"},
    {2739, " => Haben Sie vielleicht nur das '/' - Zeichen davor vergessen?", " => Did you possibly only miss the '/' prefix sign?"},
    {2752, ") bei ", ") at "},
    {2765, "h - ungültig!]", "h - invalid!]"},
};

// Empty because a row is all the state a test needs; the base class supplies GetParam. The name
// has to match the first argument of TEST_P and the second of INSTANTIATE_TEST_SUITE_P.
class QuotedTexts : public ::testing::TestWithParam<Quoted> {};

} // namespace

// The body runs once for each row, so one wrong text fails under its own id and leaves the other
// rows to be checked. For 602 it expects "Fehler beim Speichern in " and then "Error while saving
// in ", both with the blank at the end.
TEST_P(QuotedTexts, BothLanguagesAsQuoted)
{
    // A reference is enough, as GoogleTest keeps the parameter alive while the test runs.
    const Quoted& q = GetParam();
    // Compares the whole string, with no trimming and with upper and lower case kept apart. As an
    // EXPECT it doesn't end the test, so a wrong German text still lets the English one be
    // checked, and a single run reports both.
    EXPECT_EQ(kiv::texts::textFor(q.id, 1), QString::fromUtf8(q.german));
    EXPECT_EQ(kiv::texts::textFor(q.id, 2), QString::fromUtf8(q.english));
}

// ValuesIn copies the rows when the tests are registered. The lambda names each test after its id,
// so row 1088 becomes Table/QuotedTexts.BothLanguagesAsQuoted/text1088 and can be picked with a
// filter. With the default names, which are row positions, inserting a row would rename every test
// after it. GoogleTest accepts just letters, digits and underscores here, so a negative id would
// not work: its minus sign would end up in the name.
INSTANTIATE_TEST_SUITE_P(Table, QuotedTexts, ::testing::ValuesIn(kQuoted),
                         [](const ::testing::TestParamInfo<Quoted>& i) { return "text" + std::to_string(i.param.id); });

// The article editor in the production window, offscreen inside the main window: the edit
// toggle, the wizard, the S19 file choice and the save of a new article on a real factory
// store, the digit boxes, the serial-number edit of the grid, and the picture viewer with
// its grid, full view and settled redraw. Screenshots go beside the test output.
#include "factorydb/saves/change_log.h"
#include "production/articles/article_file_choice.h"
#include "windows/production/articles/frm_article_edit.h"
#include "windows/production/articles/frm_picture.h"
#include "windows/production/login/frm_login.h"
#include "records/production_globals.h"
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/mdiform1.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/production/article_fixture.h"
#include "tests/common/recorders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <iostream>

namespace {

using namespace kiv::production;
using kivtest::articles::ArticleStores;

// Fixture that fills a test folder with the factory, event and log stores, a document folder and a
// picture folder, enters both folders in the settings and shows the main window. Tests fetch
// widgets by object name and queue the answers to prompts with type() and press() before they act:
// a click runs its handler before it returns, so an answer queued afterwards comes too late.
class ArticleWindow : public ArticleStores {
protected:
    void SetUp() override
    {
        ArticleStores::SetUp();
        gKivMode = 1;
        // doc ends with a slash, so tests append a folder name to it directly; pictures has none,
        // and jpeg() puts one in.
        doc = dir.filePath(QStringLiteral("doku")) + QStringLiteral("/");
        pictures = dir.filePath(QStringLiteral("bilder"));
        QDir().mkpath(doc);
        QDir().mkpath(pictures);
        INI_Write_Key("Production", "ProductionDocFolder", doc);
        INI_Write_Key("Production", "ProductionPicturesFolder", pictures);
        makeFactoryStore(3);
        makeEventStore();
        // the log store the article load asks for modules programmed before
        const QString logFile = dir.filePath(QStringLiteral("KIV_Logdaten.db"));
        // A failed script ends SetUp here with main still null. GoogleTest then skips the test
        // body but still runs TearDown, where resetting a null main does nothing.
        ASSERT_TRUE(kivtest::production::runScript(logFile, kivtest::production::sourcePath("factorydb/schema/log_sqlite.sql")));
        gLogdatenbank_Path = QStringLiteral("sqlite:") + logFile;
        kiv::wiring::wireProduction();
        kiv::wiring::wireOrders();
        kiv::wiring::wireArticles();
        main = std::make_unique<MDIForm1>();
        main->resize(1600, 1000);
        main->show();
        kiv::windows::setChildWindowArea(main->findChild<QMdiArea*>());
    }
    void TearDown() override
    {
        // The two windows are unloaded while the main window still exists. Resetting main first
        // would destroy the area they live in, and Qt deletes child widgets together with their
        // parent.
        frmPicture_Unload();
        frmProduktion_Unload();
        main.reset();
        kiv::windows::setChildWindowArea(nullptr);
        INI_Write_Key("Production", "ProductionDocFolder", std::nullopt);
        INI_Write_Key("Production", "ProductionPicturesFolder", std::nullopt);
        ArticleStores::TearDown();
    }
    // Opens the window as the user "n/a". The EXPECT does not stop a test, so callers check the
    // pointer again with ASSERT_NE.
    frmProduktion* open()
    {
        gProductionType = 0;
        frmProduktion* w = kivtest::production::openProductionAsNa();
        EXPECT_TRUE(w);
        return w;
    }
    // Searches the widget tree below w by type and object name. A miss is recorded with the name
    // and null is still returned, so the log names the widget before a caller touches the pointer.
    template <class T>
    T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void screenshot(QWidget* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        QWidget* shot = kiv::windows::childFrame(w) ? static_cast<QWidget*>(kiv::windows::childFrame(w)) : w;
        // grab() renders the widget itself and does not copy the screen, so it works offscreen. A
        // failed ASSERT leaves this helper, not the test.
        ASSERT_TRUE(shot->grab().save(file));
        std::cout << "[ screenshot ] " << file.toStdString() << std::endl;
    }
    void jpeg(const QString& name, QColor colour, QSize size = {400, 300})
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(pictures + u'/' + name, "JPG"));
    }
    void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }

    QString doc;
    QString pictures;
    std::unique_ptr<MDIForm1> main;
};

TEST_F(ArticleWindow, TheWizardTheFileChoiceAndTheSaveCreateAnArticle)
{
    QDir().mkpath(doc + QStringLiteral("600007 Neues Gerät"));
    const QString s19 = doc + QStringLiteral("600007 Neues Gerät/prog.s19");
    // The two marker lines carry what the fields must show later: the first the part number 100001
    // and, after the slashes, the library text; the second the baud rate 250, the version V1.2 and
    // the module name, split at semicolons.
    ASSERT_TRUE(kivtest::articles::writeS19(s19, {"KIV-Check>>>100001 // V2.4 HCS08 Lib 3",
                                                  "KIV-ProgData>>>250;V1.2;Tueroeffner"}));
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    auto* frame = child<QGroupBox>(w, "frEdit");
    const int narrow = kiv::windows::childFrame(w)->width();
    EXPECT_FALSE(frame->isVisible());
    click(w, "cdBearbeiten");
    EXPECT_EQ(w->EditFrameOpen, 1);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_GT(kiv::windows::childFrame(w)->width(), narrow);
    EXPECT_EQ(child<QPushButton>(w, "cdBearbeiten")->text(), "Bearbeiten <<");

    // Answers in the order the wizard asks: the article number, the part number, then Ok. cdNew
    // runs the wizard to its end inside the click.
    type("600007");
    type("100001");
    press(kiv::prompt::Ok);
    click(w, "cdNew");
    EXPECT_EQ(child<QLineEdit>(w, "tbEditVerkaufNr")->text(), "600007");
    EXPECT_EQ(child<QLineEdit>(w, "tbEditBez")->text(), "Platine 1");
    EXPECT_EQ(child<QLineEdit>(w, "tbBLVersion")->text(), "42-");
    EXPECT_EQ(child<QLineEdit>(w, "tbEditPfad")->text(), doc + QStringLiteral("600007 Neues Gerät"));
    EXPECT_EQ(child<QComboBox>(w, "cbBaudrate")->currentText(), "125k");
    EXPECT_TRUE(child<QPushButton>(w, "cdUpdate")->isEnabled());

    S19FileChoice asked;
    ArticleFilePort files;
    // Stands in for the file dialog: it keeps what the editor asked for and answers with the
    // prepared file. asked and s19 are captured by reference, so it must not be called after this
    // test body.
    files.chooseFile = [&](const S19FileChoice& c) {
        asked = c;
        return std::optional<QString>(s19);
    };
    setArticleFilePort(files);
    click(w, "cdSearchFile");
    EXPECT_EQ(asked.startFolder, doc + QStringLiteral("600007 Neues Gerät"));
    EXPECT_EQ(child<QLineEdit>(w, "tbEditPfad")->text(), s19);
    EXPECT_EQ(child<QLabel>(w, "lbLib")->text(), "V2.4 HCS08 Lib 3");
    EXPECT_EQ(child<QComboBox>(w, "cbBaudrate")->currentText(), "250k");
    EXPECT_EQ(child<QLineEdit>(w, "tbSWVersion")->text(), "V1.2");
    EXPECT_EQ(child<QLineEdit>(w, "tbEditModulname")->text(), "Tueroeffner");
    EXPECT_TRUE(child<QRadioButton>(w, "opModulname_1")->isChecked());
    screenshot(w, QStringLiteral("article_edit_frame"));

    // the part has no drawing number and revision: the operator types them
    child<QLineEdit>(w, "tbEditZeichnung")->setText("1.123.456.78");
    child<QLineEdit>(w, "tbHWVersion")->setText("A");
    kivtest::clearPromptHistory();
    // A new article takes two confirmations; the update further down takes one.
    press(kiv::prompt::Yes);
    press(kiv::prompt::Yes);
    click(w, "cdUpdate");
    const auto rows = kivtest::production::rowsOf(
        factoryFile, QStringLiteral("SELECT \"Teilenummer\", \"Programm_SW_Version\", \"Modulname\", \"Programmcode_Name\", "
                                    "\"Programm_Baudrate\" FROM \"Verkaufsartikel\" WHERE \"VA_Artikelnummer\" = '600007'"));
    // Has to be an ASSERT because rows[0] is read next. If the save was refused, the text of the
    // last message box helps to tell why.
    ASSERT_EQ(rows.size(), 1u) << lastBoxText().toStdString();
    EXPECT_EQ(rows[0][0].toString(), "100001");
    EXPECT_EQ(rows[0][1].toString(), "V1.2");
    EXPECT_EQ(rows[0][2].toString(), "Tueroeffner");
    EXPECT_EQ(rows[0][3].toString(), "prog.s19");
    EXPECT_EQ(rows[0][4].toInt(), kivtest::articles::baudNr("250k"));
    // Saving a new article logs one event of type 40; the update below logs one of type 42.
    const auto ev = events(QStringLiteral("SELECT log_type FROM pc_logs WHERE log_type = 40"));
    EXPECT_EQ(ev.size(), 1u);
    QFile log(kiv::factorydb::saves::changeLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("600007"));
    // the list holds the new article, selected and loaded
    EXPECT_TRUE(child<QComboBox>(w, "cbVerkaufsartikel")->currentText().startsWith("600007"));
    EXPECT_EQ(gVA.VA_Artikelnummer, "600007");

    // saved again under its number: an update, after which a scan of the loaded order loads it anew
    w->scanEvaluation().Same_Order_Scans = 1;
    child<QLineEdit>(w, "tbSWVersion")->setText("V1.3");
    press(kiv::prompt::Yes);
    click(w, "cdUpdate");
    EXPECT_EQ(events(QStringLiteral("SELECT log_type FROM pc_logs WHERE log_type = 42")).size(), 1u)
        << lastBoxText().toStdString();
    // The counter was set to 1 before the save, so the 3 comes from the update.
    EXPECT_EQ(w->scanEvaluation().Same_Order_Scans, 3);

    click(w, "cdBearbeiten");
    EXPECT_EQ(w->EditFrameOpen, 0);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(ArticleWindow, DigitBoxesFlashSwitchAndTheNewArticleHint)
{
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    click(w, "cdBearbeiten");
    auto* ext = child<QRadioButton>(w, "obCanEXT_1");
    ext->click();
    auto* box7 = child<QLineEdit>(w, "tbCanID_7");
    EXPECT_TRUE(box7->isVisible());
    // An extended CAN identifier has 29 bits. Seven hex digits take 28 of them, which leaves one
    // bit for the eighth digit in box 7, so it can be 0 or 1 and the 3 has to come back as 1.
    // setText() does not leave the box, hence the direct call of the validation.
    box7->setText("3");
    w->articleEditor().tbCanID_Validate(7);
    EXPECT_EQ(box7->text(), "1");
    child<QRadioButton>(w, "obCanEXT_0")->click();
    EXPECT_FALSE(box7->isVisible());

    auto* flash = child<QCheckBox>(w, "chFlashActive");
    auto* baudBL = child<QCheckBox>(w, "chBaudBL");
    baudBL->setChecked(true);
    flash->click();
    EXPECT_EQ(gVA.Programm_Disable, 1);
    EXPECT_FALSE(baudBL->isChecked());
    EXPECT_FALSE(child<QPushButton>(w, "cdSearchFile")->isEnabled());
    flash->click();
    EXPECT_TRUE(child<QPushButton>(w, "cdSearchFile")->isEnabled());
    // The second click frees the file button again but does not bring back the tick that the first
    // one cleared.
    EXPECT_FALSE(baudBL->isChecked());

    kivtest::clearPromptHistory();
    auto* nr = child<QLineEdit>(w, "tbEditVerkaufNr");
    nr->setFocus();
    // Two digits are typed and one prompt is expected: the hint must not come again with the
    // second key.
    QTest::keyClick(nr, Qt::Key_1);
    QTest::keyClick(nr, Qt::Key_2);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("Wenn ein neuer Artikel angelegt werden soll"));
}

TEST_F(ArticleWindow, AnOperatorWithoutTheEditingRightFindsTheEditFrameClosed)
{
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    click(w, "cdBearbeiten");
    ASSERT_EQ(w->EditFrameOpen, 1);
    gUser.Berechtigung = USER;   // no element 6 in the built-in matrix
    w->Set_Authority_Mode(false, false);
    EXPECT_EQ(w->EditFrameOpen, 0);
    EXPECT_EQ(child<QPushButton>(w, "cdBearbeiten")->text(), "Bearbeiten >>");
    EXPECT_FALSE(child<QPushButton>(w, "cdBearbeiten")->isEnabled());
    gUser.Berechtigung = NONE;   // "n/a" may edit: the frame stays as it is
    w->Set_Authority_Mode(false, false);
    // The frame was closed above, so this click opens it again. It depends on the call before it:
    // the button was disabled, and click() on a disabled button does nothing.
    click(w, "cdBearbeiten");
    w->Set_Authority_Mode(false, false);
    EXPECT_EQ(w->EditFrameOpen, 1);
}

TEST_F(ArticleWindow, TheSerialNumberOfTheGridIsEditedInFaMode)
{
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    w->selectMode(1);
    auto* grid = child<QTableWidget>(w, "FlexGridDaten");
    gFA.Seriennummer = 77;
    // The queue for one double click: 0 is refused, Retry asks again, and N123 is accepted with
    // its leading letter dropped.
    type("0");
    press(kiv::prompt::Retry);
    type("N123");
    w->articleEditor().FlexGridDaten_DblClick(0);
    EXPECT_EQ(gFA.Seriennummer, 123);
    EXPECT_EQ(gFA.Seriennummer_Alt, 77);
    EXPECT_EQ(grid->item(0, 1)->text(), "123 (ändern)");
    // The second edit is made while 77 is still held as the old number. It ends with the old
    // number at 0 and the cell without its mark.
    type("124");
    w->articleEditor().FlexGridDaten_DblClick(0);
    EXPECT_EQ(gFA.Seriennummer_Alt, 0);
    EXPECT_EQ(grid->item(0, 1)->text(), "124");
    kivtest::clearPromptHistory();
    w->articleEditor().FlexGridDaten_DblClick(1);
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(ArticleWindow, ThePictureViewerShowsTheGridTheFullViewAndRedrawsOnceAfterAResize)
{
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::magenta};
    for (int i = 0; i < 5; ++i)
        jpeg(QStringLiteral("VA500001_%1.jpg").arg(i), colours[i]);
    // Chooses the article with the pictures before the window opens, so the viewer comes up with
    // the window and without a click.
    gProductionVAIndex = 1;
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    auto* button = child<QPushButton>(w, "cdBilder");
    frmPicture* viewer = frmPicture_Instance();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "Bilder <<");
    // Loading goes on while events are processed, which qWait does. The bound of 500 turns of 5
    // ms, about 2.5 s, lets a viewer that hangs fail the checks below instead of blocking the run.
    for (int i = 0; viewer->loading() && i < 500; ++i)
        QTest::qWait(5);
    EXPECT_EQ(viewer->pictureCount(), 5);
    EXPECT_EQ(viewer->decodeCount(), 5);
    EXPECT_EQ(viewer->windowTitle(), "Bilder");
    // right of the production window
    EXPECT_GE(kiv::windows::childFrame(viewer)->x(), kiv::windows::childFrame(w)->geometry().right());
    // Boxes count from 0: 0 to 2 fill the first row, 3 and 4 the second, so box 4 shares its top
    // with box 3 and lies below box 1.
    const QRect b4 = viewer->box(4)->geometry();
    const QRect b1 = viewer->box(1)->geometry();
    EXPECT_EQ(b4.top(), viewer->box(3)->geometry().top());   // 3 columns, 2 rows
    EXPECT_GT(b4.top(), b1.top());
    EXPECT_FALSE(viewer->box(0)->pixmap().isNull());
    screenshot(viewer, QStringLiteral("picture_viewer_grid"));

    // Index 2 is the third picture, hence "Bild 3 / 5". Full view decodes it once more, which
    // takes the counter from 5 to 6; going back to the grid decodes all five again, 6 + 5 = 11.
    viewer->pbMain_Click(2);
    for (int i = 0; i < 50 && viewer->decodeCount() < 6; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(viewer->fullView());
    EXPECT_EQ(viewer->windowTitle(), "Bild 3 / 5 Vollbild");
    EXPECT_TRUE(viewer->box(2)->isVisible());
    EXPECT_FALSE(viewer->box(0)->isVisible());
    screenshot(viewer, QStringLiteral("picture_viewer_full"));
    viewer->pbMain_Click(2);
    for (int i = 0; i < 50 && viewer->decodeCount() < 11; ++i)
        QTest::qWait(5);
    EXPECT_FALSE(viewer->fullView());
    EXPECT_EQ(viewer->windowTitle(), "Bilder");

    // a drag of the edge: several size changes, one redraw after the size settled
    const int before = viewer->redrawCount();
    // The steps come 60 ms apart, close enough to pass for one drag. Redrawing at each step would
    // add 8 * 5 = 40 to the counter; one redraw at the final size adds 5.
    for (int i = 0; i < 8; ++i) {
        kiv::windows::resizeChildWindow(viewer, viewer->size() + QSize(10, 6));
        QTest::qWait(60);
    }
    QTest::qWait(1300);
    EXPECT_EQ(viewer->redrawCount() - before, 5);  // every picture once

    // an automatic logout minimises the viewer with the window, the next login restores it
    gUser.Berechtigung = USER;
    // The idle minutes are set and the timer handler is called directly, so the test does not have
    // to wait for the logout.
    w->IdleMinutes = 5;
    w->tiLogout_Timer();
    ASSERT_TRUE(w->loggedOut());
    EXPECT_TRUE(kiv::windows::childFrame(viewer)->isMinimized());
    Login_Finish();
    EXPECT_FALSE(w->loggedOut());
    EXPECT_FALSE(kiv::windows::childFrame(viewer)->isMinimized());
    EXPECT_FALSE(kiv::windows::childFrame(w)->isMinimized());

    // The button closes an open viewer. Its instance is gone afterwards, so viewer must not be
    // used below this line.
    click(w, "cdBilder");
    EXPECT_EQ(frmPicture_Instance(), nullptr);
    EXPECT_EQ(gPictureVisible, 0);
    EXPECT_EQ(button->text(), "Bilder >>");
}

TEST_F(ArticleWindow, APictureRemovedBeforeItIsDrawnIsReportedAndTheOthersAreDrawn)
{
    jpeg("VA500001_a.jpg", Qt::red);
    jpeg("VA500001_b.jpg", Qt::blue);
    gProductionVAIndex = 2;  // an article without pictures first
    frmProduktion* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(child<QPushButton>(w, "cdBilder")->isVisible());
    QString err;
    const PictureSearch s = Show_Article_Picture(QString(), QStringLiteral("VA500001"), err, pictures);
    ASSERT_EQ(s.files.size(), 2);
    // Deleted between the search and the drawing, so the list in s names a file that no longer
    // exists.
    QFile::remove(s.files[0]);
    kivtest::clearPromptHistory();
    kiv::windows::showWindow(kiv::windows::Window::frmPicture);
    frmPicture* viewer = frmPicture_Instance();
    ASSERT_NE(viewer, nullptr);
    viewer->Picture_Initialize_New(s.files);
    for (int i = 0; viewer->loading() && i < 500; ++i)
        QTest::qWait(5);
    ASSERT_EQ(boxesTitled(QStringLiteral("Insert_Picture")).size(), 1u);
    EXPECT_EQ(boxesTitled(QStringLiteral("Insert_Picture"))[0].text,
              QStringLiteral("Bild nicht gefunden:\r\n") + s.files[0]);
    // The second picture is drawn although the first one failed: a missing file is skipped and
    // does not end the load.
    EXPECT_FALSE(viewer->box(1)->pixmap().isNull());
}

} // namespace

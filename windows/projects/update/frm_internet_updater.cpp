/*
 * Connects the update dialog's controls to the model in m_model. Clicks go to the model, and its
 * changed callback runs showView, which copies the model's view to the controls. Download reports
 * come in another way: the constructor puts callbacks into the winsock port that look up the open
 * dialog when they fire. showInternetUpdater checks the key, closes an older dialog, then builds,
 * fills and shows the new one.
 */
#include "windows/projects/update/frm_internet_updater.h"

#include "windows/projects/update/frm_winsock.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_general.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace {
// The QPointer turns null by itself when the dialog is destroyed; the reference lets the
// constructor and destructor set it.
QPointer<frmInternetUpdater>& openDialog()
{
    static QPointer<frmInternetUpdater> dialog;
    return dialog;
}

// Wraps f so that the dialog is looked up at each call. The callbacks stay in the port after the
// dialog is gone, and a report that comes then is dropped.
template <class F>
auto toDialog(F f)
{
    return [f](auto... args) {
        if (frmInternetUpdater* d = openDialog())
            f(d->model(), args...);
    };
}
} // namespace

frmInternetUpdater::frmInternetUpdater(kiv::updater::UpdaterEnv env, QWidget* parent)
    : QDialog(parent), m_model(std::move(env))
{
    setObjectName(QStringLiteral("frmInternetUpdater"));
    setupUi(this);
    setWindowTitle(LNG_Get_Text(1209));
    chSkipNextTime->setText(LNG_Get_Text(1210));
    cdLater->setText(LNG_Get_Text(1211));

    connect(cdDownload, &QPushButton::clicked, this, [this] { m_model.cdDownload_Click(); });
    connect(cdLater, &QPushButton::clicked, this, [this] {
        m_model.cdLater_Click(chSkipNextTime->isChecked());
        close();
    });
    m_model.changed = [this] { showView(); };
    showView();

    // the setup download reports to the open dialog
    openDialog() = this;
    // Starts from a copy of the current port, so the entries not set here, enableMainWindow and
    // checkUpdateVersion, keep their values.
    WinsockPort w = winsockPort();
    w.downloadFinished = toDialog([](kiv::updater::InternetUpdater& m) { m.Download_Finished(); });
    w.downloadFailed = toDialog([](kiv::updater::InternetUpdater& m) { m.Download_Failed(); });
    w.setButtons = toDialog([](kiv::updater::InternetUpdater& m, bool on) { m.Set_Buttons(on); });
    w.setDownloadCaption = toDialog([](kiv::updater::InternetUpdater& m, const QString& c) { m.setCaption(c); });
    w.setProgress = toDialog([](kiv::updater::InternetUpdater& m, int64_t max, int64_t v) { m.setProgress(max, v); });
    w.setProgressLabel =
        toDialog([](kiv::updater::InternetUpdater& m, const QString& t, bool on) { m.setProgressLabel(t, on); });
    setWinsockPort(std::move(w));
}

frmInternetUpdater::~frmInternetUpdater()
{
    // A closed dialog is deleted later from the event loop, when its successor may already be
    // registered; clearing without this test would cut the new dialog off from the download
    // reports.
    if (openDialog() == this)
        openDialog() = nullptr;
}

frmInternetUpdater* frmInternetUpdater::current() { return openDialog(); }

void frmInternetUpdater::fill(const kiv::update::UpdateOffer& offer)
{
    lbNewVersion->setText(offer.label);
    if (offer.hasChangelog)
        tbChangelog->setPlainText(offer.changelog);
    tbChangelog->moveCursor(QTextCursor::Start);
    m_model.Setup_URL = offer.setupAddress;
    m_model.New_Version = offer.version;
}

void frmInternetUpdater::showView()
{
    const kiv::updater::UpdaterView& v = m_model.view();
    cdDownload->setText(v.caption);
    cdLater->setEnabled(v.buttonsEnabled);
    chSkipNextTime->setEnabled(v.buttonsEnabled);
    // sizes above the bar's int range are shown in KiB
    const bool large = v.progressMaximum > std::numeric_limits<int>::max();
    // A maximum of 3 GiB, 3221225472, gives divisor 1024 and a bar that runs to 3145728; up to
    // 2147483647 the bytes are used as they are.
    const int64_t div = large ? 1024 : 1;
    // The maximum goes first because QProgressBar ignores a value outside its range. The value is
    // capped at a known maximum; with maximum 0 it passes uncapped.
    ProgressBar1->setMaximum(int(v.progressMaximum / div));
    ProgressBar1->setValue(int(std::min(v.progressValue, v.progressMaximum > 0 ? v.progressMaximum : v.progressValue) / div));
    lbProgress->setText(v.progressText);
    lbProgress->setVisible(v.progressVisible);
}

void frmInternetUpdater::closeEvent(QCloseEvent* event)
{
    m_model.unload();
    QDialog::closeEvent(event);
}

namespace kiv::updater {

UpdaterEnv programUpdaterEnv()
{
    UpdaterEnv e;
    e.downloadFile = [](const QString& url, const QString& file, int16_t mode) {
        return frmWinsock::instance().DownloadFile(url, file, mode);
    };
    e.abortDownload = [] { frmWinsock::instance().Close_Connection(true); };
    e.downloadRunning = [] { return frmWinsock::instance().running(); };
    e.openFile = [](const QString& file) { open_file_with_program(file); };
    e.unloadMain = [] { kiv::update::updatePort().unloadMain(); };
    e.publicKey = [] { return kiv::update::updatePort().publicKey(); };
    e.setupFolder = [] { return gAppPath + QStringLiteral("/Manual"); };
    e.saveSkip = [](const QString& version) {
        gCheckUpdateSkip = version;
        Save_Config_INI(QStringLiteral("CheckUpdateSkip"));
    };
    return e;
}


void showInternetUpdater(const kiv::update::UpdateOffer& offer, bool askedFromMenu, QWidget* parent,
                         UpdaterEnv env)
{
    // Tested before the old dialog is closed, so without a usable key that one stays open. A check
    // not asked for from the menu ends without a message.
    if (!isUpdateKey(env.publicKey())) {
        if (askedFromMenu)
            kiv::prompt::msgBox(LNG_Get_Text(1213) + QStringLiteral("\r\n") + LNG_Get_Text(kMissingUpdateKeyText),
                                kiv::prompt::OkOnly | kiv::prompt::Critical, QStringLiteral("Check_Update_Version"));
        return;
    }
    if (frmInternetUpdater* old = frmInternetUpdater::current())
        old->close();
    auto* d = new frmInternetUpdater(std::move(env), parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->fill(offer);
    d->show();
}

} // namespace kiv::updater

// Binds the ports of the lower layers to the parts of the program above them. Each
// subsystem's bindings are one wire…() function (in wiring_<subsystem>.cpp beside this file)
// called from here.
#include "windows/main/wiring.h"

namespace kiv::wiring {

void wirePorts()
{
    installProgramServices();
    wireShell();
    wireCanAccess();
    wireDownload();
    wireWindows();
    wireFlasherTools();
    wireSerial();
    wireSettings();
    wireFactoryProduction();
    wireScriptLog();
    wireModuleAccess();
    wireSetupDb();
    wireFactoryDataSystemWindow();
}

void wireProgram()
{
    wirePorts();
    wireProjectDb();
    wireSystemWindow();
    wireShellWindows();
    wireScripts();
    wireProjects();
    wireServiceWindows();
    wireEepromAndBurnIn();
    wireFactoryStores();
    wireProduction();
    wireSequencer();
    wireOrders();
    wireArticles();
    wireFactoryDataWindow();
    wireCanWindows();
    wireGraph();
    wireUpdateZnrWindow();
    wireMonitorWindow();
    wireCanDbEditor();
    wireGenerateLibWindow();
    wireGraphWindow();
    wireNewProjectWindows();
    wireOperatorRoad();
}

} // namespace kiv::wiring

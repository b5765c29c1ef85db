// The production window's article editor: the picture viewer in the client area right of
// the production window, the edit button that the factory data window presses when it
// closes, and the re-scan count a save resets.
#include "windows/main/wiring.h"

#include "production/articles/article_save.h"
#include "windows/production/articles/frm_picture.h"
#include "production/production_port.h"
#include "production/scanner/scan_evaluation.h"
#include "windows/production/frm_produktion.h"
#include "shell/windows/child_frame.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/window_fit.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kiv::wiring {

void wireArticles()
{
    using kiv::windows::Window;
    kiv::windows::setWindowOpener(Window::frmPicture, {frmPicture_Show, frmPicture_Unload});
    kiv::production::PictureViewerSource source;
    source.productionGeometry = [] {
        frmProduktion* w = frmProduktion_Instance();
        if (!w)
            return QRect();
        // its size once fitted to its contents: the viewer goes beside that
        kiv::windows::fitToContents(w);
        if (QMdiSubWindow* frame = kiv::windows::childFrame(w))
            return frame->geometry();
        return w->geometry();
    };
    source.mainClientSize = [] {
        QMdiArea* a = kiv::windows::childWindowArea();
        return a ? a->viewport()->size() : QSize();
    };
    kiv::production::setPictureViewerSource(source);
    kiv::production::ArticleSavePort save = kiv::production::articleSavePort();
    save.setSameOrderScans = [](int16_t value) {
        if (frmProduktion* w = frmProduktion_Instance())
            w->scanEvaluation().Same_Order_Scans = value;
    };
    kiv::production::setArticleSavePort(save);
    ProductionPort port = productionPort();
    port.editClick = [] {
        if (frmProduktion* w = frmProduktion_Instance())
            w->cdBearbeiten_Click();
    };
    setProductionPort(port);
}

} // namespace kiv::wiring

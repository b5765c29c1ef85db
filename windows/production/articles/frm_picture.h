// The assembly-picture viewer: the article's pictures as a grid of thumbnails, or one of
// them filling the viewer after a click. Each picture is decoded at its box size, one per
// turn of the event loop; a resize redraws once after the size settled (tiUpdate, 500 ms).
// The first box comes from the form frm_picture.ui, the others are made for the pictures.
#pragma once

#include "production/articles/article_pictures.h"
#include "ui_frm_picture.h"

#include <QSize>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QLabel;
class QTimer;

class frmPicture : public QWidget, public Ui::frmPicture {
public:
    explicit frmPicture(QWidget* parent = nullptr);
    ~frmPicture() override;

    // Placement right of the production window (geometries in the client area's pixels).
    void Form_Load(const QRect& productionWindow, const QSize& mainClient);
    void Picture_Initialize_New(const QStringList& paths);
    void Picture_Layout_Thumbnails();
    void Picture_Update_Caption();
    // Draws the picture into box index; out: the picture's own size. false when missing.
    bool Insert_Picture(int index, const QString& path, QSize& pictureSize);
    void pbMain_Click(int index);
    void tiUpdate_Timer();
    void Form_Unload();

    // Called when the viewer closes (the production window's button caption).
    void setOnUnload(std::function<void()> f) { m_onUnload = std::move(f); }

    int pictureCount() const { return m_count; }
    int currentPicture() const { return m_current; }
    bool fullView() const { return m_fullView; }
    bool loading() const { return m_loading; }
    // Pictures drawn again by the settle timer since the viewer opened (tests, benchmark).
    int redrawCount() const { return m_redraws; }
    // Pictures decoded since the viewer opened.
    int decodeCount() const { return m_decodes; }
    QLabel* box(int index) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void queueDraw(const std::vector<int>& indexes, bool redraw);
    void drawNext();
    QSize usableSize() const;

    QStringList m_paths;
    int m_count = 0;
    int m_current = 0;
    bool m_fullView = false;
    bool m_loading = false;
    bool m_resized = false;
    bool m_redrawPending = false;
    bool m_unloaded = false;
    bool m_drawScheduled = false;
    int m_redraws = 0;
    int m_decodes = 0;
    std::deque<std::pair<int, bool>> m_queue;  // box index, counts as a redraw
    std::vector<QLabel*> pbMain;
    QTimer* tiUpdate = nullptr;
    std::function<void()> m_onUnload;
};

// The loaded viewer, or nullptr.
frmPicture* frmPicture_Instance();
// Creates and places the viewer (once) and shows it with the pictures.
void frmPicture_Show();
void frmPicture_Unload();

namespace kiv::production {
// What the viewer's opener shows: the production window's pictures and place.
struct PictureViewerSource {
    std::function<QRect()> productionGeometry;
    std::function<QSize()> mainClientSize;
    std::function<void()> onUnload;
};
void setPictureViewerSource(PictureViewerSource source);
} // namespace kiv::production

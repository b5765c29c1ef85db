// clsToolTip: a tip box of several lines beside a control, drawn by the object itself
// into a picture box it adds to the host window, shown after a delay and hidden after a
// while by a timer it adds as well. Positions are in the host window's unit (pixels).
#pragma once

#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class clsToolTip : public QObject {
    Q_OBJECT
public:
    clsToolTip();
    ~clsToolTip() override;

    // Properties (let and get). Colours are OLE colours (see tooltip_rules.h).
    bool Enabled() const { return m_enabled; }
    void Enabled(bool v) { m_enabled = v; }
    int32_t BorderWidth() const { return m_borderWidth; }
    void BorderWidth(int32_t v) { m_borderWidth = v; }
    uint32_t BorderColor() const { return m_borderColor; }
    void BorderColor(uint32_t v) { m_borderColor = v; }
    QString Delimiter() const { return m_delimiter; }
    void Delimiter(const QString& v) { m_delimiter = v; }
    float TimeDelay() const { return m_timeDelay; }
    void TimeDelay(float v) { m_timeDelay = v; }
    float TimeShow() const { return m_timeShow; }
    void TimeShow(float v) { m_timeShow = v; }
    uint32_t ForeColor() const { return m_foreColor; }
    void ForeColor(uint32_t v) { m_foreColor = v; }
    uint32_t BackColor() const { return m_backColor; }
    void BackColor(uint32_t v) { m_backColor = v; }
    int32_t tLeft() const { return m_tLeft; }
    void tLeft(int32_t v) { m_tLeft = v; }
    int32_t tTop() const { return m_tTop; }
    void tTop(int32_t v) { m_tTop = v; }

    // Attaches the object to a host window once; imageList is optional.
    void Init(QWidget* host, const std::vector<QPixmap>* imageList = nullptr);
    // Prepares the tip for the control (called from its mouse moves with the position in the
    // control); top and left place the box in the control's container, else it goes below
    // the control. alignment 0 left, 1 right, 2 centred; systemIcon a Windows icon id
    // (32512..32517) or 0; imageIndex from 1 into the image list, or 0.
    void ShowToolTip(QWidget* control, const QString& text, float X, float Y, std::optional<int> top = std::nullopt,
                     std::optional<int> left = std::nullopt, int32_t alignment = 0, int32_t systemIcon = 0,
                     int32_t imageIndex = 0);
    // Hides the tip at once.
    void ReleaseToolTip();
    // Stores and applies the defaults that every hiding restores.
    void DefaultsSet(uint32_t foreColor, uint32_t backColor, uint32_t borderColor, int32_t borderWidth, float timeShow,
                     float timeDelay, const QString& delimiter, const QString& fontName, float fontSize, bool bold,
                     bool italic, bool underline, bool strikethrough);

    // The timer's tick (public for tests).
    void tick();
    // Seconds since midnight (tests replace it).
    void setClock(std::function<double()> secondsSinceMidnight);

    QLabel* pictureBox() const { return m_box; }
    QTimer* timer() const { return m_timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void applyDefaults();
    void hideBox();
    bool buttonPressed();

    struct Defaults {
        uint32_t fore = 0x80000008, back = 0x80000018, border = 0x80000008;
        int32_t borderWidth = 1;
        float show = 10, delay = 0.3f;
        QString delimiter = QStringLiteral("|");
        QFont font;
    } m_defaults;

    bool m_enabled = true;
    int32_t m_borderWidth = 1;
    uint32_t m_borderColor = 0x80000008;
    QString m_delimiter = QStringLiteral("|");
    float m_timeDelay = 0.3f;
    float m_timeShow = 10;
    uint32_t m_foreColor = 0x80000008;
    uint32_t m_backColor = 0x80000018;
    int32_t m_tLeft = 0, m_tTop = 0;

    QPointer<QWidget> m_host;
    const std::vector<QPixmap>* m_images = nullptr;
    QPointer<QLabel> m_box;
    QPointer<QTimer> m_timer;
    QPointer<QWidget> m_capture;
    double m_start = 0;
    bool m_pressed = false;
    std::function<double()> m_clock;
};

// frmCanVector: chooses the Vector channel (setting VectorChannelIndex) and reopens the
// adapter when the main channel is open.
#pragma once

#include "can/adapters/vector_xl/vector_xl_operations.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class CanTransportChooser;

class frmCanVector : public QWidget {
    Q_OBJECT
public:
    explicit frmCanVector(QWidget* parent = nullptr);

    void Form_Load();
    void Refresh_Channel_List(int16_t indexToSelect);
    void cdSet_Click();
    void cdRefresh_Click();
    const XL_Channel_List& channels() const { return m_list; }

    QLabel* Label1;
    QComboBox* Combo1;
    QLabel* Label2;
    QPushButton* cdSet;
    QPushButton* cdRefresh;
    CanTransportChooser* transportChooser;   // the bus of the main channel

private:
    XL_Channel_List m_list;
};

void frmCanVector_Show();
void frmCanVector_Unload();
frmCanVector* canVectorWindow();

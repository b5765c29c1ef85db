// frmCanVector: chooses the Vector channel (setting VectorChannelIndex) and reopens the
// adapter when the main channel is open. The controls come from the form frm_can_vector.ui.
#pragma once

#include "can/adapters/vector_xl/vector_xl_operations.h"
#include "ui_frm_can_vector.h"

#include <QWidget>

class CanTransportChooser;

class frmCanVector : public QWidget, public Ui::frmCanVector {
    Q_OBJECT
public:
    explicit frmCanVector(QWidget* parent = nullptr);

    void Form_Load();
    void Refresh_Channel_List(int16_t indexToSelect);
    void cdSet_Click();
    void cdRefresh_Click();
    const XL_Channel_List& channels() const { return m_list; }

    CanTransportChooser* transportChooser;   // the bus of the main channel

private:
    XL_Channel_List m_list;
};

void frmCanVector_Show();
void frmCanVector_Unload();
frmCanVector* canVectorWindow();

// What the production station does with the relay matrix: a product's wiring taken in,
// the guarded queue of relays, and the modes that connect, restart and disconnect the
// module under test and switch the status LED.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

enum RelayMatrixModeNr : int16_t {
    RM_CONNECT_ALL = 0,
    RM_CONNECT_ALL_HW_BL = 1,
    RM_DISCONNECT_ALL = 2,
    RM_RESTART = 3,
    RM_RESTART_HW_BL = 4,
    RM_LED_STAT_ON = 5,
    RM_LED_STAT_OFF = 6,
};

// pinLists: COM 1..6 (GND, 12 V, 24 V, CAN_H, CAN_L, CAN_GND), exactly six entries.
int16_t RelaisMatrix_Init_Product_Pins(const QString& adapter, const QString& canType, const QString& hwBlPin,
                                       int16_t hwBlGnd, const QStringList& pinLists, QString& errText);
// Adds the relay of (COM, bus) to the state being built; 3 with a text when refused.
int16_t RelaisMatrix_Queue(int16_t com, int16_t bus, QString& errText);
// 0 done; 1 no answer; 3 not ready, no bootloader pin, refused; 6 wrong reply, unknown
// mode, another mode still running.
int16_t RelaisMatrix_Mode(int16_t mode, int16_t baudNumber, QString& errText);
int16_t RelaisMatrix_LED_Status(int16_t canType, QString& errText);

namespace kiv::relaymatrix {
// "RM_CONNECT_ALL" ... of a mode 0..6, "" otherwise.
QString modeName(int16_t mode);
// Whether a mode runs now.
bool modeRunning();
// The bus of a connector pin of the current product's adapter (0 none).
int16_t busOfPin(int16_t pin);
// The product initialisation with gFA's relay fields (the adapter table built first).
int16_t initCurrentProduct(QString& errText);
}

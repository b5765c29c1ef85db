// What the factory data window does with the selected module: the protocol routines by
// default, a scripted fake in tests. Every call blocks and lets window events run.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <cstdint>

namespace kiv::factorydb::window {

class FactoryDataModuleAccess {
public:
    virtual ~FactoryDataModuleAccess() = default;
    virtual bool channelOpen() const;            // CAN channel 0
    virtual bool productionDownload() const;     // gProductionDownloadActive
    virtual int16_t modulesFound() const;        // gModCount
    virtual bool moduleSelected() const;         // gModSelectFlag
    virtual QString selectionKey() const;        // which scan entry is selected
    virtual bool systemWindowLoaded() const;     // gFlasherVisible
    virtual void setCanPollEnabled(bool on);     // the system window's tiCanPoll
    virtual int16_t address(QString& err);       // one try, not quiet
    virtual int32_t read(WERKSDATEN_STR& rec, int16_t quiet, QString& err);   // full block
    virtual int32_t write(WERKSDATEN_STR& rec, QString& err);                 // mode 2
    virtual int16_t kivStart(QString& err);
    virtual int16_t userStart(QString& err);
    virtual int16_t kivStop(QString& err);
    virtual int16_t userStop(QString& err);
    virtual int16_t restart(QString& err);
    // 0 go on, 6 declined; baud: the bootloader's module baud number to follow, or 0.
    virtual int16_t stopCheckBaudrate(int16_t& baud);
    virtual void followSystemBaud(int16_t baud);
    virtual void releaseLockAndScan();
    virtual void pause(int ms);
};

FactoryDataModuleAccess& factoryDataModuleAccess();
void setFactoryDataModuleAccess(FactoryDataModuleAccess* access);   // null: the protocol one

} // namespace kiv::factorydb::window

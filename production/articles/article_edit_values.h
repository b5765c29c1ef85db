// The values of the article editor's controls as plain data: the window copies its controls
// into this record, the editor's procedures read and change it, the window shows it again.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kiv::production {

struct ArticleEditValues {
    QString verkaufNr;        // tbEditVerkaufNr
    QString bez;              // tbEditBez
    QString zeichnung;        // tbEditZeichnung
    QString fertigungsNr;     // tbEditFertigungsNr
    QString kundenNr;         // tbEditKundenNr
    QString hwVersion;        // tbHWVersion
    QString blVersion;        // tbBLVersion
    bool flashActive = true;  // chFlashActive
    QString pfad;             // tbEditPfad
    int baudNumber = -1;      // item data of the selected cbBaudrate entry, -1 none
    QStringList canId = QStringList(8, QString());  // tbCanID, box 0 the least significant digit
    int canExt = 0;           // obCanEXT: 0 standard, 1 extended
    bool baudBL = false;      // chBaudBL
    bool canOpen = false;     // chCANopen
    QString swVersion;        // tbSWVersion
    QString modulname;        // tbEditModulname
    int modulnameOption = 0;  // opModulname: 1 the name is fixed by the S19 file
    int blCanBus = 0;         // cbBLCANNr position
    QString hwPort;           // tbEditHWPort
    QString hwBit;            // tbEditHWBit
    bool rmChange = false;    // chRM_HWBLChange
    QString rmPin;            // tbRM_HWBLPin
    bool rmGnd = false;       // chRM_HWBLGND
    QString eraseUserEeprom;  // tbEraseUserEEPROM
    QString eraseUserEepromCaption;  // lbEraseUserEEPROM
    QString pictures;         // tbPictures
    int kivCodesPosition = -1;  // cbKIV_Codes position, -1 none selected
    bool klischee = false;    // chKlischee
    QString klischeeTxt;      // lbKlischee
    QString listText;         // the entry shown in cbVerkaufsartikel

    bool operator==(const ArticleEditValues&) const = default;
};

} // namespace kiv::production

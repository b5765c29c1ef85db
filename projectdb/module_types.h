// Module types: the I/O definition databases IO_DEF_<product>.MDB of the data folder, the
// current one, the module type of a project, and three quick reads of any such file.
#pragma once

#include <QString>
#include <cstdint>

// Rebuilds gProduct_List and gProduct_Count from the data folder (with drawing numbers
// when asked): 0, or 3 when the folder cannot be read.
int16_t Read_Product_List(int16_t withDrawingNumbers = 0);
// Selects the module type of that name (without regard to case): 0, or 6 when unknown.
int16_t Set_Produkt_Type(const QString& productName);
// Selects the module type of the project's I/O definition file, creating it in the data
// folder after a question when it is missing: 0, 6 no file, 7 refused, 3 failed.
int16_t DB_ADO_Find_Produkt_Type(const QString& projectFolder);
// The file's layout version and, from version 19, its digest text.
int16_t DB_ADO_Get_IO_DEF_Version(const QString& path, int16_t& version, QString& checksums);
// The file's hardware versions and controller family (drawing-number variants applied).
int16_t DB_ADO_Get_IO_DEF_ProdInfo(const QString& path, QString& hardwareVersion, int16_t& family,
                                   const QString& drawingNumber, const QString& revision);
// The file's drawing numbers into gZNR_TNR and gZNR_TNR_Count.
int16_t DB_ADO_Get_IO_DEF_ZNR_TNR(const QString& path);

namespace kiv::projectdb {
// Whether a file name of the data folder is a module type.
bool isProductFileName(const QString& fileName);
}

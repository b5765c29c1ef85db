// The S0 info texts the S19 manager generates from a module type's database.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::s19manage {

// The library version of the sources below a folder (Get_Library_Version_Folder); -1 with
// an error text when none was found. A reader set here replaces it (tests).
using LibraryVersionReader = std::function<int16_t(const QString& folder, int16_t familySubFolder, QString& errText)>;
void setLibraryVersionReader(LibraryVersionReader reader);
int16_t libraryVersionFolder(const QString& folder, int16_t familySubFolder, QString& errText);

// The I/O definition database of a product in the data folder.
QString productDatabasePath(const QString& product);

// Loads the product's database into the shared tables and builds the check lines and the
// program-data line. 0 with lines; 1 a project is open (nothing done); 2 the database is
// missing (message with its path). libraryError receives the library version's message.
struct S0InfoRequest {
    QString product;
    QString baud;
    QString version;
    QString moduleName;
    QString drawingNumber;
};
int16_t buildS0Info(const S0InfoRequest& request, QStringList& lines, QString& message, QString& libraryError);

} // namespace kiv::s19manage

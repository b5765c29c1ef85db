// The library version of a project's C sources and of the program's templates.
#pragma once

#include <QString>
#include <cstdint>

// The version of a library header: the first line holding "Library_Version" or
// "KIV_TevarinVersion" from the sixth character on (else the last line), its last two
// characters after trimming read as a number; -1 when the file is missing or gives none.
int32_t get_kiv_library_version(const QString& headerPath);

// The library version of the sources below folder (folder/src, or with familySubFolder the
// family's template folder): version_lib.h, else the family's older header; -1 and the
// error text when none was found.
int16_t Get_Library_Version_Folder(const QString& folder, int16_t familySubFolder, QString& errText);

// The program's version (templates) and the project's (0 when it has none); sets
// gProjectLibVersion to the project's. 0 when the program's version was read, else 4.
int16_t Get_Library_Version_Code(const QString& projectFolder, int16_t& programVersion, int16_t& projectVersion,
                                 QString& errText);

namespace kiv::graph {
// The template folder of the program: gGraphBasePath + "/_code".
QString templateFolder();
// The source folder below the templates for the family: "src", "src12" or "src12xeq".
QString familySourceFolder(int16_t family);
// The family's header of the time before version_lib.h ("" when it has none).
QString familyFallbackHeader(int16_t family);
// The version a version line gives, -1 when none.
int32_t versionOfLine(const QString& line);
}

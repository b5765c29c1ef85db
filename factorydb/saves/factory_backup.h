// Rotating backups of the factory store file in the folder "Backup" beside it: ten
// generations <base>_<g>_<PC>_<USER>_<yyyyMMdd_HHmmss><ext>, 0 the newest.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kiv::factorydb::saves {

// What the rotation does with the existing generations: delete generation 9 and above,
// move the others up by one. Steps in order (highest generation first).
struct RotationStep {
    QString name;
    QString newName;  // empty: delete
};
// At most this many generation files take part; more is an error (no steps, *tooMany set).
constexpr size_t kMaxGenerations = 10;
std::vector<RotationStep> planRotation(const QStringList& names, const QString& base, const QString& ext,
                                       bool* tooMany = nullptr);

// The file name of generation g.
QString generationName(const QString& base, const QString& ext, int generation, const QString& computer,
                       const QString& user, const QDateTime& time);

// "KIV_Moduldaten.db" -> base "KIV_Moduldaten", ext ".db"
void splitStoreName(const QString& fileName, QString& base, QString& ext);

} // namespace kiv::factorydb::saves

// A new generation 0 of the store file, the others shifted and generation 9 dropped; 0 when
// it was made or could not be made for a reason it reported itself (no backup folder: box;
// the file in use: generations shifted, box, no new generation 0); 3 when a snapshot or a
// delete failed or more than ten generation files lie in the folder, with the reason in error
// (the save reports it and does not write).
int16_t Backup_Werksdatenbank(const QString& path, QString* error = nullptr);

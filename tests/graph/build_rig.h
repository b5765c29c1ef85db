// A graph base folder with the stand-in tool chain below _code/bin, its libraries, and a
// project folder with sources, parameter file, project library and I/O definition database.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivtest {

class BuildRig {
public:
    // base becomes gGraphBasePath; the project folder is <base>/projects/<name>.
    BuildRig(const QString& base, const QString& name, int16_t family = 2);
    ~BuildRig();
    QString base() const { return m_base; }
    QString project() const { return m_project; }
    QString toolFolder() const { return m_base + "/_code/bin/"; }
    QString journalPath() const { return m_journal; }
    // The journal's lines: "compiler a | b | ..." and "linker ...".
    QStringList journal() const;
    // Runs Compile_Link to its end (events run): its start result when not 0, else the
    // result handed to done; -1 when it did not end within ms.
    int16_t build(int ms = 30000);
    // The stored MD5_Checksums of the project's I/O definition database.
    QString storedChecksums() const;
    void setChecksums(const QString& text) const;
    // A source below <project>/src (name with ".c" or a path such as "../user_code.c").
    void writeSource(const QString& name, const QByteArray& text) const;
    QString log() const;

private:
    QString m_base, m_project, m_journal;
};

// The texts of the S0 records of an S19 file ("<unreadable>", "<bad>" for a faulty record).
QStringList s0RecordTexts(const QString& s19);

// The graph code device classes and small pin, data point and variable tables.
void fillGraphTables();

} // namespace kivtest

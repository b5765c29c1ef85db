/*
 * Exchanges Qt's own translation when the language is set. The static pointer owns the installed
 * translator, which must outlive its use by the application.
 */
#include "shell/texts/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace kiv::texts {
namespace {
std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}
} // namespace

QString qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool installQtTranslations(int16_t lngId)
{
    if (!QCoreApplication::instance())
        return false;
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    if (lngId != 1)
        return true;
    auto t = std::make_unique<QTranslator>();
    // The previous translator is already gone here, so after a failed load Qt shows its
    // untranslated texts.
    if (!t->load(QStringLiteral("qtbase_de"), qtTranslationsFolder()))
        return false;
    QCoreApplication::installTranslator(t.get());
    installed() = std::move(t);
    return true;
}

} // namespace kiv::texts

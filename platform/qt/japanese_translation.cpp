/*
 * Installs Qt's qtbase_ja catalogue on the application object, which must already exist.
 */
#include "platform/qt/japanese_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installJapaneseTranslation() {
    // installTranslator takes no ownership, so the application object, as parent, keeps and
    // finally deletes it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

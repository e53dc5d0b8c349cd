/*
 * Loads the catalog into a translator owned by the application, or deletes it when the load fails.
 */
#include "russian_catalog.h"

#include <QCoreApplication>
#include <QTranslator>

bool install_russian_catalog(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral(":/i18n/qtbase_ru.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

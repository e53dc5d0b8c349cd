#include "app/russian_catalog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

void install_russian_catalog(QCoreApplication& application) {
    // By file name, not by the system's locale: the window speaks Russian on every locale.
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
    auto* translator = new QTranslator(&application);
    if (translator->load(catalog) && QCoreApplication::installTranslator(translator)) {
        return;
    }
    delete translator;
    std::fprintf(stderr, "notebook: cannot load Qt's Russian catalog %s; the toolkit's own captions stay English\n",
                 qPrintable(catalog));
}

#pragma once

#include "utils/outbox.h"
#include "utils/storage_service.h"

#include <QFile>

// An empty settings store for the next case: the file of the last one removed, the store opened again and the
// route timer back at 0. False when the store could not be opened.
inline bool freshSettingsStore()
{
    StorageService::close();
    QFile::remove(StorageService::filePath());
    const bool opened = StorageService::init() == StorageService::InitResult::Ok;
    StorageService::timer = 0;
    return opened;
}

// The outbox opened anew on an empty store at its usual place beside the settings file, so that nothing a previous
// case or run left unsent reaches this case's service.
inline bool freshOutbox()
{
    Outbox::instance().close();
    const QString path = Outbox::defaultPath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return Outbox::instance().open(path);
}

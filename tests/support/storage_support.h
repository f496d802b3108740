#pragma once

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

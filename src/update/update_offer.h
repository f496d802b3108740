#pragma once

#include "entity/app_version_entity.h"

#include <QCryptographicHash>
#include <QString>

// What names one offer of the updater: its installer's address and digest. A part, stored
// progress or a verified installer of one offer is never taken for another's.
namespace UpdateOffer {

inline QString key(const AppVersionInfo &offer)
{
    const QByteArray text = QByteArray::fromStdString(offer.downloadUrlWin) + '\n' +
                            QByteArray::fromStdString(offer.md5).trimmed().toLower();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(16));
}

inline QString md5(const AppVersionInfo &offer)
{
    return QString::fromStdString(offer.md5).trimmed();
}

} // namespace UpdateOffer

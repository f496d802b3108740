#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace DateUtil {
// "星期一" … "星期日", Monday first.
QString weekDayFromDateTime(const QDate &date);
inline QString weekDayFromDateTime(const QDateTime &dateTime)
{
    return weekDayFromDateTime(dateTime.date());
}
} // namespace DateUtil

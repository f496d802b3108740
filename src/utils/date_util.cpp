#include "utils/date_util.h"

QString DateUtil::weekDayFromDateTime(const QDate &date)
{
    static const char16_t *const names[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};
    const int day = date.isValid() ? date.dayOfWeek() : 1; // 1 = Monday … 7 = Sunday
    return QStringLiteral("星期") + QString::fromUtf16(names[day - 1]);
}

#include "pages/home/schedule_model.h"

#include "entity/json_convert_content.h"

#include <QDebug>
#include <QQuickWindow>

namespace ScheduleRules {

QString text(const Json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return {};
}

QDateTime moment(const QString &scheduleDate, const QString &time)
{
    const QString clock = time.size() < 6 ? time + QStringLiteral(":00") : time;
    const auto parsed = JsonConvert::parseDateTime((scheduleDate.left(10) + QLatin1Char(' ') + clock).toStdString());
    return parsed ? parsed->toLocalTime() : QDateTime();
}

bool isInTime(const QString &scheduleDate, const QString &beginTime, const QString &endTime, const QDateTime &now)
{
    const QDateTime begin = moment(scheduleDate, beginTime);
    const QDateTime end = moment(scheduleDate, endTime);
    return begin.isValid() && end.isValid() && now >= begin && now <= end;
}

bool isAfterTime(const QString &scheduleDate, const QString &endTime, const QDateTime &now)
{
    const QDateTime end = moment(scheduleDate, endTime);
    return end.isValid() && now >= end;
}

std::optional<ListPlace> firstOpenClass(const Json &lessonDays, const QDateTime &now)
{
    if (!lessonDays.is_array())
        return std::nullopt;
    // Every day has its heading row, even one without classes; `classesBefore` counts the
    // class rows above the one looked at.
    int classesBefore = 0;
    for (size_t d = 0; d < lessonDays.size(); ++d) {
        const Json &day = lessonDays[d];
        if (!day.is_object() || !day.contains("lessons") || !day["lessons"].is_array())
            continue;
        const int headings = int(d + 1);
        const int headingRow = int(d) + classesBefore;
        for (const Json &lesson : day["lessons"]) {
            if (!isAfterTime(text(lesson, "schedule_date"), text(lesson, "end_time"), now))
                return ListPlace{headings + classesBefore,
                                 headings * kDayHeadingHeight + classesBefore * kClassRowHeight, headingRow};
            ++classesBefore;
        }
    }
    return std::nullopt;
}

QString maskPhone(const QString &mobile)
{
    if (mobile.size() <= 3)
        return mobile;
    return mobile.left(3) + QStringLiteral("****") + mobile.mid(7);
}

int difficultyOf(const Json &lesson)
{
    if (!lesson.is_object() || !lesson.contains("difficulty"))
        return 0;
    const auto count = jsonConvert.convert<int>(lesson["difficulty"]);
    // A silly count must not fill the card with peppers: the strip holds five.
    return count ? qBound(0, *count, 5) : 0;
}

} // namespace ScheduleRules

ScheduleModel::ScheduleModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ScheduleModel::setDays(const nlohmann::ordered_json &days)
{
    beginResetModel();
    m_days = days.is_array() ? days : nlohmann::ordered_json::array();
    m_rows.clear();
    for (size_t d = 0; d < m_days.size(); ++d) {
        const auto &day = m_days[d];
        m_rows.push_back({int(d), -1, true});
        if (!day.is_object() || !day.contains("lessons") || !day["lessons"].is_array())
            continue;
        const auto &lessons = day["lessons"];
        if (!lessons.empty())
            m_rows.back().lastInDay = false;
        for (size_t l = 0; l < lessons.size(); ++l)
            m_rows.push_back({int(d), int(l), l + 1 == lessons.size()});
    }
    endResetModel();
}

void ScheduleModel::refreshTimes()
{
    if (m_rows.empty())
        return;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {RunningRole, OverRole});
}

int ScheduleModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

const nlohmann::ordered_json *ScheduleModel::lessonJson(const Row &row) const
{
    if (row.lesson < 0)
        return nullptr;
    return &m_days[size_t(row.day)]["lessons"][size_t(row.lesson)];
}

nlohmann::ordered_json ScheduleModel::lessonAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    const auto *lesson = lessonJson(m_rows[size_t(row)]);
    return lesson ? *lesson : nlohmann::ordered_json(nullptr);
}

QVariant ScheduleModel::data(const QModelIndex &index, int role) const
{
    using namespace ScheduleRules;
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const auto *lesson = lessonJson(row);
    switch (role) {
    case KindRole:
        return lesson ? QStringLiteral("class") : QStringLiteral("day");
    case LastInDayRole:
        return row.lastInDay;
    case RowHeightRole:
        return lesson ? kClassRowHeight : kDayHeadingHeight;
    case HeadingRole: {
        const auto &day = m_days[size_t(row.day)];
        return text(day, "day") + QStringLiteral("   ") + text(day, "week");
    }
    default:
        break;
    }
    // A day heading has no class: its rows' views still bind every role, so each gets an empty value of its type.
    if (!lesson) {
        switch (role) {
        case TimeRole:
        case AbRole:
        case TitleRole:
            return QString();
        case DifficultyRole:
            return 0;
        case RunningRole:
        case OverRole:
            return false;
        default:
            return {};
        }
    }
    const Json &l = *lesson;
    switch (role) {
    case TimeRole:
        return text(l, "begin_time").left(5) + QLatin1Char('-') + text(l, "end_time").left(5);
    case AbRole:
        return text(l, "ab");
    case DifficultyRole:
        return difficultyOf(l);
    case TitleRole:
        return text(l, "lesson_no") + QStringLiteral("：") + text(l, "name");
    // Evaluated whenever a card is laid out, against the program's clock.
    case RunningRole:
        return isInTime(text(l, "schedule_date"), text(l, "begin_time"), text(l, "end_time"),
                        Scheduler::instance()->now());
    case OverRole:
        return isAfterTime(text(l, "schedule_date"), text(l, "end_time"), Scheduler::instance()->now());
    default:
        return {};
    }
}

QHash<int, QByteArray> ScheduleModel::roleNames() const
{
    return {{KindRole, "kind"},
            {HeadingRole, "heading"},
            {TimeRole, "timeText"},
            {AbRole, "ab"},
            {DifficultyRole, "difficulty"},
            {TitleRole, "title"},
            {RunningRole, "running"},
            {OverRole, "over"},
            {LastInDayRole, "lastInDay"},
            {RowHeightRole, "rowHeight"}};
}

void ScheduleScroller::setModel(ScheduleModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    emit modelChanged();
}

void ScheduleScroller::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void ScheduleScroller::schedule()
{
    QPointer<ScheduleScroller> self(this);
    const quint64 call = ++m_scheduled;
    if (!m_pending) {
        m_pending = true;
        emit pendingChanged();
    }
    // The list builds its rows for the new model after the frame; the short wait lets it finish
    // laying them out, so the content is tall enough for the offset the view is asked to reach.
    auto afterFrame = [self, call]() {
        if (!self)
            return;
        Scheduler::instance()->singleShot(100, self, [self, call]() {
            if (call != self->m_scheduled)
                return;
            self->run();
            self->m_pending = false;
            emit self->pendingChanged();
        });
    };
    if (m_window && m_window->isVisible()) {
        connect(m_window, &QQuickWindow::frameSwapped, this, afterFrame, Qt::SingleShotConnection);
        m_window->update();
    } else {
        afterFrame();
    }
}

int ScheduleScroller::run()
{
    qDebug().noquote() << "尝试滚动到第一个未完成项";
    if (!m_model)
        return -1;
    try {
        const auto place = ScheduleRules::firstOpenClass(m_model->days(), Scheduler::instance()->now());
        if (!place) {
            qDebug().noquote() << "未找到需要滚动的未完成项";
            return -1;
        }
        emit scrollTo(place->offset, place->row, place->headingRow);
        return place->offset;
    } catch (const std::exception &e) {
        qDebug().noquote() << "滚动过程中出现错误: " + QString::fromUtf8(e.what());
        return -1;
    }
}

#pragma once

#include "utils/scheduler.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>

#include <QQuickWindow>

// The rules of the schedule panel, on the maps the service sent (read leniently: a missing
// or wrongly typed value reads as empty).
namespace ScheduleRules {
using Json = nlohmann::ordered_json;

// Heights on the design surface of one day heading and of one class with its gap.
constexpr int kDayHeadingHeight = 54;
constexpr int kClassRowHeight = 96;

// A map's value as shown: texts as they are, numbers in their JSON form, anything else empty.
QString text(const Json &map, const char *key);
// The moment of a class's date and time texts ("2024-03-14", "09:00" or "09:00:00");
// invalid when they do not parse.
QDateTime moment(const QString &scheduleDate, const QString &time);
// The class is running: begin <= now <= end. False when a text does not parse.
bool isInTime(const QString &scheduleDate, const QString &beginTime, const QString &endTime, const QDateTime &now);
// The class is over: now >= end. False when a text does not parse.
bool isAfterTime(const QString &scheduleDate, const QString &endTime, const QDateTime &now);
// Where the first class that is not over lies in the list: its row (day headings count as
// rows, one per day), the design-height offset of its top, and the row of its day's heading.
struct ListPlace
{
    int row;
    int offset;
    int headingRow;
};
// The first class that is not over, or nullopt when every class is over.
std::optional<ListPlace> firstOpenClass(const Json &lessonDays, const QDateTime &now);
// An 11-digit number as 138****0001; shorter numbers keep what lies outside positions 3-6.
QString maskPhone(const QString &mobile);
// The number of difficulty marks (a count given as text or number; 0 when absent or unusable).
int difficultyOf(const Json &lesson);
} // namespace ScheduleRules

// The schedule as the list view draws it: one row per day heading and one per class, so a
// day with hundreds of classes is still created only as far as it is on screen.
class ScheduleModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "day" or "class"
        HeadingRole,
        TimeRole,
        AbRole,
        DifficultyRole,
        TitleRole,
        RunningRole,
        OverRole,
        LastInDayRole,
        RowHeightRole, // design height of the row
    };

    explicit ScheduleModel(QObject *parent = nullptr);

    void setDays(const nlohmann::ordered_json &days);
    const nlohmann::ordered_json &days() const { return m_days; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The class map of a class row (null for a heading row).
    nlohmann::ordered_json lessonAt(int row) const;
    // The clock has moved on: every class row's running and over states are read again.
    void refreshTimes();

private:
    struct Row
    {
        int day;
        int lesson; // -1 for the day heading
        bool lastInDay;
    };
    const nlohmann::ordered_json *lessonJson(const Row &row) const;

    nlohmann::ordered_json m_days = nlohmann::ordered_json::array();
    std::vector<Row> m_rows;
};

// Brings the first class that is not over into view after the list changed: once the next
// frame has been drawn and 100 ms have passed, it works out the offset and asks the view to
// jump there.
class ScheduleScroller : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ScheduleModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)
public:
    using QObject::QObject;

    ScheduleModel *model() const { return m_model; }
    void setModel(ScheduleModel *model);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Schedules one scroll attempt (after the next frame, then 100 ms). Another call before the attempt starts the
    // wait again: one attempt follows the last of several changes in a row (a reload clears the days, then fills
    // them), with the list laid out for the newest.
    Q_INVOKABLE void schedule();
    // Whether an attempt is still to come; it turns false once the attempt has run.
    bool isPending() const { return m_pending; }
    // The attempt itself; returns the design offset asked for, or -1.
    int run();

signals:
    void modelChanged();
    void windowChanged();
    void pendingChanged();
    // The view jumps, without animation, so that the heading of the class's day lies at its top with the class
    // (`row`, at this design-height offset) in view; when both do not fit, the class is shown.
    void scrollTo(qreal designOffset, int row, int headingRow);

private:
    QPointer<ScheduleModel> m_model;
    QPointer<QQuickWindow> m_window;
    bool m_pending = false;
    // Counts the calls of schedule(); an attempt runs only if no later call came.
    quint64 m_scheduled = 0;
};

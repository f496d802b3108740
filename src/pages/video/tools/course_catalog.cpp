#include "pages/video/tools/course_catalog.h"

#include "components/toast.h"
#include "pages/video/tools/lesson_tool_target.h"

#include <QVariantMap>

#include <cmath>

namespace {
QString text(const nlohmann::ordered_json &map, const char *key)
{
    if (!map.is_object() || !map.contains(key) || !map[key].is_string())
        return {};
    return QString::fromStdString(map[key].get<std::string>());
}

nlohmann::ordered_json idOf(const nlohmann::ordered_json &segment)
{
    return segment.is_object() && segment.contains("id") ? segment["id"] : nlohmann::ordered_json();
}

const nlohmann::ordered_json &knowledgesOf(const nlohmann::ordered_json &section)
{
    static const nlohmann::ordered_json none = nlohmann::ordered_json::array();
    if (!section.is_object() || !section.contains("knowledges") || !section["knowledges"].is_array())
        return none;
    return section["knowledges"];
}
} // namespace

CourseCatalog::CourseCatalog(QObject *parent)
    : QObject(parent)
{}

QObject *CourseCatalog::controller() const
{
    return m_controller.data();
}

void CourseCatalog::setController(QObject *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller && lessonToolTarget(controller)) {
        connect(controller, SIGNAL(catalogListChanged()), this, SLOT(refresh()));
        connect(controller, SIGNAL(seekIndexChanged()), this, SLOT(refresh()));
        connect(controller, SIGNAL(isPPTChanged()), this, SLOT(refresh()));
    }
    refresh();
    emit controllerChanged();
}

LessonToolTarget *CourseCatalog::lesson() const
{
    return lessonToolTarget(m_controller.data());
}

void CourseCatalog::refresh()
{
    LessonToolTarget *l = lesson();
    const Json catalog = l ? l->toolCatalog() : Json::array();
    m_rows = rowsFor(catalog, l ? l->toolCurrentSegment() : Json(), l && l->toolIsPPT());
    m_segments.clear();
    if (catalog.is_array()) {
        for (const Json &section : catalog) {
            m_segments.push_back(Json());
            for (const Json &segment : knowledgesOf(section))
                m_segments.push_back(segment);
        }
    }
    m_scrollOffset = scrollOffsetFor(m_rows);
    emit rowsChanged();
}

QString CourseCatalog::durationText(const Json &segment)
{
    double seconds = 0;
    if (segment.is_object() && segment.contains("duration")) {
        const Json &d = segment["duration"];
        if (d.is_number())
            seconds = d.get<double>();
        else if (d.is_string())
            seconds = QString::fromStdString(d.get<std::string>()).trimmed().toDouble();
    }
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const qint64 whole = qint64(std::floor(std::min(seconds, 1e12)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QVariantList CourseCatalog::rowsFor(const Json &catalog, const Json &current, bool isPPT)
{
    QVariantList rows;
    if (!catalog.is_array())
        return rows;
    const Json currentId = idOf(current);
    for (const Json &section : catalog) {
        rows.append(QVariantMap{{"header", true}, {"name", text(section, "name")}});
        const Json &segments = knowledgesOf(section);
        const int count = int(segments.size());
        for (int i = 0; i < count; ++i) {
            const Json &segment = segments[size_t(i)];
            const QString name = text(segment, "name");
            const bool lecture = name.contains(kLecture);
            const bool selected = segment.is_object() && segment.contains("selected")
                                  && segment["selected"].is_boolean() && segment["selected"].get<bool>();
            const Json id = idOf(segment);
            rows.append(QVariantMap{
                {"header", false},
                {"name", name},
                {"duration", durationText(segment)},
                {"above", i > 0},
                {"below", i < count - 1},
                {"selected", selected},
                {"current", !id.is_null() && id == currentId},
                {"lecture", lecture},
                {"grey", isPPT && lecture},
            });
        }
    }
    return rows;
}

qreal CourseCatalog::scrollOffsetFor(const QVariantList &rows)
{
    qreal offset = 0;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        const bool header = map.value("header").toBool();
        if (!header && map.value("selected").toBool())
            return offset;
        offset += header ? kHeaderHeight : kRowHeight;
    }
    return -1;
}

void CourseCatalog::tapRow(int row)
{
    LessonToolTarget *l = lesson();
    if (!l || row < 0 || row >= int(m_rows.size()) || size_t(row) >= m_segments.size())
        return;
    l->toolKeepShown();
    const QVariantMap map = m_rows.at(row).toMap();
    if (map.value("header").toBool())
        return;
    const Json segment = m_segments[size_t(row)];
    if (!map.value("current").toBool()) {
        if (map.value("lecture").toBool() && l->toolIsPPT())
            Toast::show(QStringLiteral("当前环节不支持PPT模式"));
        else
            l->toolChooseSegment(segment);
    }
    l->toolCloseAnswerResult();
}

void CourseCatalog::afterStep()
{
    if (LessonToolTarget *l = lesson(); l && l->toolDrawMode() == 1)
        l->toolSetDrawMode(2);
}

void CourseCatalog::previous()
{
    inUse();
    if (LessonToolTarget *l = lesson(); l && l->toolStep(-1, QString(), true))
        afterStep();
}

void CourseCatalog::next()
{
    inUse();
    if (LessonToolTarget *l = lesson(); l && l->toolStep(1, QStringLiteral("当前课程已是最后一节"), true))
        afterStep();
}

void CourseCatalog::inUse()
{
    if (LessonToolTarget *l = lesson())
        l->toolKeepShown();
}

void CourseCatalog::close()
{
    if (LessonToolTarget *l = lesson())
        l->toolShowCatalog(false);
}

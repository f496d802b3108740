#include "pages/video/lesson_content.h"

#include "entity/json_convert_content.h"
#include "entity/lesson_route.h"
#include "utils/agent.h"
#include "utils/scheduler.h"

#include <QDebug>

#include <stdexcept>

namespace {
const QString kLecture = QStringLiteral("知识精讲");

// A record that does not have the shape the lesson needs; the message names the part.
[[noreturn]] void malformed(const std::string &what)
{
    throw std::runtime_error(what);
}

// Sets a student's "answerStaus" to 0. A map parsed without the key is full: one more member would double its
// storage, and a class list of many students is mostly such maps. It is made anew with room for exactly one more.
void resetAnswerStatus(LessonContent::Json &student)
{
    using Json = LessonContent::Json;
    auto &members = student.get_ref<Json::object_t &>();
    if (members.find("answerStaus") == members.end() && members.size() == members.capacity()) {
        Json::object_t roomier;
        roomier.reserve(members.size() + 1);
        for (auto &member : members)
            roomier.emplace(member.first, std::move(member.second));
        student = Json(std::move(roomier));
    }
    student["answerStaus"] = 0;
}

void reportParseFailure(const std::exception &e)
{
    qDebug().noquote() << "数据解析异常: " + QString::fromUtf8(e.what());
}
} // namespace

LessonContent::LessonContent(QObject *parent)
    : QObject(parent)
{}

void LessonContent::setRouteArguments(const Json &arguments)
{
    m_arguments = arguments.is_object() ? arguments : Json::object();
}

void LessonContent::setLoadState(LoadState state)
{
    if (m_loadState == state)
        return;
    m_loadState = state;
    emit loadStateChanged();
}

void LessonContent::load(Completion done)
{
    Scheduler::instance()->singleShot(kLoadDelayMs, this, [this, done = std::move(done)] {
        try {
            agent().asyncCall(QStringLiteral("lesson"), LessonRoute::argumentsFrom(m_arguments), this,
                              [this, done](Json &result) {
                                  // The screen was left while the answer was on its way.
                                  if (m_closed)
                                      return;
                                  if (!applyRecord(std::move(result), done))
                                      setLoadState(LoadFailed);
                              });
        } catch (const std::exception &e) {
            reportParseFailure(e);
            m_failureMessage = kLoadFailure;
            setLoadState(LoadFailed);
        }
    });
}

QString LessonContent::failureMessageFor(const Json &result)
{
    if (!result.is_object() || !result.contains("errno"))
        return kLoadFailure;
    const Json &code = result.at("errno");
    if (code.is_number() && code.get<double>() < 0)
        return kNetworkFailure; // the call never got an answer
    const auto message = result.find("errmsg");
    if (message != result.end() && message->is_string()) {
        const QString text = QString::fromStdString(message->get<std::string>()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return kLoadFailure;
}

bool LessonContent::applyRecord(const Json &result, const Completion &done)
{
    return applyRecord(Json(result), done);
}

bool LessonContent::applyRecord(Json &&result, const Completion &done)
{
    m_failureMessage = failureMessageFor(result);
    if (result.is_object() && result.contains("errno"))
        return false;
    try {
        if (!result.is_object())
            malformed("lesson record is not a map");
        if (result.contains("members") && !result["members"].is_null()) {
            Json &members = result["members"];
            if (!members.is_array())
                malformed("\"members\" is not a list");
            for (const Json &member : members) {
                if (!member.is_object())
                    malformed("a student is not a map");
            }
            for (Json &student : members)
                resetAnswerStatus(student);
            setMembers(std::move(members));
        }
        m_catalog = Json::array();
        m_segments = Json::array();
        markCatalogChanged();
        markSegmentsChanged();
        if (!result.contains("list") || !result["list"].is_array())
            malformed("\"list\" is missing or not a list");
        const Json &sections = result["list"];
        for (size_t i = 0; i < sections.size(); ++i) {
            const Json &section = sections[i];
            if (!section.is_object())
                malformed("a section is not a map");
            Json sectionCopy = section;
            if (!section.contains("knowledges") || !section["knowledges"].is_array())
                malformed("\"knowledges\" is missing or not a list");
            Json knowledges = section["knowledges"];
            for (size_t j = 0; j < knowledges.size(); ++j) {
                if (!knowledges[j].is_object())
                    malformed("a segment is not a map");
                Json segment = knowledges[j];
                segment["selected"] = i == 0 && j == 0;
                knowledges[j] = segment;
                m_segments.push_back(segment);
                markSegmentsChanged();
            }
            sectionCopy["knowledges"] = std::move(knowledges);
            m_catalog.push_back(std::move(sectionCopy));
        }
        markCatalogChanged();
        if (done)
            done(m_segments);
        return true;
    } catch (const std::exception &e) {
        reportParseFailure(e);
        return false;
    }
}

void LessonContent::setMembers(Json members)
{
    m_members = members.is_array() ? std::move(members) : Json::array();
    m_membersVariant.invalidate();
    emit membersChanged();
}

const LessonContent::Json &LessonContent::segmentAt(int index) const
{
    static const Json none = Json::object();
    if (index < 0 || size_t(index) >= m_segments.size())
        return none;
    return m_segments[size_t(index)];
}

int LessonContent::indexOfId(const Json &id) const
{
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const Json &segment = m_segments[i];
        if (segment.is_object() && segment.contains("id") && segment["id"] == id)
            return int(i);
    }
    return -1;
}

bool LessonContent::isLectureSegment(int index) const
{
    if (index < 0 || size_t(index) >= m_segments.size())
        return false;
    return segmentName(m_segments[size_t(index)]).contains(kLecture);
}

void LessonContent::selectInCatalog(const Json &segment)
{
    const Json id = segmentId(segment);
    bool changed = false;
    for (Json &section : m_catalog) {
        if (!section.contains("knowledges"))
            continue;
        for (Json &entry : section["knowledges"]) {
            const bool selected = entry.contains("id") && entry["id"] == id;
            if (!entry.contains("selected") || entry["selected"] != selected) {
                entry["selected"] = selected;
                changed = true;
            }
        }
    }
    if (changed)
        markCatalogChanged();
}

QString LessonContent::segmentType(const Json &segment)
{
    if (!segment.is_object() || !segment.contains("type") || !segment["type"].is_string())
        return {};
    return QString::fromStdString(segment["type"].get<std::string>());
}

QString LessonContent::segmentName(const Json &segment)
{
    if (!segment.is_object() || !segment.contains("name") || !segment["name"].is_string())
        return {};
    return QString::fromStdString(segment["name"].get<std::string>());
}

QString LessonContent::dataString(const Json &segment, const char *key)
{
    if (!segment.is_object() || !segment.contains("data") || !segment["data"].is_object())
        return {};
    const Json &data = segment["data"];
    if (!data.contains(key) || !data[key].is_string())
        return {};
    return QString::fromStdString(data[key].get<std::string>());
}

LessonContent::Json LessonContent::segmentId(const Json &segment)
{
    return segment.is_object() && segment.contains("id") ? segment["id"] : Json();
}

void LessonContent::markCatalogChanged()
{
    m_catalogVariant.invalidate();
    emit catalogListChanged();
}

void LessonContent::markSegmentsChanged()
{
    m_segmentsVariant.invalidate();
    emit segmentsChanged();
}

std::optional<int> LessonContent::countdownSecondsOf(const Json &record, const char *key)
{
    const auto seconds = jsonConvert.convertField<Json>(record, key);
    if (!seconds)
        return std::nullopt;
    std::string why;
    const auto whole = JsonConvert::wholeNumber(*seconds, 1, kMaxCountdownSeconds, JsonConvert::Fraction::Refuse, &why);
    if (!whole) {
        if (!why.empty())
            qDebug().noquote() << QStringLiteral("\"%1\" ignored: ").arg(QLatin1String(key)) + QString::fromStdString(why);
        return std::nullopt;
    }
    return int(*whole);
}

#pragma once

#include "pages/video/json_list_cache.h"

#include <QObject>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// The lesson record: the route arguments the lesson is asked for with, the "lesson" call, and what its answer
// becomes — the students, the catalog (sections with their segments, exactly the current one marked "selected")
// and the flat segment list whose index is the segment index everywhere else. Lookups into the segments live here.
class LessonContent : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;
    using Completion = std::function<void(const Json &segments)>;

    // NoContent: the lesson came, but without a single segment; asking again will not help.
    enum LoadState { Loading = 0, Loaded = 1, LoadFailed = 2, NoContent = 3 };
    Q_ENUM(LoadState)

    // What the teacher is told when the lesson did not load: a transport failure, and a record the program cannot
    // read or a refusal that gives no reason. A refusal with a reason shows the service's own words.
    static inline const QString kNetworkFailure = QStringLiteral("课程加载失败，请检查网络后重试");
    static inline const QString kLoadFailure = QStringLiteral("课程加载失败，请稍后重试");

    // The lesson is asked for this long after the screen opened, so that the page's own opening is under way
    // before the answer (and the player it sets off) competes for the UI thread.
    static constexpr qint64 kLoadDelayMs = 500;

    explicit LessonContent(QObject *parent = nullptr);

    // What the screen read from its route; read when the delayed call is made.
    void setRouteArguments(const Json &arguments);
    const Json &routeArguments() const { return m_arguments; }

    // Asks the service for the lesson after kLoadDelayMs. `done` runs with the segments when, and only when, the
    // answer was processed completely; any other end is LoadFailed (reported by the caller of applyRecord for a
    // record handed in directly).
    void load(Completion done);
    // The "lesson" answer: true when it was processed completely (then `done` has run). A refusal changes nothing;
    // a malformed record keeps what was filled before the fault.
    bool applyRecord(const Json &result, const Completion &done);
    // The same, taking the students out of `result` instead of copying them (a class list can be long).
    bool applyRecord(Json &&result, const Completion &done);
    LoadState loadState() const { return m_loadState; }
    void setLoadState(LoadState state);
    // Why the last load failed (for LoadFailed; set before the state changes, so it is current when that is told).
    QString failureMessage() const { return m_failureMessage; }
    static QString failureMessageFor(const Json &result);
    // The screen has closed: an answer still on its way is dropped.
    void close() { m_closed = true; }

    const Json &catalogJson() const { return m_catalog; }
    const Json &segmentsJson() const { return m_segments; }
    const Json &membersJson() const { return m_members; }
    const QVariantList &catalogList() const { return m_catalogVariant.get(m_catalog); }
    const QVariantList &segments() const { return m_segmentsVariant.get(m_segments); }
    const QVariantList &members() const { return m_membersVariant.get(m_members); }
    void setMembers(Json members);

    int segmentCount() const { return int(m_segments.size()); }
    // The segment at `index`, or an empty map outside the list.
    const Json &segmentAt(int index) const;
    // Index of the first segment with that "id", or -1.
    int indexOfId(const Json &id) const;
    // A lecture segment ("知识精讲" in its name) has no slide form.
    bool isLectureSegment(int index) const;
    // Marks "selected" exactly the catalog entries with `segment`'s "id".
    void selectInCatalog(const Json &segment);

    static QString segmentType(const Json &segment);
    static QString segmentName(const Json &segment);
    // A text of the segment's "data" map, empty when it is missing or not a text.
    static QString dataString(const Json &segment, const char *key);
    // A countdown start from the record (an exercise's "duration", a question's "timi_limit"): a positive whole
    // number of seconds the counter can show (999:59 at most); anything else counts as absent.
    static constexpr int kMaxCountdownSeconds = 999 * 60 + 59;
    static std::optional<int> countdownSecondsOf(const Json &record, const char *key);
    static Json segmentId(const Json &segment);

signals:
    void catalogListChanged();
    void segmentsChanged();
    void membersChanged();
    void loadStateChanged();

private:
    void markCatalogChanged();
    void markSegmentsChanged();

    Json m_arguments = Json::object();
    Json m_catalog = Json::array();
    Json m_segments = Json::array();
    Json m_members = Json::array();
    JsonListCache m_catalogVariant;
    JsonListCache m_segmentsVariant;
    JsonListCache m_membersVariant;
    LoadState m_loadState = Loading;
    QString m_failureMessage = kLoadFailure;
    bool m_closed = false;
};

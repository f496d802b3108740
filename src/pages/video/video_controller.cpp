#include "pages/video/video_controller.h"

#include "app/loading_overlay.h"
#include "app/navigator.h"
#include "entity/json_convert_content.h"
#include "platform/mpv_player.h"
#include "platform/player.h"
#include "utils/agent.h"
#include "utils/config.h"

#include <QDebug>
#include <QQmlEngine>

#include <algorithm>
#include <stdexcept>

namespace {
// A record that does not have the shape the lesson needs; the message names the part.
[[noreturn]] void malformed(const std::string &what)
{
    throw std::runtime_error(what);
}
} // namespace

VideoPageController::VideoPageController(PlayerFactory playerFactory, QObject *parent)
    : Controller(parent), m_playerFactory(std::move(playerFactory))
{
    if (!m_playerFactory)
        m_playerFactory = [](QObject *owner) -> Player * { return new MpvPlayer(owner); };
    connect(this, &VideoPageController::seekIndexChanged, this, &VideoPageController::currentSegmentChanged);
    connect(this, &VideoPageController::segmentsChanged, this, &VideoPageController::currentSegmentChanged);
    connect(this, &VideoPageController::positionChanged, this, &VideoPageController::playbackProgressChanged);
    connect(this, &VideoPageController::durationChanged, this, &VideoPageController::playbackProgressChanged);

    m_videoRecovery = new VideoEntryRecovery(
        {[this] { return m_seekIndex; },
         [this] {
             const int index = m_seekIndex;
             withPlayer([index](Player *p) { p->jump(index); });
         },
         [this] {
             const QStringList &inUse = m_isHD ? m_videoUrls : m_sdVideoUrls;
             const QStringList &other = m_isHD ? m_sdVideoUrls : m_videoUrls;
             return m_seekIndex >= 0 && m_seekIndex < inUse.size() && m_seekIndex < other.size()
                    && other.at(m_seekIndex) != inUse.at(m_seekIndex);
         },
         [this] { changeQuality(); }},
        this);
    connect(this, &VideoPageController::seekIndexChanged, m_videoRecovery, &VideoEntryRecovery::entryChanged);
    // A failed entry will not buffer: the indicator goes with the failure, which the screen now tells.
    connect(m_videoRecovery, &VideoEntryRecovery::failedChanged, this, [this] {
        if (m_videoRecovery->failed())
            LoadingOverlay::instance()->dismiss();
    });
}

double VideoPageController::playbackProgress() const
{
    const qint64 total = m_duration / 1000;
    return total > 0 ? std::min(1.0, double(m_position / 1000) / double(total)) : 0.0;
}

VideoPageController::~VideoPageController()
{
    if (!m_closed)
        onClose();
}

void VideoPageController::onStart()
{
    const Route *top = Navigator::instance()->top();
    if (top && top->nameOrEmpty() == QLatin1String("video") && top->arguments.is_object())
        arguments = top->arguments;
    initData();
}

void VideoPageController::onClose()
{
    if (m_closed)
        return;
    qDebug().noquote() << "VideoPageController onclose 被调用";
    if (m_player) {
        m_player->pause();
        m_player->dispose();
    }
    m_closed = true;
    cancelQuestionTimer();
    if (toolHideTimer)
        Scheduler::instance()->cancel(toolHideTimer);
    toolHideTimer = 0;
}

// ---- loading ----

void VideoPageController::initData()
{
    getLessonList([this](const Json &) { onLessonLoaded(); });
    addVideolistener();
}

void VideoPageController::onLessonLoaded()
{
    // A lesson without a single segment has nothing to show; the teacher is better served by the way out than by
    // a black screen under the loading indicator.
    if (m_segments.empty()) {
        setLoadState(LoadFailed);
        return;
    }
    addVideoUrls();
    addSDVideoUrls();
    setLoadState(Loaded);
    // A lesson that starts with an exercise or an activity is entered by that type; the player stays paused on
    // entry 0 and no buffering will dismiss the indicator.
    if (segmentType(m_segments[0]) != QLatin1String("video")) {
        enterSegment(false);
        LoadingOverlay::instance()->dismiss();
    }
}

void VideoPageController::setLoadState(int state)
{
    if (!assign(m_loadState, state))
        return;
    if (state == LoadFailed)
        LoadingOverlay::instance()->dismiss();
    emit loadStateChanged();
}

void VideoPageController::reload()
{
    if (m_closed || m_loadState != LoadFailed)
        return;
    setLoadState(Loading);
    LoadingOverlay::instance()->show();
    getLessonList([this](const Json &) { onLessonLoaded(); });
}

bool VideoPageController::applyLessonReply(const Json &result)
{
    const bool applied = applyLessonRecord(result, [this](const Json &) { onLessonLoaded(); });
    if (!applied)
        setLoadState(LoadFailed);
    return applied;
}

void VideoPageController::getLessonList(Completion done)
{
    Scheduler::instance()->singleShot(500, this, [this, done = std::move(done)] {
        try {
            auto argument = [this](const char *key) { return arguments.contains(key) ? arguments[key] : Json(); };
            const Json params{{"class_id", argument("class_id")}, {"no", argument("no")},
                              {"lesson_id", argument("lesson_id")}};
            agent().asyncCall(QStringLiteral("lesson"), params, this, [this, done](const Json &result) {
                // The screen was left while the answer was on its way.
                if (m_closed)
                    return;
                if (!applyLessonRecord(result, done))
                    setLoadState(LoadFailed);
            });
        } catch (const std::exception &e) {
            qDebug().noquote() << "数据解析异常: " + QString::fromUtf8(e.what());
            setLoadState(LoadFailed);
        }
    });
}

bool VideoPageController::applyLessonRecord(const Json &result, const Completion &done)
{
    if (result.is_object() && result.contains("errno"))
        return false;
    try {
        if (!result.is_object())
            malformed("lesson record is not a map");
        if (result.contains("members") && !result["members"].is_null()) {
            const Json &members = result["members"];
            if (!members.is_array())
                malformed("\"members\" is not a list");
            Json filled = Json::array();
            for (const Json &member : members) {
                if (!member.is_object())
                    malformed("a student is not a map");
                Json student = member;
                student["answerStaus"] = 0;
                filled.push_back(std::move(student));
            }
            setMembers(filled);
        }
        m_catalogList = Json::array();
        m_segments = Json::array();
        emit catalogListChanged();
        emit segmentsChanged();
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
                emit segmentsChanged();
            }
            sectionCopy["knowledges"] = std::move(knowledges);
            m_catalogList.push_back(std::move(sectionCopy));
        }
        emit catalogListChanged();
        if (done)
            done(m_segments);
        return true;
    } catch (const std::exception &e) {
        qDebug().noquote() << "数据解析异常: " + QString::fromUtf8(e.what());
        return false;
    }
}

// ---- playlists and player ----

Player *VideoPageController::player()
{
    if (m_closed)
        return nullptr;
    if (!m_player)
        m_player = m_playerFactory(this);
    return m_player;
}

void VideoPageController::withPlayer(const std::function<void(Player *)> &command)
{
    if (Player *p = player())
        command(p);
}

void VideoPageController::playlistEntries(const QString &host, QStringList *into)
{
    into->clear();
    const QString site = AppConfig::current().siteUrl;
    for (const Json &segment : m_segments)
        into->append(segmentType(segment) == QLatin1String("video") ? host + dataString(segment, "src") : site);
}

void VideoPageController::addVideoUrls()
{
    playlistEntries(AppConfig::current().hdVideoHost, &m_videoUrls);
    emit videoUrlsChanged();
    if (m_seekIndex >= 0 && size_t(m_seekIndex) < m_segments.size())
        applyDecorations(m_segments[size_t(m_seekIndex)]);
    initVideo();
}

void VideoPageController::addSDVideoUrls()
{
    playlistEntries(AppConfig::current().sdVideoHost, &m_sdVideoUrls);
    emit sdVideoUrlsChanged();
}

void VideoPageController::initVideo()
{
    // A lesson without segments has nothing to open.
    if (m_videoUrls.isEmpty())
        return;
    withPlayer([this](Player *p) { p->open(m_videoUrls, false); });
    initVideoListener();
    // The player reports changes only; a lesson opened paused has to show its play button from the start.
    if (Player *p = player()) {
        if (assign(m_isPlaying, p->isPlaying()))
            emit isPlayingChanged();
        setShowPlayButton(!m_isPlaying);
    }
}

void VideoPageController::initVideoListener()
{
    Player *p = player();
    if (!p || m_listening)
        return;
    m_listening = true;
    m_videoRecovery->watch(p);
    connect(p, &Player::playing, this, [this](bool playing) {
        if (assign(m_isPlaying, playing))
            emit isPlayingChanged();
        setShowPlayButton(!playing);
    });
    connect(p, &Player::position, this, [this](qint64 ms) {
        if (assign(m_position, ms))
            emit positionChanged();
    });
    connect(p, &Player::completed, this, &VideoPageController::onCompleted);
    connect(p, &Player::duration, this, [this](qint64 ms) {
        if (ms != 0 && assign(m_duration, ms))
            emit durationChanged();
    });
}

void VideoPageController::onCompleted(bool completed)
{
    if (!completed || m_closed)
        return;
    if (m_seekIndex < m_videoUrls.size() - 1) {
        Scheduler::instance()->singleShot(100, this, [this] {
            if (!m_closed)
                nextVideo();
        });
    } else {
        setShowFinish(true);
        withPlayer([](Player *p) { p->pause(); });
    }
}

void VideoPageController::addVideolistener()
{
    Player *p = player();
    if (!p)
        return;
    connect(p, &Player::buffering, this, [this](bool buffering) {
        if (buffering) {
            bufferingSeen = true;
        } else if (bufferingSeen) {
            Scheduler::instance()->singleShot(500, this, [] { LoadingOverlay::instance()->dismiss(); });
        }
    });
}

void VideoPageController::changeQuality()
{
    const qint64 remembered = m_position;
    const QStringList entries = m_isHD ? m_sdVideoUrls : m_videoUrls;
    m_isHD = !m_isHD;
    emit isHDChanged();
    const int index = m_seekIndex;
    withPlayer([&](Player *p) {
        p->open(entries, true);
        p->jump(index);
    });
    Scheduler::instance()->singleShot(1200, this, [this, remembered] {
        withPlayer([remembered](Player *p) { p->seek(remembered); });
    });
}

void VideoPageController::changeVideoSpeed()
{
    double next = 1.0;
    if (qFuzzyCompare(m_speed, 1.0))
        next = 1.25;
    else if (qFuzzyCompare(m_speed, 1.25))
        next = 1.5;
    else if (qFuzzyCompare(m_speed, 1.5))
        next = 0.75;
    if (assign(m_speed, next))
        emit speedChanged();
    withPlayer([next](Player *p) { p->setRate(next); });
}

void VideoPageController::playOrPause()
{
    withPlayer([](Player *p) { p->playOrPause(); });
}

// ---- question activity ----

void VideoPageController::prepareQuestionActivity(const Json &data)
{
    Json list = Json::array();
    if (data.is_null()) {
        setQuestionList(list);
        return;
    }
    if (data.is_array())
        list = data;
    const size_t q = list.size();
    const size_t m = m_members.size();
    if (q > 0 && q < m) {
        Json fitted = Json::array();
        while (fitted.size() < m)
            for (size_t i = 0; i < q && fitted.size() < m; ++i)
                fitted.push_back(list[i]);
        list = std::move(fitted);
    } else if (q > m) {
        list.erase(list.begin() + std::ptrdiff_t(m), list.end());
    }
    setQuestionList(list);
    setQuestionIndex(0);
    setQuestionCount(int(list.size()));
    int limit = m_timeLimit;
    if (data.is_array() && !data.empty())
        limit = countdownSecondsOf(data[0], "timi_limit").value_or(limit);
    setTimeLimit(limit);
    setCountdown(limit);
}

std::optional<int> VideoPageController::countdownSecondsOf(const Json &record, const char *key)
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

// ---- lists ----

QVariantList VideoPageController::catalogList() const
{
    return jsonToVariant(m_catalogList).toList();
}

QVariantList VideoPageController::segments() const
{
    return jsonToVariant(m_segments).toList();
}

QVariantList VideoPageController::members() const
{
    return jsonToVariant(m_members).toList();
}

QVariantList VideoPageController::questionList() const
{
    return jsonToVariant(m_questionList).toList();
}

QVariantList VideoPageController::awswerList() const
{
    return jsonToVariant(m_awswerList).toList();
}

void VideoPageController::setMembers(const Json &members)
{
    m_members = members.is_array() ? members : Json::array();
    emit membersChanged();
}

void VideoPageController::setQuestionList(const Json &list)
{
    m_questionList = list.is_array() ? list : Json::array();
    emit questionListChanged();
}

void VideoPageController::setAwswerList(const Json &list)
{
    m_awswerList = list.is_array() ? list : Json::array();
    emit awswerListChanged();
}

VideoPageController::Json VideoPageController::variantJson(const QVariantMap &map)
{
    return variantToJson(QVariant(map));
}

QString VideoPageController::dataString(const Json &segment, const char *key)
{
    if (!segment.is_object() || !segment.contains("data") || !segment["data"].is_object())
        return {};
    const Json &data = segment["data"];
    if (!data.contains(key) || !data[key].is_string())
        return {};
    return QString::fromStdString(data[key].get<std::string>());
}

QString VideoPageController::segmentType(const Json &segment)
{
    if (!segment.is_object() || !segment.contains("type") || !segment["type"].is_string())
        return {};
    return QString::fromStdString(segment["type"].get<std::string>());
}

void registerVideoTypes()
{
    InstanceRegistry::registerFactory(QStringLiteral("VideoPageController"), [] { return new VideoPageController; });
    qmlRegisterUncreatableType<VideoPageController>("Quorin", 1, 0, "VideoPageController",
                                                    QStringLiteral("from Registry"));
    qmlRegisterUncreatableType<VideoEntryRecovery>("Quorin", 1, 0, "VideoEntryRecovery",
                                                   QStringLiteral("from VideoPageController"));
}

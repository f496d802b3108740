// The lesson controller without a window or network, with its members working together: lesson records of every
// shape turned into the catalog, the flat segment list and the playlists, the steps between segments (with slide
// mode), the end of a video, the definition switch at the current segment, and the close step. The members' own
// rules are tested on their own (tst_lesson_content, tst_lesson_playback, tst_lesson_navigation).
#include "components/toast.h"
#include "entity/lesson_route.h"
#include "pages/video/video_controller.h"
#include "utils/config.h"
#include "utils/scheduler.h"
#include "fake_player.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString kHd = QStringLiteral("https://hd.example/");
const QString kSd = QStringLiteral("https://sd.example/");
const QString kSite = QStringLiteral("https://site.example");

Json video(int id, const std::string &name, const std::string &src, const std::string &icon = "")
{
    return {{"id", id},
            {"name", name},
            {"type", "video"},
            {"duration", 300},
            {"data",
             {{"src", src}, {"cover", "cover-" + src}, {"title_icon", icon}, {"title_icon_ppt", ""}, {"logo", "1"}}}};
}

Json exercise(int id, const std::string &name)
{
    return {{"id", id}, {"name", name}, {"type", "exercise"}, {"data", nullptr}};
}

Json section(const std::string &name, Json knowledges)
{
    return {{"name", name}, {"knowledges", std::move(knowledges)}};
}

// Video, exercise, video in two sections.
Json threeSegments()
{
    return {{"members", Json::array({{{"id", 1}, {"name", "甲"}, {"answerStaus", 2}}, {{"id", 2}, {"name", "乙"}}})},
            {"list", Json::array({section("导入", {video(11, "导入视频", "a.mp4", "knowledge"), exercise(12, "练习")}),
                                  section("新课", {video(13, "新课视频", "c.mp4")})})}};
}

// Video, lecture, video, video, lecture: slide mode skips the lecture segments.
Json slideLesson()
{
    return {{"list", Json::array({section("一", {video(1, "导入", "1.mp4"), video(2, "知识精讲一", "2.mp4"),
                                                 video(3, "例题", "3.mp4"), video(4, "小结", "4.mp4"),
                                                 video(5, "知识精讲二", "5.mp4")})})}};
}
} // namespace

class TstVideoController : public QObject
{
    Q_OBJECT

    ScopedManualScheduler *m_time = nullptr;
    VideoPageController *m_controller = nullptr;
    QPointer<FakePlayer> m_player;

    VideoPageController *make()
    {
        m_controller = new VideoPageController([this](QObject *parent) {
            auto *p = new FakePlayer(parent);
            m_player = p;
            return p;
        });
        return m_controller;
    }
    VideoPageController *loaded(const Json &record)
    {
        make();
        if (!m_controller->applyLessonReply(record))
            qWarning("lesson record refused");
        m_player->clearCalls();
        return m_controller;
    }
    QString lastToast() const
    {
        const auto &entries = ToastModel::instance()->entries();
        return entries.isEmpty() ? QString() : entries.last().message;
    }

private slots:
    void initTestCase()
    {
        AppConfig config;
        config.hdVideoHost = kHd;
        config.sdVideoHost = kSd;
        config.siteUrl = kSite;
        AppConfig::setCurrent(config);
    }
    void init() { m_time = new ScopedManualScheduler; }
    void cleanup()
    {
        delete m_controller;
        m_controller = nullptr;
        delete m_time;
    }

    void loadBuildsCatalogSegmentsAndPlaylists()
    {
        auto *c = make();
        QSignalSpy segmentsSpy(c, &VideoPageController::segmentsChanged);
        QVERIFY(c->applyLessonReply(threeSegments()));

        QCOMPARE(c->segmentsJson().size(), size_t(3));
        QCOMPARE(c->catalogJson().size(), size_t(2));
        QVERIFY(segmentsSpy.count() >= 3);
        QVERIFY(c->catalogJson()[0]["knowledges"][0]["selected"] == Json(true));
        QVERIFY(c->catalogJson()[0]["knowledges"][1]["selected"] == Json(false));
        QVERIFY(c->catalogJson()[1]["knowledges"][0]["selected"] == Json(false));
        for (const Json &member : c->membersJson())
            QVERIFY(member["answerStaus"] == Json(0));

        QCOMPARE(c->videoUrls(), QStringList({kHd + "a.mp4", kSite, kHd + "c.mp4"}));
        QCOMPARE(c->sdVideoUrls(), QStringList({kSd + "a.mp4", kSite, kSd + "c.mp4"}));
        QCOMPARE(m_player->calls(), QStringList({"open(3,false)"}));
        QCOMPARE(m_player->playlist(), c->videoUrls());
        QVERIFY(c->showTitleIcon());
        QCOMPARE(c->titleIcon(), QStringLiteral("knowledge"));
        QVERIFY(!c->showTitleIconPpt());
        QVERIFY(c->showLogo());

        // The flat copies are not the catalog's: selecting elsewhere leaves them as loaded.
        c->changeCatalogSubItemJson(c->catalogJson()[1]["knowledges"][0]);
        QCOMPARE(c->seekIndex(), 2);
        QVERIFY(c->segmentsJson()[0]["selected"] == Json(true));
        QVERIFY(c->catalogJson()[0]["knowledges"][0]["selected"] == Json(false));
        QVERIFY(c->catalogJson()[1]["knowledges"][0]["selected"] == Json(true));
    }

    void recordEdges()
    {
        auto *c = make();
        const Json record = {{"members", nullptr},
                             {"list", Json::array({section("空", Json::array()), section("二", {video(7, "v", "x")})})}};
        QVERIFY(c->applyLessonReply(record));
        QVERIFY(c->membersJson().empty());
        QCOMPARE(c->catalogJson().size(), size_t(2));
        QCOMPARE(c->segmentsJson().size(), size_t(1));
        // The first section has no segment, so none is selected.
        QVERIFY(c->catalogJson()[1]["knowledges"][0]["selected"] == Json(false));
    }

    void malformedRecordsFail_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("keepsMembers");
        QTest::newRow("error map") << R"({"errno": 0, "errmsg": "x", "list": []})" << false;
        QTest::newRow("empty map") << "{}" << false;
        QTest::newRow("not a map") << "[1, 2]" << false;
        QTest::newRow("list missing") << R"({"members": [{"id": 1}]})" << true;
        QTest::newRow("list is text") << R"({"members": [{"id": 1}], "list": "abc"})" << true;
        QTest::newRow("list is map") << R"({"list": {"name": "a", "knowledges": []}})" << false;
        QTest::newRow("section not map") << R"({"list": [3]})" << false;
        QTest::newRow("knowledges missing") << R"({"list": [{"name": "a"}]})" << false;
        QTest::newRow("knowledges is number") << R"({"list": [{"name": "a", "knowledges": 5}]})" << false;
        QTest::newRow("segment is text") << R"({"list": [{"name": "a", "knowledges": ["v"]}]})" << false;
        QTest::newRow("members is text") << R"({"members": "all", "list": []})" << false;
    }
    void malformedRecordsFail()
    {
        QFETCH(QString, record);
        QFETCH(bool, keepsMembers);
        auto *c = make();
        bool completed = false;
        QVERIFY(!c->applyLessonRecord(Json::parse(record.toStdString()), [&](const Json &) { completed = true; }));
        QVERIFY(!completed);
        QVERIFY(c->videoUrls().isEmpty());
        QCOMPARE(c->membersJson().size(), size_t(keepsMembers ? 1 : 0));
        QVERIFY(!m_player || m_player->openCount() == 0);
    }

    void emptyLessonCompletesWithoutOpening()
    {
        auto *c = make();
        QVERIFY(c->applyLessonReply({{"list", Json::array()}}));
        QVERIFY(c->segmentsJson().empty());
        QVERIFY(c->videoUrls().isEmpty());
        QVERIFY(!m_player || m_player->openCount() == 0);
    }

    // Where a load ends, and what the failure screen says: a refusal in the service's own words, a call that got no
    // answer as a network failure, a record that cannot be read in a message of the program's own; a lesson without
    // segments is its own state, which no reload follows.
    void loadStates_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        const int failed = int(VideoPageController::LoadFailed);
        QTest::newRow("lesson") << QString::fromStdString(threeSegments().dump()) << int(VideoPageController::Loaded)
                                << "";
        QTest::newRow("refusal") << R"({"errno": 4, "errmsg": "本课尚未开放"})" << failed << "本课尚未开放";
        QTest::newRow("refusal without a reason") << R"({"errno": 4, "errmsg": null})" << failed
                                                  << "课程加载失败，请稍后重试";
        QTest::newRow("no answer") << R"({"errno": -1, "errmsg": "Connection refused"})" << failed
                                   << "课程加载失败，请检查网络后重试";
        QTest::newRow("malformed") << R"({"list": 3})" << failed << "课程加载失败，请稍后重试";
        QTest::newRow("no segments") << R"({"list": [{"name": "a", "knowledges": []}]})"
                                     << int(VideoPageController::NoContent) << "";
    }
    void loadStates()
    {
        QFETCH(QString, record);
        QFETCH(int, state);
        QFETCH(QString, message);
        auto *c = make();
        QSignalSpy spy(c, &VideoPageController::loadStateChanged);
        QCOMPARE(c->loadState(), int(VideoPageController::Loading));
        c->applyLessonReply(Json::parse(record.toStdString()));
        QCOMPARE(c->loadState(), state);
        QCOMPARE(spy.count(), 1);
        if (state == int(VideoPageController::LoadFailed))
            QCOMPARE(c->loadFailureMessage(), message);
        // A reload is only for a failed load; a shown or empty lesson is not asked for again.
        c->reload();
        QCOMPARE(c->loadState(), state == int(VideoPageController::LoadFailed) ? int(VideoPageController::Loading)
                                                                                : state);
    }

    void lessonStartingWithAnExerciseEntersIt()
    {
        auto *c = make();
        const Json record = {{"list", Json::array({section("练", {exercise(1, "先练习"), video(2, "v", "v.mp4")})})}};
        QVERIFY(c->applyLessonReply(record));
        QCOMPARE(c->loadState(), int(VideoPageController::Loaded));
        QCOMPARE(c->seekIndex(), 0);
        QCOMPARE(c->videoStaus(), 3);
        QVERIFY(c->timerVisible());
        QVERIFY(!c->timerClosable());
        QCOMPARE(c->countdownSeconds(), 180);
        QVERIFY(!m_player->isPlaying());
    }

    // Numbers from the record: a countdown start is a positive whole number of seconds the counter can show;
    // anything else counts as absent (the exercise's 180 s, the question's previous limit of 10 s).
    void countdownStartsFromTheRecord_data()
    {
        QTest::addColumn<QByteArray>("value"); // JSON; empty: the key is left out
        QTest::addColumn<int>("exerciseSeconds");
        QTest::addColumn<int>("questionLimit");
        QTest::newRow("300") << QByteArray("300") << 300 << 300;
        QTest::newRow("as text") << QByteArray(R"("45")") << 45 << 45;
        QTest::newRow("absent") << QByteArray() << 180 << 10;
        QTest::newRow("eleven digits") << QByteArray("99999999999") << 180 << 10;
        QTest::newRow("1e20") << QByteArray("1e20") << 180 << 10;
        QTest::newRow("1e300") << QByteArray("1e300") << 180 << 10;
        QTest::newRow("negative") << QByteArray("-100") << 180 << 10;
        QTest::newRow("zero") << QByteArray("0") << 180 << 10;
        QTest::newRow("a fraction") << QByteArray("90.5") << 180 << 10;
        QTest::newRow("largest the counter shows") << QByteArray("59999") << 59999 << 59999;
        QTest::newRow("one more") << QByteArray("60000") << 180 << 10;
    }

    void countdownStartsFromTheRecord()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, exerciseSeconds);
        QFETCH(int, questionLimit);
        Json practice = exercise(1, "练习");
        Json question = {{"id", 7}, {"type", 1}};
        if (!value.isEmpty()) {
            practice["duration"] = Json::parse(value.toStdString());
            question["timi_limit"] = Json::parse(value.toStdString());
        }
        const Json activity = {{"id", 2}, {"name", "问答"}, {"type", "activity"}, {"data", Json::array({question})}};
        auto *c = loaded({{"members", Json::array({{{"id", 1}, {"name", "甲"}}})},
                          {"list", Json::array({section("练", {practice, activity})})}});
        QCOMPARE(c->countdownSeconds(), exerciseSeconds);
        c->nextVideo();
        QCOMPARE(c->videoStaus(), 1);
        QCOMPARE(c->timeLimit(), questionLimit);
        QCOMPARE(c->countdown(), questionLimit);
    }

    // A video entry that cannot be played: the controller's wiring of the recovery rule to its player, its
    // playlists and its steps.
    void aFailedEntryIsToldAndRetried()
    {
        auto *c = loaded(threeSegments());
        VideoEntryRecovery *recovery = c->videoRecovery();
        m_player->emitError(2); // not the entry shown
        QVERIFY(!recovery->failed());
        m_player->emitError(0);
        QVERIFY(recovery->failed());
        m_player->clearCalls();
        recovery->retry();
        QVERIFY(!recovery->failed());
        QCOMPARE(m_player->calls(), QStringList({"jump(0)"}));
        // The retry fails too: the entry in the other quality.
        m_player->emitError(0);
        QVERIFY(!recovery->failed());
        QVERIFY(!c->isHD());
        QCOMPARE(m_player->playlist(), c->sdVideoUrls());
        QCOMPARE(m_player->currentIndex(), 0);
        m_player->emitError(0);
        QVERIFY(recovery->failed());
        // Stepping on leaves the failure behind.
        c->nextVideo();
        QVERIFY(!recovery->failed());
    }

    // The lesson screen's view table: the question and exercise states win over slide mode; every key ends in the
    // rebuild time so that each rebuild makes a new view.
    void contentViewKeys_data()
    {
        QTest::addColumn<int>("videoStaus");
        QTest::addColumn<bool>("isPPT");
        QTest::addColumn<QString>("key");
        QTest::newRow("video") << 0 << false << "video_2_77";
        QTest::newRow("slide") << 0 << true << "ppt_77";
        QTest::newRow("question over slide") << 1 << true << "answer_77";
        QTest::newRow("exercise over slide") << 3 << true << "exercise_77";
    }
    void contentViewKeys()
    {
        QFETCH(int, videoStaus);
        QFETCH(bool, isPPT);
        QFETCH(QString, key);
        auto *c = loaded(threeSegments());
        c->setSeekIndex(2);
        c->setVideoStaus(videoStaus);
        c->setIsPPT(isPPT);
        QCOMPARE(c->contentViewKey(77), key);
    }

    void completionStepsIntoExerciseAfter100ms()
    {
        auto *c = loaded(threeSegments());
        c->showTool(true);
        m_player->emitPlaying(true);
        QVERIFY(c->isPlaying());
        QVERIFY(!c->showPlayButton());
        m_player->emitCompleted(true);
        m_time->scheduler.advance(99);
        QCOMPARE(c->seekIndex(), 0);
        m_time->scheduler.advance(1);
        QCOMPARE(c->seekIndex(), 1);
        QCOMPARE(c->dirext(), 1);
        QCOMPARE(c->videoStaus(), 3);
        QVERIFY(c->timerVisible());
        QVERIFY(!c->timerClosable());
        QCOMPARE(c->countdownSeconds(), 180);
        QVERIFY(!c->toolVisible());
        QCOMPARE(m_player->lastCall(), QStringLiteral("pause"));
        QVERIFY(c->catalogJson()[0]["knowledges"][1]["selected"] == Json(true));

        // On to the video: the timer panel goes and the player jumps to that entry.
        c->nextVideo();
        QVERIFY(!c->timerVisible());
        QCOMPARE(c->videoStaus(), 0);
        QCOMPARE(m_player->lastCall(), QStringLiteral("jump(2)"));
        QVERIFY(!c->showTitleIcon());
    }

    void lastCompletionFinishes()
    {
        auto *c = loaded(threeSegments());
        c->changeCatalogSubItemJson(video(13, "", ""));
        QCOMPARE(c->seekIndex(), 2);
        m_player->clearCalls();
        m_player->emitCompleted(false);
        QVERIFY(!c->showFinish());
        m_player->emitCompleted(true);
        QVERIFY(c->showFinish());
        QCOMPARE(m_player->calls(), QStringList({"pause"}));
        m_time->scheduler.advance(1000);
        QCOMPARE(c->seekIndex(), 2);
    }

    void changeQualityTwice()
    {
        auto *c = loaded(threeSegments());
        c->changeCatalogSubItemJson(video(13, "", ""));
        m_player->emitPosition(4200);
        m_player->clearCalls();

        c->changeQuality();
        QVERIFY(!c->isHD());
        QCOMPARE(m_player->calls(), QStringList({"open(3,true)", "jump(2)"}));
        QCOMPARE(m_player->playlist(), c->sdVideoUrls());
        m_time->scheduler.advance(1199);
        QCOMPARE(m_player->count("seek(4200)"), 0);
        m_time->scheduler.advance(1);
        QCOMPARE(m_player->count("seek(4200)"), 1);

        c->changeQuality();
        QVERIFY(c->isHD());
        QCOMPARE(m_player->playlist(), c->videoUrls());
        QCOMPARE(m_player->currentIndex(), 2);
        m_time->scheduler.advance(1200);
        QCOMPARE(m_player->count("seek(4200)"), 2);
        QCOMPARE(c->seekIndex(), 2);

        // Switched back before the seek: the reopened entry reports its start, but the position the first switch
        // remembered is the one that comes back, once.
        c->changeQuality();
        m_player->emitPosition(0);
        m_time->scheduler.advance(500);
        c->changeQuality();
        m_time->scheduler.advance(1200);
        QCOMPARE(m_player->count("seek(4200)"), 3);
        QCOMPARE(m_player->count("seek(0)"), 0);
    }

    // A step while the switch still waits to seek: the remembered position belongs to the entry that was left and
    // never reaches the new one, whichever way the segment changed.
    void segmentChangeCancelsTheQualitySeek_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("next") << "next";
        QTest::newRow("previous") << "previous";
        QTest::newRow("catalog") << "catalog";
        QTest::newRow("restart") << "restart";
    }
    void segmentChangeCancelsTheQualitySeek()
    {
        QFETCH(QString, how);
        auto *c = loaded(slideLesson());
        c->changeCatalogSubItemJson(video(3, "", ""));
        m_player->emitPosition(4200);
        c->changeQuality();
        m_time->scheduler.advance(600);
        if (how == "next")
            c->nextVideo();
        else if (how == "previous")
            c->previousVideo();
        else if (how == "catalog")
            c->changeCatalogSubItemJson(video(5, "", ""));
        else
            c->restartLesson();
        m_player->clearCalls();
        m_time->scheduler.advance(5000);
        QCOMPARE(m_player->calls(), QStringList());

        // The next switch seeks again, and only once.
        m_player->emitPosition(1500);
        c->changeQuality();
        m_time->scheduler.advance(1200);
        QCOMPARE(m_player->count("seek(1500)"), 1);
        QCOMPARE(m_player->calls().filter("seek").size(), 1);
    }

    // The switch while a video segment is shown as its slide: the new playlist is made ready paused on that
    // segment, with no sound behind the slide, and its position comes back when the video is shown again. A
    // segment that is no video keeps the player paused and its placeholder entry is never loaded.
    void qualitySwitchBehindASlideStaysPaused()
    {
        auto *c = loaded(slideLesson());
        c->changeCatalogSubItemJson(video(3, "", ""));
        m_player->emitPosition(4200);
        c->changeToImage();
        m_player->clearCalls();

        c->changeQuality();
        QVERIFY(!c->isHD());
        QCOMPARE(m_player->calls(), QStringList({"open(5,false)", "cue(2)"}));
        QVERIFY(!m_player->isPlaying());
        QCOMPARE(m_player->currentIndex(), 2);
        m_time->scheduler.advance(1200);
        QCOMPARE(m_player->lastCall(), QStringLiteral("seek(4200)"));
        QVERIFY(!m_player->isPlaying());
        c->changeToVideo();
        QCOMPARE(m_player->lastCall(), QStringLiteral("play"));

        // Slide mode entered on one segment, switched on another: the old entry's position does not travel.
        c->changeToImage();
        c->nextVideo();
        QCOMPARE(c->seekIndex(), 3);
        m_player->clearCalls();
        c->changeQuality();
        QCOMPARE(m_player->calls(), QStringList({"open(5,false)", "cue(3)"}));
        m_time->scheduler.advance(2000);
        QCOMPARE(m_player->calls().filter("seek").size(), 0);

        delete m_controller;
        auto *e = loaded(threeSegments());
        e->nextVideo();
        QCOMPARE(e->videoStaus(), 3);
        m_player->clearCalls();
        e->changeQuality();
        QCOMPARE(m_player->calls(), QStringList({"open(3,false)"}));
        m_time->scheduler.advance(2000);
        QCOMPARE(m_player->calls(), QStringList({"open(3,false)"}));
    }

    void slideModeSkipsLectures()
    {
        auto *c = loaded(slideLesson());
        c->changeToImage();
        QVERIFY(c->isPPT());
        QCOMPARE(c->imageUrl(), QStringLiteral("cover-1.mp4"));
        QCOMPARE(m_player->calls(), QStringList({"pause"}));

        QVERIFY(c->hasNextSegment());
        c->nextVideo();
        QCOMPARE(c->seekIndex(), 2);
        QCOMPARE(c->imageUrl(), QStringLiteral("cover-3.mp4"));
        QCOMPARE(m_player->count("jump(2)"), 0);

        c->nextVideo();
        QCOMPARE(c->seekIndex(), 3);
        // The only segment left is a lecture: slide mode has nowhere to go.
        QVERIFY(!c->hasNextSegment());
        QVERIFY(!c->stepNext(QStringLiteral("当前已经是最后一节")));
        QCOMPARE(lastToast(), QStringLiteral("当前已经是最后一节"));
        QCOMPARE(c->seekIndex(), 3);

        c->previousVideo();
        QCOMPARE(c->seekIndex(), 2);
        QVERIFY(c->stepPrevious());
        QCOMPARE(c->seekIndex(), 0);
        QCOMPARE(c->dirext(), -1);
        QCOMPARE(lastToast(), QStringLiteral("导入"));
        QCOMPARE(m_player->calls(), QStringList({"pause"}));

        // Back on the segment slide mode began on: the paused video resumes.
        c->changeToVideo();
        QCOMPARE(m_player->lastCall(), QStringLiteral("play"));
        // Elsewhere, the player starts that segment's entry.
        c->changeToImage();
        c->nextVideo();
        c->changeToVideo();
        QVERIFY(!c->isPPT());
        QCOMPARE(m_player->lastCall(), QStringLiteral("jump(2)"));
    }

    void backFirstLandsOnLecture()
    {
        const Json record = {{"list", Json::array({section("一", {video(1, "知识精讲", "1.mp4"), video(2, "例题", "2.mp4"),
                                                                 exercise(3, "练习")})})}};
        auto *c = loaded(record);
        c->changeCatalogSubItemJson(record["list"][0]["knowledges"][1]);
        c->changeToImage();
        c->nextVideo();
        QCOMPARE(c->videoStaus(), 3);
        QVERIFY(c->hasPreviousSegment());
        c->previousVideo(true);
        QCOMPARE(c->seekIndex(), 0);
        QCOMPARE(c->videoStaus(), 0);
        QVERIFY(!c->timerVisible());
        QCOMPARE(c->imageUrl(), QStringLiteral("cover-1.mp4"));
        QVERIFY(c->catalogJson()[0]["knowledges"][0]["selected"] == Json(true));
    }

    void catalogSelectsDuplicates()
    {
        const Json record = {{"list", Json::array({section("一", {video(5, "第一", "1.mp4"), exercise(6, "练习")}),
                                                   section("二", {video(5, "第二", "2.mp4")})})}};
        auto *c = loaded(record);
        c->changeCatalogSubItemJson(record["list"][1]["knowledges"][0]);
        // The first segment with that id in catalog order wins; both catalog copies light up.
        QCOMPARE(c->seekIndex(), 0);
        QVERIFY(c->catalogJson()[0]["knowledges"][0]["selected"] == Json(true));
        QVERIFY(c->catalogJson()[0]["knowledges"][1]["selected"] == Json(false));
        QVERIFY(c->catalogJson()[1]["knowledges"][0]["selected"] == Json(true));

        // An id that is not in the lesson keeps the index.
        c->changeCatalogSubItemJson(exercise(6, ""));
        QCOMPARE(c->seekIndex(), 1);
        c->changeCatalogSubItemJson(exercise(99, ""));
        QCOMPARE(c->seekIndex(), 1);
    }

    void toolHideTimer_data()
    {
        QTest::addColumn<bool>("closeVideoList");
        QTest::newRow("ring and catalog") << true;
        QTest::newRow("ring only") << false;
    }
    void toolHideTimer()
    {
        QFETCH(bool, closeVideoList);
        auto *c = loaded(threeSegments());
        c->showTool(true);
        c->showToolVideoList(true);
        c->closeToolCountDown(closeVideoList);
        m_time->scheduler.advance(9999);
        QVERIFY(c->toolVisible());
        m_time->scheduler.advance(1);
        QVERIFY(!c->toolVisible());
        QCOMPARE(c->catalogVisible(), !closeVideoList);
        // It keeps ticking until replaced.
        c->showTool(true);
        m_time->scheduler.advance(10000);
        QVERIFY(!c->toolVisible());
    }

    void closeStopsThePlayer()
    {
        auto *c = loaded(threeSegments());
        m_player->emitCompleted(true);
        c->closeToolCountDown();
        c->onClose();
        QCOMPARE(m_player->calls(), QStringList({"pause", "dispose"}));
        m_time->scheduler.advance(20000);
        c->nextVideo();
        c->changeQuality();
        c->changeVideoSpeed();
        c->playOrPause();
        QCOMPARE(m_player->calls(), QStringList({"pause", "dispose"}));
        QCOMPARE(c->player(), nullptr);
    }

    // The members' changes reach the controller's own signals, which the views bind to.
    void memberChangesReachTheViews()
    {
        auto *c = loaded(threeSegments());
        QSignalSpy progress(c, &VideoPageController::playbackProgressChanged);
        QSignalSpy speed(c, &VideoPageController::speedChanged);
        QSignalSpy index(c, &VideoPageController::seekIndexChanged);
        QSignalSpy segment(c, &VideoPageController::currentSegmentChanged);
        QSignalSpy view(c, &VideoPageController::contentViewChanged);
        QSignalSpy catalog(c, &VideoPageController::catalogListChanged);
        QSignalSpy status(c, &VideoPageController::videoStausChanged);
        m_player->emitDuration(300000);
        c->changeVideoSpeed();
        c->nextVideo();
        QCOMPARE(progress.count(), 1);
        QCOMPARE(speed.count(), 1);
        QCOMPARE(index.count(), 1);
        QCOMPARE(segment.count(), 1);
        QVERIFY(view.count() >= 1);
        QCOMPARE(catalog.count(), 1);
        QCOMPARE(status.count(), 1);
        QCOMPARE(c->contentView(), LessonNavigation::ExerciseView);
        QCOMPARE(c->currentSegmentName(), QStringLiteral("练习"));
    }

    // The two-finger swipe and the views' steps share their bounds: in slide mode with only a lecture segment left
    // there is no next segment for either, and the swipe says so instead of naming the segment it stayed on.
    void swipeSharesTheStepBounds()
    {
        auto *c = loaded(slideLesson());
        c->changeToImage();
        c->nextVideo();
        c->nextVideo();
        QCOMPARE(c->seekIndex(), 3);
        QVERIFY(!c->gestureStep(1));
        QCOMPARE(c->seekIndex(), 3);
        QCOMPARE(lastToast(), QStringLiteral("当前已经是最后一节"));
        QVERIFY(!c->stepNext(QStringLiteral("没有了")));
        QCOMPARE(lastToast(), QStringLiteral("没有了"));
        // Outside slide mode both agree.
        c->changeToVideo();
        QVERIFY(c->gestureStep(1));
        QCOMPARE(c->seekIndex(), 4);
        QCOMPARE(lastToast(), QStringLiteral("知识精讲二"));
        QVERIFY(!c->gestureStep(1));
        QCOMPARE(lastToast(), QStringLiteral("当前已经是最后一节"));
    }

    // The screen hands in its route's arguments; the three lesson values are what the controller keeps.
    void routeArgumentsAndRestart()
    {
        auto *c = loaded(threeSegments());
        c->setRouteArguments({{"no", 3}, {"lesson_id", 101}, {"class_id", 7}, {"title", "x"}});
        QCOMPARE(QString::fromStdString(LessonRoute::argumentsFrom(c->routeArguments()).dump()),
                 QStringLiteral(R"({"class_id":7,"no":3,"lesson_id":101})"));
        c->changeCatalogSubItemJson(video(13, "", ""));
        m_player->emitCompleted(true);
        QVERIFY(c->showFinish());
        c->restartLesson();
        QVERIFY(!c->showFinish());
        QCOMPARE(c->seekIndex(), 0);
        QCOMPARE(m_player->lastCall(), QStringLiteral("jump(0)"));
    }

    void unchangedValuesDoNotNotify()
    {
        auto *c = make();
        QSignalSpy spy(c, &VideoPageController::toolVisibleChanged);
        c->showTool(false);
        QCOMPARE(spy.count(), 0);
        c->showTool(true);
        c->showTool(true);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TstVideoController)
#include "tst_video_controller.moc"

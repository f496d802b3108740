// The lesson navigation on its own, with the record, the playlists and a fake player, and the rest of the lesson
// (panels, question activity, drawing board) recorded through SegmentEffects: the step rule and its bounds,
// what entering each kind of segment asks of the rest of the lesson, and the content view with its serial.
#include "components/toast.h"
#include "pages/video/lesson_content.h"
#include "pages/video/lesson_navigation.h"
#include "pages/video/lesson_playback.h"
#include "utils/config.h"
#include "utils/scheduler.h"
#include "fake_player.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json video(int id, const std::string &name)
{
    return {{"id", id},
            {"name", name},
            {"type", "video"},
            {"data", {{"src", name + ".mp4"}, {"cover", "cover-" + name}, {"title_icon", ""}, {"title_icon_ppt", ""},
                      {"logo", ""}}}};
}

Json segment(int id, const std::string &name, const std::string &type, Json extra = Json::object())
{
    Json s = {{"id", id}, {"name", name}, {"type", type}, {"data", {{"q", id}}}};
    s.update(extra);
    return s;
}

// Segments from names: "L..." a lecture video, "E" an exercise, "A" an activity, "X" an unknown kind, else a video.
Json lesson(const QStringList &names)
{
    Json knowledges = Json::array();
    int id = 1;
    for (const QString &name : names) {
        const std::string n = name.toStdString();
        if (name == "E")
            knowledges.push_back(segment(id, n, "exercise"));
        else if (name == "A")
            knowledges.push_back(segment(id, n, "activity"));
        else if (name == "X")
            knowledges.push_back(segment(id, n, "poll"));
        else
            knowledges.push_back(video(id, name.startsWith('L') ? "知识精讲" + n : n));
        ++id;
    }
    return {{"list", Json::array({{{"name", "一"}, {"knowledges", knowledges}}})}};
}

class RecordedEffects : public SegmentEffects
{
public:
    QStringList calls;
    void leaveSegment() override { calls << "leave"; }
    void closeAnswerResult() override { calls << "closeAnswers"; }
    void hideTimerPanel() override { calls << "hideTimer"; }
    void openExerciseTimer(int seconds) override { calls << QStringLiteral("exerciseTimer %1").arg(seconds); }
    void hideTools(bool ring, bool catalog) override { calls << QStringLiteral("hideTools %1 %2").arg(ring).arg(catalog); }
    void enterActivity(const Json &data) override
    {
        calls << QStringLiteral("activity %1").arg(QString::fromStdString(data.dump()));
    }
};

struct Toasted
{
    QString message;
    bool compact;
};

QList<Toasted> toasts()
{
    QList<Toasted> all;
    for (const ToastModel::Entry &e : ToastModel::instance()->entries())
        all << Toasted{e.message, !e.hasBgImage && e.width == 200 && e.height == 50};
    return all;
}
} // namespace

class TstLessonNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_time;
    std::unique_ptr<LessonContent> m_content;
    std::unique_ptr<LessonPlayback> m_playback;
    std::unique_ptr<LessonNavigation> m_navigation;
    RecordedEffects m_effects;
    QPointer<FakePlayer> m_player;

    LessonNavigation *open(const QStringList &names)
    {
        if (!m_content->applyRecord(lesson(names), {}))
            qWarning("lesson record refused");
        m_playback->setVideoUrls(LessonPlayback::playlistFor("https://hd/", m_content->segmentsJson()));
        m_playback->open();
        m_player->clearCalls();
        m_effects.calls.clear();
        return m_navigation.get();
    }

private slots:
    void initTestCase()
    {
        AppConfig config;
        config.siteUrl = QStringLiteral("https://site");
        AppConfig::setCurrent(config);
    }
    void init()
    {
        m_time = std::make_unique<ScopedManualScheduler>();
        m_content = std::make_unique<LessonContent>();
        m_playback = std::make_unique<LessonPlayback>([this](QObject *parent) {
            auto *p = new FakePlayer(parent);
            m_player = p;
            return p;
        });
        m_navigation = std::make_unique<LessonNavigation>(*m_content, *m_playback, m_effects);
        m_effects.calls.clear();
    }
    void cleanup()
    {
        m_time->scheduler.advance(10000); // toasts expire
        m_navigation.reset();
        m_playback.reset();
        m_content.reset();
        m_time.reset();
    }

    // One rule for every caller. In slide mode a step that the skip over a lecture segment would carry out of the
    // lesson does not exist: the caller's notice is shown and nothing is named.
    void stepRule_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<int>("landed");
        QTest::addColumn<QString>("toast");

        const QStringList plain{"a", "b", "c"};
        QTest::newRow("next") << plain << 0 << false << 1 << true << 1 << "b";
        QTest::newRow("previous") << plain << 2 << false << -1 << true << 1 << "b";
        QTest::newRow("next on the last") << plain << 2 << false << 1 << false << 2 << "none";
        QTest::newRow("previous on the first") << plain << 0 << false << -1 << false << 0 << "";
        QTest::newRow("slide mode skips a lecture")
            << QStringList{"a", "L1", "c"} << 0 << true << 1 << true << 2 << "c";
        QTest::newRow("slide mode, only a lecture left")
            << QStringList{"a", "b", "L1"} << 1 << true << 1 << false << 1 << "none";
        QTest::newRow("slide mode, only a lecture before")
            << QStringList{"L0", "b", "c"} << 1 << true << -1 << false << 1 << "";
        QTest::newRow("video mode steps onto a last lecture")
            << QStringList{"a", "b", "L1"} << 1 << false << 1 << true << 2 << "知识精讲L1";
    }
    void stepRule()
    {
        QFETCH(QStringList, segments);
        QFETCH(int, start);
        QFETCH(bool, slides);
        QFETCH(int, direction);
        QFETCH(bool, stepped);
        QFETCH(int, landed);
        QFETCH(QString, toast);

        LessonNavigation *nav = open(segments);
        nav->setSeekIndex(start);
        nav->setIsPPT(slides);
        const StepNotice none{direction > 0 ? QStringLiteral("none") : QString()};
        QCOMPARE(SegmentStepRule::step(*nav, direction, none), stepped);
        QCOMPARE(nav->seekIndex(), landed);
        const QList<Toasted> shown = toasts();
        QCOMPARE(shown.size(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty()) {
            QCOMPARE(shown.first().message, toast);
            QVERIFY(shown.first().compact);
        }
    }

    // The swipe's notices: a standard toast when there is no next segment, silence when there is no previous one,
    // and the same bounds as every other step: at a slide-mode lecture boundary it says there is no next segment
    // rather than naming the segment it stayed on.
    void swipeNotices_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<bool>("slides");

        QTest::newRow("last segment") << QStringList{"a", "b"} << false;
        QTest::newRow("slide mode, a lecture at each end") << QStringList{"L0", "a", "b", "L3"} << true;
    }
    void swipeNotices()
    {
        QFETCH(QStringList, segments);
        QFETCH(bool, slides);

        LessonNavigation *nav = open(segments);
        nav->setIsPPT(slides);
        const int first = slides ? 1 : 0;
        const int last = slides ? 2 : 1;
        nav->setSeekIndex(last);
        QVERIFY(!SegmentStepRule::swipe(*nav, 1));
        QCOMPARE(nav->seekIndex(), last);
        QVERIFY(SegmentStepRule::swipe(*nav, -1));
        QCOMPARE(nav->seekIndex(), first);
        QList<Toasted> shown = toasts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].message, QStringLiteral("当前已经是最后一节"));
        QVERIFY(!shown[0].compact);
        QCOMPARE(shown[1].message, QStringLiteral("a"));
        QVERIFY(shown[1].compact);
        m_player->clearCalls();
        QVERIFY(!SegmentStepRule::swipe(*nav, -1));
        QCOMPARE(nav->seekIndex(), first);
        QCOMPARE(toasts().size(), 2);
        QVERIFY(m_player->calls().isEmpty());
    }

    // What entering each kind of segment asks of the rest of the lesson and of the player.
    void enteringSegments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromCatalog");
        QTest::addColumn<int>("videoStaus");
        QTest::addColumn<QStringList>("effects");
        QTest::addColumn<QStringList>("player");

        QTest::newRow("video") << "v" << false << 0 << QStringList{"leave", "closeAnswers", "hideTimer"}
                               << QStringList{"jump(1)"};
        QTest::newRow("exercise without duration")
            << "E" << false << 3 << QStringList{"leave", "closeAnswers", "exerciseTimer 180", "hideTools 1 1"}
            << QStringList{"pause"};
        QTest::newRow("activity") << "A" << false << 1
                                  << QStringList{"leave", "closeAnswers", "hideTools 0 1", "hideTimer",
                                                 R"(activity {"q":2})"}
                                  << QStringList{"pause"};
        QTest::newRow("unknown kind") << "X" << false << 1 << QStringList{"leave", "closeAnswers", "hideTimer"}
                                      << QStringList{"pause"};
        // A catalog choice leaves the ranking to the catalog panel; an unknown kind is entered as when stepped into.
        QTest::newRow("unknown kind from the catalog") << "X" << true << 1 << QStringList{"leave", "hideTimer"}
                                                       << QStringList{"pause"};
        QTest::newRow("exercise from the catalog")
            << "E" << true << 3 << QStringList{"leave", "exerciseTimer 180", "hideTools 1 1"} << QStringList{"pause"};
    }
    void enteringSegments()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromCatalog);
        QFETCH(int, videoStaus);
        QFETCH(QStringList, effects);
        QFETCH(QStringList, player);

        LessonNavigation *nav = open({"a", kind});
        if (fromCatalog)
            nav->changeCatalogSubItem(m_content->catalogJson()[0]["knowledges"][1]);
        else
            nav->nextVideo();
        QCOMPARE(nav->seekIndex(), 1);
        QCOMPARE(int(nav->videoStaus()), videoStaus);
        QCOMPARE(m_effects.calls, effects);
        QCOMPARE(m_player->calls(), player);
        QVERIFY(m_content->catalogJson()[0]["knowledges"][1]["selected"] == Json(true));
    }

    // A segment of a kind the program does not know is shown as one it cannot play, however it is reached and in
    // slide mode too; the segments around it keep their own views.
    void anUnknownKindShowsAsUnsupported_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reach"); // "next", "catalog", "previous"
        QTest::addColumn<bool>("slides");
        QTest::newRow("stepped into") << QStringList{"a", "X", "b"} << "next" << false;
        QTest::newRow("chosen in the catalog") << QStringList{"a", "b", "X"} << "catalog" << false;
        QTest::newRow("stepped back into") << QStringList{"X", "a"} << "previous" << false;
        QTest::newRow("in slide mode") << QStringList{"a", "X", "b"} << "next" << true;
    }
    void anUnknownKindShowsAsUnsupported()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, reach);
        QFETCH(bool, slides);
        LessonNavigation *nav = open(names);
        const int unknown = int(names.indexOf("X"));
        if (reach == "previous")
            nav->nextVideo();
        QVERIFY(nav->contentView() != LessonNavigation::UnsupportedView);
        if (slides)
            nav->changeToImage();
        if (reach == "next")
            nav->nextVideo();
        else if (reach == "previous")
            nav->previousVideo(false);
        else
            nav->changeCatalogSubItem(m_content->catalogJson()[0]["knowledges"][unknown]);
        QCOMPARE(nav->seekIndex(), unknown);
        QCOMPARE(nav->contentView(), LessonNavigation::UnsupportedView);
        QVERIFY(nav->contentViewKey(42) == QStringLiteral("unsupported_42"));
        QCOMPARE(m_player->lastCall(), QStringLiteral("pause"));
        if (unknown + 1 < names.size()) {
            nav->nextVideo();
            QCOMPARE(nav->contentView(), slides ? LessonNavigation::SlideView : LessonNavigation::VideoSurface);
        }
    }

    // The screen's view follows videoStaus and isPPT; every change of those or of the segment raises the serial,
    // nothing else does.
    void contentView()
    {
        LessonNavigation *nav = open({"a", "b", "E"});
        QSignalSpy spy(nav, &LessonNavigation::contentViewChanged);
        QCOMPARE(nav->contentView(), LessonNavigation::VideoSurface);
        const int first = nav->contentSerial();
        int serial = first;

        nav->nextVideo(); // a new video surface: same kind, new serial
        QCOMPARE(nav->contentView(), LessonNavigation::VideoSurface);
        QVERIFY(nav->contentSerial() > serial);
        serial = nav->contentSerial();

        nav->changeToImage();
        QCOMPARE(nav->contentView(), LessonNavigation::SlideView);
        QCOMPARE(nav->contentSerial(), serial + 1);

        nav->nextVideo(); // the exercise wins over slide mode
        QCOMPARE(nav->contentView(), LessonNavigation::ExerciseView);
        nav->setVideoStaus(LessonNavigation::QuestionActivity);
        QCOMPARE(nav->contentView(), LessonNavigation::QuestionView);
        serial = nav->contentSerial();
        QCOMPARE(spy.count(), serial - first); // one signal per rise

        const int before = int(spy.count());
        nav->setDirext(1);
        nav->setDirext(-1);
        nav->setImageUrl(QStringLiteral("x"));
        nav->setShowFinish(true);
        nav->setSeekIndex(nav->seekIndex());
        QCOMPARE(nav->contentSerial(), serial);
        QCOMPARE(spy.count(), before);
    }

    // The end of an entry steps on 100 ms later; the end of the last one shows the finished overlay, from which
    // the lesson restarts at segment 0.
    void endOfEntries()
    {
        LessonNavigation *nav = open({"a", "b"});
        m_player->emitCompleted(true);
        m_time->scheduler.advance(99);
        QCOMPARE(nav->seekIndex(), 0);
        m_time->scheduler.advance(1);
        QCOMPARE(nav->seekIndex(), 1);
        m_player->clearCalls();
        m_player->emitCompleted(true);
        QVERIFY(nav->showFinish());
        QCOMPARE(m_player->calls(), QStringList{"pause"});

        nav->restartLesson();
        QVERIFY(!nav->showFinish());
        QCOMPARE(nav->seekIndex(), 0);
        QCOMPARE(nav->dirext(), -1);
        QCOMPARE(m_player->lastCall(), QStringLiteral("jump(0)"));
    }

    // A step taken in the 100 ms after an entry ended: the delayed step after the end does not follow it, also when
    // the step came back to the same index.
    void aStepRightAfterTheEndIsTheOnlyStep_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("index");
        QTest::newRow("next") << false << 1;
        QTest::newRow("back to the first") << true << 0;
    }
    void aStepRightAfterTheEndIsTheOnlyStep()
    {
        QFETCH(bool, restart);
        QFETCH(int, index);
        LessonNavigation *nav = open({"a", "b", "c"});
        m_player->emitCompleted(true);
        m_time->scheduler.advance(50);
        if (restart)
            nav->previousVideo(true);
        else
            nav->nextVideo();
        m_time->scheduler.advance(1000);
        QCOMPARE(nav->seekIndex(), index);
    }
};

QTEST_MAIN(TstLessonNavigation)
#include "tst_lesson_navigation.moc"

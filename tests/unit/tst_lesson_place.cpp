// Where an open lesson stood, on real files: the place's file read back only when whole, the offer's rules (the
// same teacher, twelve hours, a lesson the schedule still holds), the place written as a lesson moves (segments,
// pauses, every few seconds of playback), a lesson taken back to its place, and the program killed at random
// moments while it writes the place and the settings, after which both read back whole.
#include "lesson_fixture.h"
#include "resume/lesson_place.h"
#include "resume/lesson_place_recorder.h"
#include "resume/place_writer.h"
#include "resume/resume_offer.h"
#include "storage_support.h"
#include "utils/storage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using Json = nlohmann::ordered_json;
using ResumeOffer::Verdict;
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Json)

namespace {
const Json kLesson = {{"class_id", 301}, {"no", 1}, {"lesson_id", 101}};
const qint64 kHour = 60 * 60 * 1000;
const qint64 kNow = 1'800'000'000'000;

LessonPlace place(qint64 teacher = 7, qint64 savedAt = kNow)
{
    LessonPlace p;
    p.teacherId = teacher;
    p.lesson = kLesson;
    p.segmentIndex = 1;
    p.segmentId = 12;
    p.positionMs = 42000;
    p.savedAtMs = savedAt;
    return p;
}

Json schedule(const Json &lesson)
{
    Json entry = lesson;
    entry["ab"] = "三年级(2)班";
    entry["lesson_no"] = "第1课";
    entry["name"] = "分数的初步认识";
    return Json::array({{{"day", "1月6日"}, {"lessons", Json::array()}},
                        {{"day", "1月7日"}, {"lessons", Json::array({entry})}}});
}

Json lessonRecord()
{
    auto video = [](int id, const char *src) {
        return Json{{"id", id},
                    {"name", src},
                    {"type", "video"},
                    {"data", {{"src", src}, {"cover", "c.png"}, {"title_icon", ""}, {"title_icon_ppt", ""},
                              {"logo", ""}}}};
    };
    const Json segments = Json::array(
        {video(11, "a.mp4"), video(12, "b.mp4"), {{"id", 13}, {"name", "练习"}, {"type", "exercise"}}});
    return {{"list", Json::array({{{"name", "一"}, {"knowledges", segments}}})}};
}

// The child's side of killedWhileWriting: writes the place and a settings value, each one more than the last, as
// fast as the disk takes them, until it is killed.
int writeUntilKilled()
{
    if (StorageService::init() != StorageService::InitResult::Ok)
        return 3;
    LessonPlaceFile file;
    LessonPlace p = file.read().value_or(place());
    qint64 n = p.positionMs;
    std::puts("writing");
    std::fflush(stdout);
    for (;;) {
        p.positionMs = ++n;
        if (!file.write(p))
            return 4;
        StorageService::setInt(QStringLiteral("probe"), n);
        StorageService::flush();
    }
}
} // namespace

class TstLessonPlace : public QObject, private LessonFixture
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString placePath() const { return m_dir.filePath("place.json"); }

private slots:
    void init() { QVERIFY(freshSettingsStore()); }

    void wholeFileReadBack()
    {
        const LessonPlaceFile file(placePath());
        QVERIFY(!file.read());
        QVERIFY(file.write(place()));
        QCOMPARE(file.read(), std::optional(place()));
        QVERIFY(file.clear());
        QVERIFY(!file.read());
        QVERIFY(file.clear());
    }

    // Anything but a whole place reads as none: cut short, of another version, a field missing or of the wrong type.
    void notAPlace_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray whole = QByteArray::fromStdString(place().toJson().dump());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << whole.left(whole.size() - 1);
        QTest::newRow("half") << whole.left(whole.size() / 2);
        QTest::newRow("not JSON") << QByteArray("\x00\x00\x00", 3);
        auto with = [](const char *key, const Json &value) {
            Json j = place().toJson();
            if (value.is_discarded())
                j.erase(key);
            else
                j[key] = value;
            return QByteArray::fromStdString(j.dump());
        };
        const Json missing = Json(Json::value_t::discarded);
        QTest::newRow("another version") << with("version", 2);
        QTest::newRow("no teacher") << with("teacher_id", missing);
        QTest::newRow("teacher 0") << with("teacher_id", 0);
        QTest::newRow("segment as text") << with("segment_index", "1");
        QTest::newRow("negative segment") << with("segment_index", -1);
        QTest::newRow("negative position") << with("position_ms", -5);
        QTest::newRow("position as a fraction") << with("position_ms", 1.5);
        QTest::newRow("no time") << with("saved_at_ms", missing);
        QTest::newRow("lesson without its id") << with("lesson", {{"class_id", 301}, {"no", 1}});
        QTest::newRow("lesson as a list") << with("lesson", Json::array({301, 1, 101}));
    }
    void notAPlace()
    {
        QFETCH(QByteArray, text);
        QFile out(placePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        QVERIFY(!LessonPlaceFile(placePath()).read());
    }

    void offer_data()
    {
        QTest::addColumn<qint64>("teacher");
        QTest::addColumn<qint64>("savedAt");
        QTest::addColumn<Json>("lessonInSchedule");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("same teacher, a minute ago") << qint64(7) << kNow - 60000 << kLesson << Verdict::Offer;
        QTest::newRow("exactly twelve hours ago") << qint64(7) << kNow - 12 * kHour << kLesson << Verdict::Offer;
        QTest::newRow("twelve hours and a second") << qint64(7) << kNow - 12 * kHour - 1000 << kLesson
                                                   << Verdict::TooOld;
        // The clock was put back after the place was written: it is as new as it gets.
        QTest::newRow("written in the future") << qint64(7) << kNow + kHour << kLesson << Verdict::Offer;
        QTest::newRow("another teacher") << qint64(8) << kNow << kLesson << Verdict::OtherTeacher;
        QTest::newRow("nobody signed in") << qint64(0) << kNow << kLesson << Verdict::OtherTeacher;
        Json otherNo = kLesson;
        otherNo["no"] = 2;
        QTest::newRow("schedule holds another lesson of the class") << qint64(7) << kNow << otherNo
                                                                    << Verdict::NotInSchedule;
        Json asText = kLesson;
        asText["lesson_id"] = "101";
        QTest::newRow("an id of another type") << qint64(7) << kNow << asText << Verdict::NotInSchedule;
    }
    void offer()
    {
        QFETCH(qint64, teacher);
        QFETCH(qint64, savedAt);
        QFETCH(Json, lessonInSchedule);
        QFETCH(Verdict, verdict);
        const auto decision = ResumeOffer::decide(place(7, savedAt), teacher, kNow, schedule(lessonInSchedule));
        QCOMPARE(decision.verdict, verdict);
        if (verdict == Verdict::Offer)
            QCOMPARE(ResumeOffer::question(decision.entry), QString("继续上次的课程？\n三年级(2)班  第1课：分数的初步认识"));
    }

    void offerWithoutSchedule()
    {
        QCOMPARE(ResumeOffer::decide(place(), 7, kNow, Json::array()).verdict, Verdict::NotInSchedule);
        QCOMPARE(ResumeOffer::decide(place(), 7, kNow, Json()).verdict, Verdict::NotInSchedule);
    }

    // The place follows the lesson: the segment entered (its video from the start), a pause, playback in steps of a
    // few seconds, for the teacher signed in.
    void recordedAsTheLessonMoves()
    {
        StorageService::setInt(QStringLiteral("loginId"), 7);
        QVERIFY(startLesson(lessonRecord()));
        m_controller->setRouteArgumentsJson(kLesson);
        PlaceWriter writer{LessonPlaceFile(placePath())};
        auto written = [&] {
            writer.waitForDone();
            return writer.file().read();
        };
        LessonPlaceRecorder recorder(m_controller, writer);
        m_player->emitPosition(8000);
        QVERIFY(!written());

        recorder.start();
        auto p = written();
        QVERIFY(p);
        QCOMPARE(p->teacherId, qint64(7));
        QVERIFY(p->lesson == kLesson);
        QCOMPARE(p->segmentIndex, 0);
        QVERIFY(p->segmentId == Json(11));
        QCOMPARE(p->positionMs, qint64(8000));
        QCOMPARE(p->savedAtMs, Scheduler::instance()->now().toMSecsSinceEpoch());

        m_player->emitPlaying(true);
        m_player->emitPosition(12000);
        QCOMPARE(written()->positionMs, qint64(8000));
        m_player->emitPosition(13000);
        QCOMPARE(written()->positionMs, qint64(13000));
        m_player->emitPosition(14500);
        m_player->emitPlaying(false);
        QCOMPARE(written()->positionMs, qint64(14500));

        m_controller->nextVideo();
        p = written();
        QCOMPARE(p->segmentIndex, 1);
        QVERIFY(p->segmentId == Json(12));
        QCOMPARE(p->positionMs, qint64(0));
        m_controller->nextVideo();
        QCOMPARE(written()->segmentIndex, 2);
        QCOMPARE(written()->positionMs, qint64(0));

        // Signed out meanwhile: nothing is written for nobody.
        StorageService::remove(QStringLiteral("loginId"));
        m_controller->previousVideo();
        QCOMPARE(written()->segmentIndex, 2);
        endLesson();
    }

    // Back to the place: its segment, paused at its position; by the segment's id when the lesson has changed; a
    // place of another lesson changes nothing.
    void takenBackToItsPlace_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<Json>("id");
        QTest::addColumn<Json>("lesson");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("landsOn");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("second video") << 1 << Json(12) << kLesson << true << 1
                                      << QStringList{"jump(1)", "pause", "seek(42000)"};
        QTest::newRow("first video, no jump") << 0 << Json(11) << kLesson << true << 0
                                              << QStringList{"pause", "seek(42000)"};
        QTest::newRow("exercise: no position") << 2 << Json(13) << kLesson << true << 2 << QStringList{"pause"};
        QTest::newRow("moved in the lesson: by its id") << 0 << Json(12) << kLesson << true << 1
                                                        << QStringList{"jump(1)", "pause", "seek(42000)"};
        QTest::newRow("gone from the lesson") << 1 << Json(99) << kLesson << true << 0 << QStringList{};
        QTest::newRow("past the end, gone") << 9 << Json(99) << kLesson << true << 0 << QStringList{};
        QTest::newRow("another lesson") << 1 << Json(12) << Json{{"class_id", 301}, {"no", 2}, {"lesson_id", 102}}
                                        << false << 0 << QStringList{};
    }
    void takenBackToItsPlace()
    {
        QFETCH(int, index);
        QFETCH(Json, id);
        QFETCH(Json, lesson);
        QFETCH(bool, accepted);
        QFETCH(int, landsOn);
        QFETCH(QStringList, calls);
        QVERIFY(startLesson(lessonRecord()));
        m_controller->setRouteArgumentsJson(kLesson);
        LessonPlace p = place();
        p.segmentIndex = index;
        p.segmentId = id;
        p.lesson = lesson;
        QCOMPARE(returnToPlace(*m_controller, p), accepted);
        QCOMPARE(m_controller->seekIndex(), landsOn);
        QCOMPARE(m_player->calls(), calls);
        endLesson();
    }

    // Killed at random moments while it writes, the program leaves the place and the settings each as they were
    // before a write or after it: never cut short, never moved aside as unreadable, never going backwards.
    void killedWhileWriting()
    {
        const QString settingsDir = QFileInfo(StorageService::filePath()).absolutePath();
        LessonPlaceFile file;
        QVERIFY(file.write(place()));
        qint64 lastPlace = place().positionMs;
        qint64 lastProbe = 0;
        for (int round = 0; round < 24; ++round) {
            StorageService::close();
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--write-until-killed"});
            QVERIFY(child.waitForStarted());
            QVERIFY2(child.waitForReadyRead(10000), qPrintable(child.readAllStandardError()));
            QVERIFY(child.readAllStandardOutput().startsWith("writing"));
            QThread::msleep(QRandomGenerator::global()->bounded(2, 120));
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const auto p = file.read();
            QVERIFY2(p, qPrintable(QString("round %1: the place does not read back").arg(round)));
            QVERIFY(p->positionMs >= lastPlace);
            lastPlace = p->positionMs;
            QCOMPARE(StorageService::init(), StorageService::InitResult::Ok);
            QVERIFY2(QDir(settingsDir).entryList({"*.broken-*"}).isEmpty(), "the settings were moved aside");
            const qint64 probe = StorageService::getInt("probe").value_or(0);
            QVERIFY(probe >= lastProbe);
            lastProbe = probe;
        }
        QVERIFY2(lastPlace > place().positionMs + 24, "the writer hardly wrote");
        // Writes cut short leave their text beside the file, never under its name; they are swept away.
        file.removeLeftovers();
        QCOMPARE(QDir(settingsDir).entryList({QString(LessonPlaceFile::kFileName) + ".*"}, QDir::Files | QDir::Hidden),
                 QStringList());
        QVERIFY(file.read());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--write-until-killed") == 0)
        return writeUntilKilled();
    TstLessonPlace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lesson_place.moc"

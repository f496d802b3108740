// The settings store: typed values, persistence across a restart, durable writes, and
// what happens with files that other hands have touched.
#include "utils/storage_service.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TstStorageService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void init()
    {
        StorageService::close();
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        QFile::remove(StorageService::filePath());
        QCOMPARE(StorageService::init(), StorageService::InitResult::Ok);
    }

    void valuesSurviveARestartOfTheStore()
    {
        StorageService::setInt("loginId", 9007199254740993LL); // beyond a double's exact range
        StorageService::setString("site", "广东省深圳市·南山校区");
        StorageService::setBool("is_download_completed", true);
        StorageService::setString("gone", "x");
        StorageService::remove("gone");
        StorageService::close();

        QCOMPARE(StorageService::init(), StorageService::InitResult::Ok);
        QCOMPARE(StorageService::getInt("loginId"), std::optional<qint64>(9007199254740993LL));
        QCOMPARE(StorageService::getString("site"), std::optional<QString>("广东省深圳市·南山校区"));
        QCOMPARE(StorageService::getBool("is_download_completed"), std::optional<bool>(true));
        QVERIFY(!StorageService::getString("gone"));
        QVERIFY(!StorageService::getInt("never-written"));
    }

    void wrongTypeReadsAsAbsent()
    {
        StorageService::setString("loginId", "12");
        QVERIFY(!StorageService::getInt("loginId"));
        QVERIFY(!StorageService::getBool("loginId"));
        QCOMPARE(StorageService::getString("loginId"), std::optional<QString>("12"));
        // A later write of another type replaces the value rather than sitting beside it.
        StorageService::setInt("loginId", 12);
        QVERIFY(!StorageService::getString("loginId"));
        QCOMPARE(StorageService::getInt("loginId"), std::optional<qint64>(12));
    }

    void durableWriteIsOnDiskBeforeItReturns()
    {
        QVERIFY(StorageService::setStringDurable("device_uuid", "0f8fad5b-d9cb-469f-a165-70867728950e"));
        // Another reader of the file, as a fresh process would be, sees it at once.
        QSettings reader(StorageService::filePath(), QSettings::IniFormat);
        QCOMPARE(reader.value("text/device_uuid").toString(), QString("0f8fad5b-d9cb-469f-a165-70867728950e"));
    }

    void handEditedGarbageUnderAKeyReadsAsAbsent()
    {
        StorageService::close();
        {
            QFile f(StorageService::filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[int]\nloginId=twelve\n[bool]\nis_download_completed=maybe\n");
        }
        QCOMPARE(StorageService::init(), StorageService::InitResult::Ok);
        QVERIFY(!StorageService::getInt("loginId"));
        QVERIFY(!StorageService::getBool("is_download_completed"));
    }

    void unwritableFolderIsReported()
    {
        StorageService::close();
        // A plain file where the config folder should be: nothing can be created under it.
        QTemporaryDir other;
        const QString blocker = other.filePath("config");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
        QCOMPARE(StorageService::init(), StorageService::InitResult::NotWritable);
        QVERIFY(!StorageService::isOpen());
        QVERIFY(!StorageService::getString("site"));
        StorageService::setString("site", "x"); // ignored, no crash
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
};

QTEST_GUILESS_MAIN(TstStorageService)
#include "tst_storage_service.moc"

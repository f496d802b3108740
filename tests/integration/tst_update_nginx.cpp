// The installer served by a stock web server (Debian's nginx, run on loopback with a prefix of its
// own in a temporary folder, no system service): with gzip on for everything the installer still
// arrives with its length and shows progress; a cut download resumes with a range that names the
// file; "max_ranges 0" makes the whole file come again without doubling the part; a file replaced
// by another of the same size is fetched whole; a maintenance page at the installer's address is
// no installer. The offer comes from the demo service, the file from nginx.
#include "update_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

class TstUpdateNginx : public UpdaterFixture
{
    Q_OBJECT

    QTemporaryDir m_prefix;
    QProcess m_nginx;
    int m_port = 0;

    QString www(const QString &relative) const { return m_prefix.filePath("www/" + relative); }
    QString url(const QString &relative) const { return QString("http://127.0.0.1:%1/%2").arg(m_port).arg(relative); }
    // What nginx logged of each request, oldest first: status, Range, If-Range, Accept-Encoding,
    // bytes sent and Content-Encoding, separated by '|'.
    QStringList accessLog() const
    {
        QFile log(m_prefix.filePath("access.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The installer of the offer is this file under nginx.
    void offerFile(const QString &relative, const QString &file)
    {
        QVERIFY(m_service->setUpdateOffer({{"url", url(relative)},
                                           {"md5", QString::fromLatin1(md5OfFile(file))},
                                           {"filesize", double(QFileInfo(file).size())}}));
    }
    // Starts the download and stops the program (the updater goes) once `bytes` are on disk.
    void cutAt(qint64 bytes)
    {
        m_updater->checkUpdate(m_screen);
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(part()).size() >= bytes; }, 30000));
        delete m_updater;
        m_updater = new AppUpdater;
        InstanceRegistry::instance()->remove<HomeController>();
        newHome();
    }

private slots:
    void initTestCase()
    {
        startServices();
        const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
        QVERIFY2(!nginx.isEmpty(), "no nginx: scripts/setup.sh installs nginx-light");
        for (const char *folder : {"www/plain", "www/slow", "www/noranges", "tmp"})
            QVERIFY(QDir().mkpath(m_prefix.filePath(folder)));
        // The demo service's own installer, so that the fixture's checks compare with it.
        for (const char *folder : {"plain", "slow", "noranges"})
            QVERIFY(QFile::copy(served(m_small.get()), www(QString(folder) + "/veltrano.exe")));
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            m_port = probe.serverPort();
        }
        const QString p = m_prefix.path();
        QFile conf(m_prefix.filePath("nginx.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log warn;
events { worker_connections 64; }
http {
    log_format quorin '$status|$http_range|$http_if_range|$http_accept_encoding|$body_bytes_sent|$sent_http_content_encoding';
    access_log %1/access.log quorin;
    client_body_temp_path %1/tmp/body;
    proxy_temp_path %1/tmp/proxy;
    fastcgi_temp_path %1/tmp/fastcgi;
    uwsgi_temp_path %1/tmp/uwsgi;
    scgi_temp_path %1/tmp/scgi;
    types { application/octet-stream exe; text/html html; }
    default_type application/octet-stream;
    # Compression for everything, as a careless site configuration has it.
    gzip on;
    gzip_types *;
    gzip_min_length 0;
    gzip_http_version 1.0;
    server {
        listen 127.0.0.1:%2;
        root %1/www;
        location /slow/ { limit_rate 1m; }
        location /noranges/ { max_ranges 0; }
        location = /maintenance/veltrano.exe {
            types { }
            default_type text/html;
            return 200 "<!DOCTYPE html><html><body><h1>系统维护中</h1></body></html>";
        }
    }
}
)")
                       .arg(p)
                       .arg(m_port)
                       .toUtf8());
        conf.close();
        m_nginx.setProcessChannelMode(QProcess::MergedChannels);
        m_nginx.start(nginx, {"-p", p, "-c", conf.fileName(), "-e", p + "/error.log"});
        QVERIFY(m_nginx.waitForStarted());
        const bool up = QTest::qWaitFor(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
                return socket.waitForConnected(200);
            },
            15000);
        QFile errors(p + "/error.log");
        (void)errors.open(QIODevice::ReadOnly);
        QVERIFY2(up, qPrintable(QString::fromLocal8Bit(m_nginx.readAll() + errors.readAll())));
    }
    void cleanupTestCase()
    {
        m_nginx.terminate();
        if (!m_nginx.waitForFinished(5000))
            m_nginx.kill();
    }
    void init()
    {
        startCase();
    }
    void cleanup() { endCase(); }

    // gzip on for every type: the installer is still asked for as stored, so it comes with its length
    // and the banner counts up while it arrives.
    void compressionEverywhereStillShowsProgress()
    {
        // At a classroom network's pace, so that the installer arrives in many pieces.
        offerFile("slow/veltrano.exe", www("slow/veltrano.exe"));
        const int before = accessLog().size();
        QVERIFY(check());
        verifyCompleted();
        bool between = false;
        for (const Report &r : m_reports)
            between = between || (r.progress > 0 && r.progress < 1);
        QVERIFY2(between, "no progress while the installer arrived");
        const QStringList log = accessLog().mid(before);
        QCOMPARE(log.size(), 1);
        const QStringList fields = log.first().split('|');
        QCOMPARE(fields.value(0), QString("200"));
        QCOMPARE(fields.value(3), QString("identity"));
        QCOMPARE(fields.value(5), QString("-")); // not compressed
    }

    // Cut half-way and resumed: a ranged request naming the file, answered 206, a whole installer.
    void resumeAfterACut()
    {
        offerFile("slow/veltrano.exe", www("slow/veltrano.exe"));
        const int before = accessLog().size();
        cutAt(kMiB);
        QVERIFY(check());
        verifyCompleted();
        const QStringList log = accessLog().mid(before);
        QCOMPARE(log.size(), 2);
        const QStringList resumed = log.at(1).split('|');
        QCOMPARE(resumed.value(0), QString("206"));
        QVERIFY2(resumed.value(1).startsWith("bytes="), qPrintable(log.at(1)));
        QVERIFY2(resumed.value(2).startsWith("\\x22"), qPrintable(log.at(1))); // nginx's ETag, its quotes escaped
    }

    // Byte ranges switched off: the resume gets the whole file with 200, which replaces the part.
    void noRangesServed()
    {
        offerFile("noranges/veltrano.exe", www("noranges/veltrano.exe"));
        // A part of the first MiB, as a cut download leaves it, with its validator.
        seedPartial(kMiB, kMiB, kSmallSize);
        const int before = accessLog().size();
        QVERIFY(check());
        verifyCompleted();
        const QStringList log = accessLog().mid(before);
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith("200|bytes=1048576-|"), qPrintable(log.first()));
    }

    // Replaced on the server by another build of the same size: the resume's If-Range no longer
    // matches, nginx sends the new file whole, and the installer is the new one.
    void replacedBySameSize()
    {
        const QString served = www("slow/veltrano.exe");
        QVERIFY(writeInstaller(m_prefix.filePath("next"), kSmallSize, 42));
        const QString next = m_prefix.filePath("next/download/veltrano-setup.exe");
        // The offer names the new build from the start; the server still has the old one.
        QVERIFY(m_service->setUpdateOffer({{"url", url("slow/veltrano.exe")},
                                           {"md5", QString::fromLatin1(md5OfFile(next))},
                                           {"filesize", double(kSmallSize)}}));
        const int before = accessLog().size();
        cutAt(kMiB);
        QVERIFY(replaceServedFile(served, next, 120));
        m_console->clear();
        QVERIFY(check());
        QVERIFY2(m_home->isDownloadCompleted(), qPrintable(m_console->all().join('\n')));
        QCOMPARE(md5OfFile(installer()), md5OfFile(next));
        QVERIFY(m_console->starting("下载异常: ").isEmpty());
        const QStringList log = accessLog().mid(before);
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.at(1).startsWith("200|bytes="), qPrintable(log.at(1)));
    }

    // A maintenance page (200, text/html) at the installer's address is not the installer.
    void maintenancePageIsNoInstaller()
    {
        QVERIFY(m_service->setUpdateOffer({{"url", url("maintenance/veltrano.exe")}}));
        QVERIFY(check());
        QVERIFY2(m_console->starting("下载异常: not an installer: the server sent an HTML page").size() == 1,
                 qPrintable(m_console->starting("下载异常: ").join('\n')));
        QVERIFY(!m_home->isDownloadCompleted());
        QVERIFY(!QFileInfo::exists(installer()));
        QVERIFY(!QFileInfo::exists(part()));
    }
};

QTEST_GUILESS_MAIN(TstUpdateNginx)
#include "tst_update_nginx.moc"

// The log file of one classroom session in the real window against the demo service: from the sign-in typed on the
// form to the sign-out confirmed in its dialog, the service log and the console lines land in today's file as plain
// text, and neither the password nor the call token is in it. A copy is kept beside the screenshots.
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/login/login_controller.h"
#include "screens.h"
#include "utils/log_file/log_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace GuiSupport;

class TstGuiLogFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_logs;

private slots:
    void initTestCase() { registerScreens(); }

    void signInToSignOut()
    {
        QVERIFY(LogFile::start(m_logs.path()));
        DemoService service;
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        QString why;
        std::unique_ptr<QuorinApp> app(startProgram(service, &why));
        QVERIFY2(app, qPrintable(why));
        QQuickWindow *window = app->window();

        // Typed on the form: the number, Enter, the password, Enter.
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window, "phoneField"), 10000);
        QVERIFY(waitForPagesSettled(window));
        clickCentre(window, visibleItem(window, "phoneField"));
        typeText(window, service.demoMobile());
        QTest::keyClick(window, Qt::Key_Return);
        typeText(window, service.demoPassword());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 15000);
        QVERIFY(waitForPagesSettled(window));
        QTest::qWait(1000);

        clickCentre(window, visualItems(window->contentItem(), "signOutButton").value(0));
        QVERIFY(waitForDialogOpened(window));
        clickCentre(window, shownItem(window, "dialogConfirm"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("login"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(service.requests("tick").size() > 0
                                     && service.requests("tick").last().toObject()["param"].toObject()["type"]
                                            == QStringLiteral("exit"),
                                 10000);
        QTest::qWait(500);
        QVERIFY(LogFile::flush());
        const QString path = LogFile::currentFile();
        LogFile::stop();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf8(bytes);
        QCOMPARE(text.toUtf8(), bytes); // UTF-8 throughout
        QFile::remove(QDir(qEnvironmentVariable("QUORIN_BUILD_DIR")).filePath("screenshots/log_sign_in_to_sign_out.log"));
        QDir(qEnvironmentVariable("QUORIN_BUILD_DIR")).mkpath("screenshots");
        file.copy(QDir(qEnvironmentVariable("QUORIN_BUILD_DIR")).filePath("screenshots/log_sign_in_to_sign_out.log"));

        // The session is in it: the sign-in call with its number, the pages, the schedule, the sign-out.
        for (const char *expected : {"func: login", "mobile = 13800000001", "func: index", "func: logout",
                                     "页面跳转：login -> home", "type = exit"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The secrets are not: the password shows as the mask, and no call token (the service's are 32 hex digits)
        // is anywhere, masked where the envelope carries it.
        QVERIFY(!text.contains(service.demoPassword()));
        QVERIFY(text.contains("password = ******"));
        QVERIFY(text.contains("token = ******"));
        const QRegularExpression token(QStringLiteral("[0-9a-f]{32}"));
        QVERIFY2(!token.match(text).hasMatch(), qPrintable(token.match(text).captured()));
        QVERIFY2(!text.contains(QChar(0x1b)), "colour codes in the file");
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_log_file.moc"

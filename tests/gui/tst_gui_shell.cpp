// The real window under a virtual display: start-up into the sign-in page, the window's
// set-up, a dialog and both toast forms drawn over the page, and the page stack on its own.
#include "app/design_scale.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "app/wall_picture_provider.h"
#include "components/custom_dialog.h"
#include "components/toast.h"
#include "pages/login/login_backdrop.h"
#include "gui_support.h"
#include "screens.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGTexture>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace GuiSupport;

class TstGuiShell : public QObject
{
    Q_OBJECT

    QuorinApp *m_app = nullptr;
    qreal m_firstFrameOpacity = -1;

    QQuickWindow *window() const { return m_app->window(); }

    // A plain page over everything on the page stack (what dialogs blur), removed when the returned object goes.
    std::unique_ptr<QQuickItem> coverPages(const QColor &colour)
    {
        QQmlComponent component(m_app->engine());
        component.setData("import QtQuick\nRectangle { anchors.fill: parent }", QUrl());
        auto *cover = qobject_cast<QQuickItem *>(component.create());
        if (!cover)
            return nullptr;
        cover->setProperty("color", colour);
        cover->setParentItem(window()->findChild<QQuickItem *>("pages")->parentItem());
        return std::unique_ptr<QQuickItem>(cover);
    }

    // The window at `size` with a white page over the pages and no toast left on screen (an earlier toast would be
    // the first one found); null when the page could not be made.
    std::unique_ptr<QQuickItem> whitePageWithoutToasts(QSize size)
    {
        window()->showNormal();
        window()->setGeometry(QRect(QPoint(0, 0), size));
        if (!QTest::qWaitFor([&] { return window()->size() == size; }, 5000)
            || !QTest::qWaitFor([&] { return visualItems(window()->contentItem(), "toastBody").isEmpty(); }, 10000))
            return nullptr;
        return coverPages(Qt::white);
    }

    // A point on the design surface, in window coordinates.
    QPoint at(qreal x, qreal y) const
    {
        return QPoint(int(DesignScale::instance()->w(x)), int(DesignScale::instance()->h(y)));
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_app = new QuorinApp;
        // What the first frame showed of the sign-in page: its opacity with its ancestors' when it was swapped in.
        connect(m_app, &QuorinApp::firstFrameDrawn, this, [this] {
            qreal opacity = -1;
            if (QQuickItem *page = visibleItem(window(), QStringLiteral("loginPage"))) {
                opacity = 1;
                for (QQuickItem *i = page; i; i = i->parentItem())
                    opacity *= i->opacity();
            }
            m_firstFrameOpacity = opacity;
        });
        QVERIFY(m_app->start());
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase() { delete m_app; }

    void startsOnTheSignInPageInAMaximisedWindow()
    {
        // The very first frame is the sign-in page itself, not an empty window it fades in over.
        QTRY_VERIFY(m_firstFrameOpacity >= 0);
        QCOMPARE(m_firstFrameOpacity, 1.0);
        QCOMPARE(Navigator::instance()->topName(), QString("login"));
        QCOMPARE(Navigator::instance()->depth(), 1);
        QCOMPARE(window()->title(), QString("Quorin双师"));
        QVERIFY(!(window()->flags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window()->flags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window()->flags() & Qt::WindowCloseButtonHint);
        const QRect avail = window()->screen()->availableGeometry();
        QTRY_COMPARE(window()->size(), avail.size());
        QCOMPARE(DesignScale::instance()->windowWidth(), qreal(avail.width()));

        QVERIFY(waitForImages(window()->contentItem()));
        QVERIFY(waitForPagesSettled(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, "shell_login");
        QString why;
        QVERIFY2(showsLoginLogo(window(), shot, &why), qPrintable(why));
    }

    // The photograph layer lying idle beneath the other holds no picture, and has its next one decoded by the time
    // its run begins: the cross-fade never shows an empty layer. Real time: about 20 s of the sign-in screen.
    void theIdleSignInLayerHoldsItsPictureOnlyAroundItsRun()
    {
        QQuickItem *page = visibleItem(window(), QStringLiteral("loginPage"));
        QVERIFY(page);
        auto *backdrop = page->property("backdrop").value<LoginBackdrop *>();
        QQuickItem *front = page->findChild<QQuickItem *>(QStringLiteral("layerA"));
        QQuickItem *back = page->findChild<QQuickItem *>(QStringLiteral("layerB"));
        QVERIFY(backdrop && front && back);
        const auto holds = [](QQuickItem *layer) { return !layer->property("source").toUrl().isEmpty(); };
        const auto ready = [](QQuickItem *layer) { return layer->property("status").toInt() == 1; /* Image.Ready */ };

        QVERIFY(!backdrop->backgroundRunning());
        QVERIFY(ready(front));
        if (front->property("t").toReal() < 0.5)
            QVERIFY2(!holds(back), qPrintable(back->property("source").toString()));

        bool backReadyAtItsStart = false;
        bool started = false;
        const QMetaObject::Connection c = connect(backdrop, &LoginBackdrop::backgroundStarted, this, [&] {
            started = true;
            backReadyAtItsStart = holds(back) && ready(back);
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 20000);
        disconnect(c);
        QVERIFY2(backReadyAtItsStart, "the second layer's picture was not decoded when its run began");
        // Once the first run is over, the first layer lies beneath and lets its picture go.
        QTRY_VERIFY_WITH_TIMEOUT(!backdrop->foregroundRunning(), 8000);
        QVERIFY(!holds(front));
        QVERIFY(ready(back));
    }

    void wallPicturesHandTheirPixelsToTheTexture()
    {
        WallPictureProvider provider;
        const QImage original(QStringLiteral(":/assets/images/home_bg_1.png"));
        QVERIFY(!original.isNull());

        QSize size;
        std::unique_ptr<QQuickTextureFactory> factory(
            provider.requestTexture(QStringLiteral("assets/images/home_bg_1.png"), &size, QSize()));
        QVERIFY(factory);
        QCOMPARE(size, QSize(1920, 1080));
        QCOMPARE(factory->textureSize(), size);
        QCOMPARE(factory->image().convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));

        std::unique_ptr<QSGTexture> texture(factory->createTexture(window()));
        QVERIFY(texture);
        QCOMPARE(texture->textureSize(), QSize(1920, 1080));
        // The pixels went with the texture; asked again (a lost graphics context), the factory decodes anew.
        QCOMPARE(factory->image().convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
        std::unique_ptr<QSGTexture> again(factory->createTexture(window()));
        QVERIFY(again);

        std::unique_ptr<QQuickTextureFactory> half(
            provider.requestTexture(QStringLiteral("assets/images/home_bg_1.png"), &size, QSize(960, 540)));
        QVERIFY(half);
        QCOMPARE(size, QSize(960, 540));

        // Decoded ahead: the request for that picture at that size takes it, once; one for
        // another size, or once it was dropped, decodes for itself.
        const QString id = QStringLiteral("assets/images/home_bg_1.png");
        WallPictureProvider::decodeAhead(id, QSize(960, 540));
        for (const QSize asked : {QSize(480, 270), QSize(960, 540), QSize(960, 540)}) {
            std::unique_ptr<QQuickTextureFactory> f(provider.requestTexture(id, &size, asked));
            QVERIFY(f);
            QCOMPARE(size, asked);
            QCOMPARE(f->image().size(), asked);
        }
        WallPictureProvider::decodeAhead(id);
        WallPictureProvider::dropAhead();
        std::unique_ptr<QQuickTextureFactory> whole(provider.requestTexture(id, &size, QSize()));
        QVERIFY(whole);
        QCOMPARE(size, QSize(1920, 1080));
        QCOMPARE(whole->image().convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
        // A picture that is not there, decoded ahead, is still no picture.
        WallPictureProvider::decodeAhead(QStringLiteral("assets/images/none.png"));
        std::unique_ptr<QQuickTextureFactory> none(provider.requestTexture(QStringLiteral("assets/images/none.png"), &size, QSize()));
        QVERIFY(!none);

        // Only the program's own pictures: nothing outside the resources, whatever the id says.
        for (const char *id : {"", "../../etc/passwd", "/etc/passwd", "file:///etc/passwd", ":/assets/images/home_bg_1.png",
                               "assets/images/../images/home_bg_1.png", "assets/images/none.png"}) {
            std::unique_ptr<QQuickTextureFactory> none(provider.requestTexture(QString::fromLatin1(id), &size, QSize()));
            QVERIFY2(!none, id);
        }
    }

    void dialogIsDrawnOverThePageAndCancelCloses()
    {
        bool confirmed = false;
        CustomDialog *dialog = showCustomDialog("取消", "确定要退出登录吗？", [&] { confirmed = true; });
        QPointer<CustomDialog> guard(dialog);
        QVERIFY(waitForDialogOpened(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, "shell_dialog");

        // The confirm button: a red gradient pill right of centre, its bottom 39 above the panel's.
        const qreal panelLeft = (1920 - 547) / 2.0, panelTop = (1080 - 353) / 2.0;
        const qreal rowLeft = panelLeft + (547 - (164 * 2 + 20)) / 2.0;
        const qreal buttonsTop = panelTop + 353 - 39 - 42;
        // Sampled right of the label, where only the gradient shows.
        const QPoint confirmSample = at(rowLeft + 164 + 20 + 140, buttonsTop + 21);
        const QColor confirm = averageColour(shot, QRect(confirmSample - QPoint(6, 4), QSize(12, 8)));
        QVERIFY2(confirm.red() > 220 && confirm.green() < 140, qPrintable(confirm.name()));
        // The cancel button is a translucent white pill: lighter than the dark panel beside it.
        const QPoint cancelCentre = at(rowLeft + 82, buttonsTop + 21);
        const QPoint cancelSample = at(rowLeft + 20, buttonsTop + 21);
        const QColor cancel = averageColour(shot, QRect(cancelSample - QPoint(6, 4), QSize(12, 8)));
        const QColor beside = averageColour(shot, QRect(at(rowLeft - 40, buttonsTop + 21) - QPoint(6, 4), QSize(12, 8)));
        QVERIFY2(cancel.lightness() > beside.lightness() + 20, qPrintable(cancel.name() + " vs " + beside.name()));

        QTest::mouseClick(window(), Qt::LeftButton, {}, cancelCentre);
        QTRY_VERIFY(!guard);
        QVERIFY(!confirmed);
        QCOMPARE(Navigator::instance()->depth(), 1);
    }

    void escapeDoesNotCloseAConfirmOnlyDialog()
    {
        bool confirmed = false;
        CustomDialog *dialog = showCustomDialog("", "登录已失效，请重新登录", [&] { confirmed = true; }, true, true);
        QPointer<CustomDialog> guard(dialog);
        QVERIFY(waitForDialogOpened(window()));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at(100, 100)); // outside the panel
        QCoreApplication::processEvents();
        QVERIFY(guard && dialog->isOpen() && !dialog->isClosing());
        const QImage shot = grab(window());
        saveScreenshot(shot, "shell_dialog_confirm_only");
        // The lone confirm button sits in the middle of the row: its red gradient where the pair's gap would be,
        // and no cancel pill where the pair's left button would be.
        const qreal buttonsTop = (1080 - 353) / 2.0 + 353 - 39 - 42;
        const QColor middle = averageColour(shot, QRect(at(960 - 50, buttonsTop + 21) - QPoint(6, 4), QSize(12, 8)));
        QVERIFY2(middle.red() > 220 && middle.green() < 140, qPrintable(middle.name()));
        const qreal rowLeft = (1920 - 547) / 2.0 + (547 - (164 * 2 + 20)) / 2.0;
        const QColor pairLeft = averageColour(shot, QRect(at(rowLeft + 20, buttonsTop + 21) - QPoint(6, 4), QSize(12, 8)));
        const QColor beside = averageColour(shot, QRect(at(rowLeft - 40, buttonsTop + 21) - QPoint(6, 4), QSize(12, 8)));
        QVERIFY2(qAbs(pairLeft.lightness() - beside.lightness()) < 12, qPrintable(pairLeft.name() + " vs " + beside.name()));
        QTest::mouseClick(window(), Qt::LeftButton, {}, at(960, buttonsTop + 21));
        QVERIFY(confirmed);
        QTRY_VERIFY(!guard);
    }

    void bothToastFormsAreDrawnNearTheTop()
    {
        const QImage before = grab(window());
        Toast::show("网络连接失败，请检查网络");
        QVERIFY(waitForToastShown(window()));
        QImage shot = grab(window());
        saveScreenshot(shot, "shell_toast_standard");
        const QRect standardBox(960 - 273 / 2, 100, 273, 91);
        // The sign-in page behind slowly moves, so compare by how far colours are apart.
        auto distance = [&](const QImage &a, const QImage &b) {
            const QColor x = averageColour(a, standardBox), y = averageColour(b, standardBox);
            return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
        };
        const int shown = distance(shot, before);
        QVERIFY2(shown > 12, qPrintable(QString::number(shown)));

        QTRY_VERIFY_WITH_TIMEOUT(visualItems(window()->contentItem(), "toastBody").isEmpty(), 10000);
        const QImage between = grab(window());
        QVERIFY2(distance(between, before) * 3 < shown, qPrintable(QString::number(distance(between, before))));

        Toast::show("已是最后一节", false, 50, 200);
        QVERIFY(waitForToastShown(window()));
        shot = grab(window());
        saveScreenshot(shot, "shell_toast_compact");
        // Left of the centred text, inside the rounded corners.
        const QRect compactBox(960 - 100 + 8, 100 + 12, 36, 26);
        // Translucent black darkens what is behind it.
        QVERIFY(averageColour(shot, compactBox).lightness() < averageColour(before, compactBox).lightness());
    }

    // White text on the dialog stays readable over the lightest page there is: the panel behind the content and
    // the cancel pill behind its label are dark enough for 4.5 : 1.
    void dialogTextIsReadableOverAWhitePage()
    {
        auto cover = coverPages(Qt::white);
        QVERIFY(cover);
        CustomDialog *dialog = showCustomDialog("取消", "确定退出登录吗？", [] {});
        QPointer<CustomDialog> guard(dialog);
        QVERIFY(waitForDialogOpened(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, "shell_dialog_over_white");

        QQuickItem *content = visualItems(window()->contentItem(), "dialogContent").value(0);
        QVERIFY(content);
        const QRect text = sceneRect(content);
        const QColor glyphs = lightestColour(shot, text);
        const QColor panel = dominantColour(shot, text);
        QVERIFY2(glyphs.lightness() > 240, qPrintable(glyphs.name())); // the white text is drawn
        QVERIFY2(contrastRatio(Qt::white, panel) >= 4.5,
                 qPrintable(panel.name() + " " + QString::number(contrastRatio(Qt::white, panel))));

        QQuickItem *cancel = visualItems(window()->contentItem(), "dialogCancel").value(0);
        QVERIFY(cancel);
        const QRect pill = sceneRect(cancel);
        const QColor pillColour = dominantColour(shot, pill);
        QVERIFY2(lightestColour(shot, pill).lightness() > 240, "the cancel label is drawn");
        QVERIFY2(contrastRatio(Qt::white, pillColour) >= 4.5,
                 qPrintable(pillColour.name() + " " + QString::number(contrastRatio(Qt::white, pillColour))));
        // The pill is still told apart from the panel around it.
        QVERIFY(pillColour.lightness() > panel.lightness() + 15);

        dialog->cancel();
        QTRY_VERIFY(!guard);
    }

    // A message longer than the toast's box wraps inside it and the box grows downwards to hold every line. The toast
    // keeps its logical-pixel size in any window.
    void aLongToastWrapsAndGrows_data()
    {
        addWindowSizes();
    }

    void aLongToastWrapsAndGrows()
    {
        QFETCH(QSize, size);
        auto cover = whitePageWithoutToasts(size);
        QVERIFY(cover);
        const QString message = "服务维护中：今晚二十二点至次日凌晨六点暂停登录与课程下载，给您带来不便敬请谅解，"
                                "如需帮助请联系校区管理员处理";
        Toast::show(message);
        QVERIFY(waitForToastShown(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("shell_toast_long_%1").arg(size.width()));
        QQuickItem *text = visualItems(window()->contentItem(), "toastMessage").value(0);
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), message);
        QVERIFY(!text->property("truncated").toBool());
        const QRect box = sceneRect(visualItems(window()->contentItem(), "toastBody").value(0));
        QVERIFY(qAbs(box.center().x() - size.width() / 2) <= 1);
        QVERIFY2(box.height() > 91 + 20, qPrintable(QString::number(box.height())));
        // Below the standard box's bottom the grown box still shows its dark picture over the white page, with
        // white glyphs of the last lines on it.
        const QRect below(box.left() + 20, 100 + 91 + 4, box.width() - 40, box.bottom() - (100 + 91 + 4) - 8);
        QVERIFY2(below.height() > 10, qPrintable(QString::number(below.height())));
        const QColor background = dominantColour(shot, below);
        QVERIFY2(background.lightness() < 120, qPrintable(background.name()));
        QVERIFY2(lightestColour(shot, below).lightness() > 200, "the last line is drawn below the standard box");
        QTRY_VERIFY_WITH_TIMEOUT(visualItems(window()->contentItem(), "toastBody").isEmpty(), 10000);
    }

    // A toast shown while another is on screen replaces it: the two texts are never drawn over each other. The first
    // message is long, so its box reached well below the standard box; the second is short.
    void aNewToastReplacesTheOneShown_data()
    {
        addWindowSizes();
    }

    void aNewToastReplacesTheOneShown()
    {
        QFETCH(QSize, size);
        auto cover = whitePageWithoutToasts(size);
        QVERIFY(cover);
        Toast::show("挑战答题：比较分数，请同学们准备好，答对的同学按速度排名，答错的同学还有十五秒再答一次，"
                    "每位同学轮流作答，老师点击字母按钮提交答案，全部答完后显示排行榜");
        QVERIFY(waitForToastShown(window()));
        QTest::qWait(300);
        Toast::show("课堂小结");
        QVERIFY(waitForToastShown(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("shell_toast_replaced_%1").arg(size.width()));

        // Below the standard box, where the long toast's grown box and its last lines were, the white page shows.
        const QRect below(size.width() / 2 - 273 / 2 + 20, 100 + 91 + 6, 273 - 40, 40);
        QVERIFY2(pixelsWithin(shot, below, Qt::white, 8) == below.width() * below.height(),
                 qPrintable(dominantColour(shot, below).name()));
        QStringList drawn;
        for (QQuickItem *text : visualItems(window()->contentItem(), "toastMessage"))
            if (text->isVisible())
                drawn << text->property("text").toString();
        QCOMPARE(drawn, QStringList{"课堂小结"});
        // The short message itself is drawn on its box: white glyphs on the darker picture.
        QQuickItem *body = nullptr;
        for (QQuickItem *candidate : visualItems(window()->contentItem(), "toastBody"))
            if (candidate->isVisible())
                body = candidate;
        QVERIFY(body);
        const QRect box = sceneRect(body);
        QVERIFY2(dominantColour(shot, box).lightness() < 160, qPrintable(dominantColour(shot, box).name()));
        QVERIFY(lightestColour(shot, box).lightness() > 240);
        QTRY_VERIFY_WITH_TIMEOUT(visualItems(window()->contentItem(), "toastBody").isEmpty(), 10000);
    }

    // The page stack on its own: a page that arrives fades in and hides the one it covers once the fade is over, a
    // page that leaves is destroyed after fading out, an operation during a fade first brings it to its end, and a
    // replacement takes every page away.
    void pageStackHidesCoveredPagesAndDestroysLeavingOnes()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/app/PageStack.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *stack = qobject_cast<QQuickItem *>(root.get());
        stack->setSize(QSizeF(400, 300));
        stack->setProperty("duration", 60);
        const QVariant page = QStringLiteral("qrc:/qml/app/EmptyPage.qml");
        auto call = [&](const char *method, QVariantList args) {
            QVariant result;
            if (args.size() == 2)
                QMetaObject::invokeMethod(stack, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                          Q_ARG(QVariant, args[1]));
            else if (args.size() == 3)
                QMetaObject::invokeMethod(stack, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                          Q_ARG(QVariant, args[1]), Q_ARG(QVariant, args[2]));
            else
                QMetaObject::invokeMethod(stack, method, Q_RETURN_ARG(QVariant, result));
            return QPointer<QQuickItem>(result.value<QQuickItem *>());
        };
        auto settled = [&] { return !stack->property("busy").toBool(); };
        auto props = [](int id) { return QVariant(QVariantMap{{QStringLiteral("routeId"), id}}); };

        // The first page is shown at once: the window's first frame must not be an empty stack.
        const QPointer<QQuickItem> first = call("push", {page, props(1)});
        QVERIFY(first);
        QCOMPARE(first->property("routeId").toInt(), 1);
        QCOMPARE(first->size(), QSizeF(400, 300));
        QVERIFY(settled());
        QCOMPARE(first->opacity(), 1.0);
        const QPointer<QQuickItem> second = call("push", {page, props(2)});
        QVERIFY(stack->property("busy").toBool());
        QVERIFY(first->isVisible() && second->isVisible());
        QTRY_VERIFY(settled());
        QVERIFY(!first->isVisible());
        QCOMPARE(second->opacity(), 1.0);
        QCOMPARE(stack->property("currentItem").value<QQuickItem *>(), second.data());
        QCOMPARE(stack->property("depth").toInt(), 2);

        // A push while the last one still fades: that fade ends at once, so the page it covered is hidden.
        const QPointer<QQuickItem> third = call("push", {page, props(3)});
        const QPointer<QQuickItem> fourth = call("push", {page, props(4)});
        QVERIFY(!second->isVisible());
        QVERIFY(third->isVisible() && fourth->isVisible());
        QTRY_VERIFY(settled());
        QVERIFY(!third->isVisible());

        // Back: the page beneath shows again, the one that left is gone once it has faded.
        const QPointer<QQuickItem> left = call("pop", {});
        QCOMPARE(left.data(), fourth.data());
        QVERIFY(third->isVisible());
        QTRY_VERIFY(settled());
        QTRY_VERIFY(!fourth);
        QCOMPARE(third->opacity(), 1.0);
        QCOMPARE(stack->property("depth").toInt(), 3);

        // A replacement leaves only the new page.
        const QPointer<QQuickItem> only = call("replace", {page, props(5)});
        QTRY_VERIFY(settled());
        QTRY_VERIFY(!first && !second && !third);
        QCOMPARE(stack->property("depth").toInt(), 1);
        QCOMPARE(stack->property("currentItem").value<QQuickItem *>(), only.data());
        QVERIFY(only->isVisible());
        // The last page does not leave.
        QVERIFY(!call("pop", {}));
        QCOMPARE(stack->property("depth").toInt(), 1);
    }

    // The program as a teacher starts it, a few times in a row on this display: every start draws its first frame.
    // The display's driver is loaded ahead on a thread of the program's own, and the window waits for it; nothing of
    // that may keep the window from being made or from drawing.
    void everyStartOfTheProgramDrawsItsFirstFrame()
    {
        const QString binary = qEnvironmentVariable("QUORIN_BUILD_DIR") + QStringLiteral("/src/quorin");
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFile::exists(binary))
            QSKIP("needs the built program and an X display");
        for (int run = 0; run < 3; ++run) {
            QTemporaryDir settings;
            QProcess program;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("XDG_CONFIG_HOME", settings.path());
            env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true");
            program.setProcessEnvironment(env);
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.start(binary, {"--service-url", "https://127.0.0.1:9", "--network-check-host", "localhost"});
            QVERIFY(program.waitForStarted());
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("frame rendered") ||
                                         program.state() == QProcess::NotRunning,
                                     30000);
            output += program.readAll();
            QVERIFY2(output.contains("frame rendered"),
                     qPrintable(QString("start %1: %2").arg(run).arg(output.left(2000))));
            program.kill();
            program.waitForFinished(5000);
        }
    }

    void layoutFollowsAWindowResize()
    {
        window()->showNormal();
        window()->setGeometry(0, 0, 1366, 768);
        QTRY_COMPARE(DesignScale::instance()->wf(), 1366 / 1920.0);
        QCOMPARE(DesignScale::instance()->hf(), 768 / 1080.0);
        QVERIFY(waitForPagesSettled(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, "shell_login_1366");
        // The logo keeps its corner of the smaller window, and the form panel fits inside it.
        QString why;
        QVERIFY2(showsLoginLogo(window(), shot, &why), qPrintable(why));
        QQuickItem *logo = visualItems(window()->contentItem(), "loginLogo").value(0);
        QVERIFY(qAbs(sceneRect(logo).right() - (1366 - DesignScale::instance()->w(110))) <= 2);
        QQuickItem *panel = visualItems(window()->contentItem(), "loginPanel").value(0);
        QVERIFY(panel && QRect(0, 0, 1366, 768).contains(sceneRect(panel)));
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_shell.moc"

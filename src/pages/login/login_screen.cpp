#include "pages/login/login_screen.h"

#include "app/navigator.h"
#include "app/wall_picture_provider.h"
#include "components/custom_dialog.h"
#include "components/toast.h"
#include "entity/json_convert_content.h"
#include "pages/login/login_controller.h"
#include "utils/agent.h"
#include "utils/config.h"
#include "utils/event_bus.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"
#include "utils/usage_ticks.h"

#include <QDebug>
#include <QHostInfo>
#include <QQmlEngine>

#include <limits>

namespace {
// What the teacher is told whenever the service could not be reached: the client's own failure
// texts are English developer text and never reach the screen.
QString networkMessage()
{
    return QStringLiteral("网络不佳，请检查网络");
}

QString textField(const Agent::Json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}
} // namespace

LoginScreen::LoginScreen(QObject *parent)
    : QObject(parent)
    , m_backdrop(new LoginBackdrop(this))
{}

LoginController *LoginScreen::controller() const
{
    return InstanceRegistry::instance()->find<LoginController>();
}

void LoginScreen::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

OrderedJson LoginScreen::homeArgumentsFor(int bgIndex)
{
    return OrderedJson{{"id", ""}, {"name", ""}, {"mobile", ""}, {"displayName", ""}, {"bgIndex", bgIndex}};
}

void LoginScreen::signInTapped()
{
    const LoginController *form = controller();
    if (form && form->isPhoneValid() && form->isPasswordValid())
        loginPassword();
}

void LoginScreen::checkNetwork(std::function<void(bool usable)> done)
{
    QHostInfo::lookupHost(AppConfig::current().networkCheckHost, this, [done](const QHostInfo &info) {
        if (info.error() != QHostInfo::NoError) {
            // Every resolver failure is one of the socket layer: as far as signing in goes,
            // there is no network.
            qDebug().noquote() << "network check failed: " + info.errorString();
            done(false);
            return;
        }
        const auto addresses = info.addresses();
        done(!addresses.isEmpty() && !addresses.first().isNull());
    });
}

void LoginScreen::loginPassword()
{
    // One sign-in at a time: a second tap while the first is on its way would only meet the
    // service client's duplicate guard and toast its message.
    if (m_busy)
        return;
    setBusy(true);
    checkNetwork([this](bool usable) {
        if (!usable) {
            Toast::show(networkMessage());
            setBusy(false);
            return;
        }
        LoginController *form = controller();
        if (!form) {
            setBusy(false);
            return;
        }
        if (form->phoneController()->text().isEmpty()) {
            Toast::show(QStringLiteral("请输入手机号"));
            setBusy(false);
            return;
        }
        if (form->passwordController()->text().isEmpty()) {
            Toast::show(QStringLiteral("请输入密码"));
            setBusy(false);
            return;
        }
        sendLogin(form);
    });
}

void LoginScreen::sendLogin(LoginController *form)
{
    const QString deviceId = UsageTicks::getUuidStr();
    Agent::Json params = Agent::Json::object();
    params["mobile"] = form->phoneController()->text().toStdString();
    params["password"] = form->passwordController()->text().toStdString();
    params["device_id"] = deviceId.toStdString();
    params["app_version"] = QUORIN_VERSION;
    params["platform"] = "windows";
    agent().asyncCall(QStringLiteral("login"), params, this, [this, deviceId](const Agent::Json &result) {
        setBusy(false);
        if (Agent::isRefusal(result)) {
            const QString message = textField(result, "errmsg");
            Toast::show(message.isEmpty() ? QStringLiteral("登录失败") : message);
            return;
        }
        if (Agent::isTransportFailure(result)) {
            // The campus label is not asked for either: its call would only fail the same way and
            // tell the same thing a second time.
            Toast::show(networkMessage());
            return;
        }
        getAuthorizeAfterLogin(deviceId);
        if (!result.is_number_integer())
            return;
        const auto id = JsonConvert::wholeNumber(result, 0, std::numeric_limits<qint64>::max(),
                                                 JsonConvert::Fraction::Refuse);
        if (!id)
            return;
        const qint64 loginId = *id;
        StorageService::setInt(QStringLiteral("loginId"), loginId);
        if (LoginController *form = controller()) {
            form->phoneController()->clear();
            form->passwordController()->clear();
        }
        Navigator::instance()->replaceAll(QStringLiteral("home"), homeArgumentsFor(m_backdrop->bgIndex()));
        getChargeTick(loginId);
    });
}

void LoginScreen::getAuthorizeAfterLogin(const QString &deviceId)
{
    Agent::Json params = Agent::Json::object();
    params["device_id"] = deviceId.toStdString();
    // No context: the answer arrives after this screen has gone and still has to be stored.
    agent().asyncCall(QStringLiteral("siteNameGet"), params, nullptr, [](const Agent::Json &result) {
        qDebug().noquote() << "获取用户区域返回数据：" + QString::fromStdString(result.dump());
        if (result.is_object() && result.contains("errno")) {
            const auto &code = result["errno"];
            const bool zero = code.is_number() && code.get<double>() == 0;
            if (!zero) {
                if (Agent::isTransportFailure(result)) {
                    Toast::show(networkMessage());
                    return;
                }
                // A second call while the first is on its way: that one will store the label.
                if (code.is_number() && code.get<double>() == -1)
                    return;
                const QString message = textField(result, "errmsg");
                Toast::show(message.isEmpty() ? QStringLiteral("获取用户区域失败") : message);
                return;
            }
        }
        if (const auto label = siteLabel(result)) {
            StorageService::setString(QStringLiteral("site"), *label);
            eventBus().publish(std::make_shared<SiteLabelStored>());
        }
    });
}

std::optional<QString> LoginScreen::siteLabel(const OrderedJson &answer)
{
    const QString site = textField(answer, "site");
    if (site.isEmpty())
        return std::nullopt;
    return textField(answer, "province") + textField(answer, "city") + QStringLiteral("·") + site;
}

void LoginScreen::getChargeTick(qint64 loginId)
{
    UsageTicks::getChargeTick(loginId, &LoginScreen::minuteTickRefused);
}

void LoginScreen::minuteTickRefused(const QString &message)
{
    Navigator::instance()->replaceAll(QStringLiteral("login"));
    // The message goes over the sign-in screen, once the page switch (250 ms fade) has
    // settled, so it is not faded in with the page below it.
    Scheduler::instance()->singleShot(500, nullptr, [message]() {
        showCustomDialog(QString(), message, []() { UsageTicks::loginExitTick(); }, true, true);
    });
}

void LoginScreen::exitTick()
{
    UsageTicks::loginExitTick();
}

void registerLoginScreen()
{
    // The screen opens on its first photograph, decoded on the UI thread if it is not there yet
    // (it never opens on an empty layer): decoding it ahead lets that run beside the start-up.
    Navigator::registerRoute(QStringLiteral("login"), QUrl(QStringLiteral("qrc:/qml/pages/login/LoginPage.qml")), [] {
        WallPictureProvider::decodeAhead(LoginBackdrop::bgImages().at(LoginBackdrop::kFirstForeground));
    });
    InstanceRegistry::registerFactory(QStringLiteral("LoginController"), [] { return new LoginController; });
    qmlRegisterType<LoginScreen>("Quorin", 1, 0, "LoginScreen");
    qmlRegisterUncreatableType<LoginBackdrop>("Quorin", 1, 0, "LoginBackdrop", QStringLiteral("part of LoginScreen"));
    qmlRegisterUncreatableType<LoginController>("Quorin", 1, 0, "LoginController", QStringLiteral("from Registry"));
    qmlRegisterUncreatableType<TextEditingController>("Quorin", 1, 0, "TextEditingController",
                                                      QStringLiteral("part of a controller"));
    qmlRegisterUncreatableType<FocusNode>("Quorin", 1, 0, "FocusNode", QStringLiteral("part of a controller"));
}

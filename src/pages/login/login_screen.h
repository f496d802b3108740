#pragma once

#include "app/navigator.h"
#include "pages/login/login_backdrop.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class LoginController;

// The sign-in screen's own half in C++: the background timeline and the sign-in flow
// (network check, "login", campus label, the move to the home screen, the minute tick).
// The view creates one per screen; the form state is the registered LoginController.
class LoginScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoginBackdrop *backdrop READ backdrop CONSTANT)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit LoginScreen(QObject *parent = nullptr);

    LoginBackdrop *backdrop() const { return m_backdrop; }
    bool isBusy() const { return m_busy; }

    // The sign-in flow. The button calls it only when both entries are valid; Enter in the
    // password field always does.
    Q_INVOKABLE void loginPassword();
    // The sign-in button: does nothing until both entries are valid.
    Q_INVOKABLE void signInTapped();

    // Looks the network-check host up through the system resolver; `done` gets whether the
    // network is usable, on the UI thread.
    void checkNetwork(std::function<void(bool usable)> done);
    void getAuthorizeAfterLogin(const QString &deviceId);
    // Starts the minute tick; a refused tick signs the teacher out (see minuteTickRefused).
    static void getChargeTick(qint64 loginId);
    // The service refused a minute tick: back to sign-in at once, its message 500 ms later;
    // the exit tick is sent only once the teacher has confirmed the message.
    static void minuteTickRefused(const QString &message);
    static void exitTick();

    // The campus label stored from a "siteNameGet" answer: province + city + "·" + site, or
    // nothing when the answer names no site.
    static std::optional<QString> siteLabel(const OrderedJson &answer);
    // The arguments the home route is opened with.
    static OrderedJson homeArgumentsFor(int bgIndex);

signals:
    void busyChanged();

private:
    LoginController *controller() const;
    void setBusy(bool busy);
    void sendLogin(LoginController *form);

    LoginBackdrop *m_backdrop;
    bool m_busy = false;
};

// The sign-in screen's route ("login") and QML types; the program calls it once at start-up.
void registerLoginScreen();

#pragma once

#include "utils/scheduler.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Where dialogs go on screen. The shell's page stack implements it and installs itself, so
// this layer opens dialogs without knowing about the page stack.
class DialogHost
{
public:
    virtual ~DialogHost() = default;
    // Puts the dialog's view over the page on top; `onRemoved` runs once it has gone, however
    // it went. Returns the id to remove it by.
    virtual quint64 showDialog(QObject *dialog, const QUrl &view, std::function<void()> onRemoved) = 0;
    // Takes the dialog down; nothing when it has gone already.
    virtual void removeDialog(quint64 id) = 0;
};
void setDialogHost(DialogHost *host);

// The one confirmation dialog: a frosted panel with a confirm button ("确定") and, unless
// isOnlyConfirm, a cancel button and a close mark. It is an unnamed route on the page stack.
class CustomDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool isOnlyConfirm READ isOnlyConfirm CONSTANT)
    Q_PROPERTY(bool comfirmAutoClose READ comfirmAutoClose CONSTANT)
    Q_PROPERTY(bool closing READ isClosing NOTIFY closingChanged)
    Q_PROPERTY(int reverseDurationMs READ reverseDurationMs NOTIFY closingChanged)

public:
    static constexpr int kForwardMs = 1000;
    static constexpr int kReverseMs = 300;

    CustomDialog(QString cancelText, QString content, std::function<void()> onConfirm, bool comfirmAutoClose,
                 bool isOnlyConfirm, QObject *parent = nullptr);

    QString content() const { return m_content; }
    QString cancelText() const { return m_cancelText; }
    QString confirmText() const { return m_confirmText; }
    // Before the dialog is shown.
    void setConfirmText(const QString &text) { m_confirmText = text; }
    bool isOnlyConfirm() const { return m_isOnlyConfirm; }
    bool comfirmAutoClose() const { return m_comfirmAutoClose; }
    bool isClosing() const { return m_closing; }
    bool isOpen() const { return m_routeId != 0; }
    quint64 routeId() const { return m_routeId; }
    int reverseDurationMs() const { return m_reverseMs; }

    // Where the opening animation stands (0..1) at the given moment.
    qreal progressAt(qint64 nowMs) const;

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    // A tap on the dim layer: cancels, except that a confirm-only dialog ignores it.
    Q_INVOKABLE void tapOutside();
    // Runs the opening animation backwards from where it stands, then removes the route.
    Q_INVOKABLE void close();

    void attachRoute(DialogHost *host, quint64 routeId);
    // Called by the page stack once the dialog's route has gone.
    void onRouteRemoved();

signals:
    void closingChanged();
    // The dialog's route has left the stack (closed, or swept away by a whole-stack change).
    void closed();

private:

    QString m_cancelText;
    QString m_confirmText = QStringLiteral("确定");
    QString m_content;
    std::function<void()> m_onConfirm;
    bool m_comfirmAutoClose;
    bool m_isOnlyConfirm;
    bool m_closing = false;
    int m_reverseMs = kReverseMs;
    qint64 m_openedAtMs;
    DialogHost *m_host = nullptr;
    quint64 m_routeId = 0;
    Scheduler::TimerId m_closeTimer = 0;
};

// Opens the dialog over the page on top. The returned object lives until the dialog's route
// is gone (its `closed` signal); it must not be kept beyond that. An empty `confirmText` keeps "确定".
CustomDialog *showCustomDialog(const QString &cancelText, const QString &content, std::function<void()> onConfirm,
                               bool comfirmAutoClose = false, bool isOnlyConfirm = false,
                               const QString &confirmText = QString());

#include "components/custom_dialog.h"

#include <QDebug>
#include <QQmlEngine>

#include <cmath>

namespace {
DialogHost *g_dialogHost = nullptr;
} // namespace

void setDialogHost(DialogHost *host)
{
    g_dialogHost = host;
}

CustomDialog::CustomDialog(QString cancelText, QString content, std::function<void()> onConfirm, bool comfirmAutoClose,
                           bool isOnlyConfirm, QObject *parent)
    : QObject(parent)
    , m_cancelText(std::move(cancelText))
    , m_content(std::move(content))
    , m_onConfirm(std::move(onConfirm))
    , m_comfirmAutoClose(comfirmAutoClose)
    , m_isOnlyConfirm(isOnlyConfirm)
    , m_openedAtMs(Scheduler::instance()->nowMs())
{
}

qreal CustomDialog::progressAt(qint64 nowMs) const
{
    return qBound<qreal>(0, qreal(nowMs - m_openedAtMs) / kForwardMs, 1);
}

void CustomDialog::attachRoute(DialogHost *host, quint64 routeId)
{
    m_host = host;
    m_routeId = routeId;
}

void CustomDialog::confirm()
{
    if (m_closing || !isOpen())
        return;
    qDebug().noquote() << "zhixing===_handleConfirm";
    // The action may navigate away and so remove this dialog; keep it alive until we return.
    QPointer<CustomDialog> self(this);
    if (m_onConfirm)
        m_onConfirm();
    if (self && m_comfirmAutoClose) {
        qDebug().noquote() << "zhixing===_handleConfirm2222";
        close();
    }
}

void CustomDialog::cancel()
{
    close();
}

void CustomDialog::tapOutside()
{
    if (!m_isOnlyConfirm)
        cancel();
}

void CustomDialog::close()
{
    if (m_closing || !isOpen())
        return;
    // The reverse run takes 300 ms from fully open, proportionally less from part-way.
    m_reverseMs = int(std::ceil(progressAt(Scheduler::instance()->nowMs()) * kReverseMs));
    m_closing = true;
    emit closingChanged();
    m_closeTimer = Scheduler::instance()->singleShot(m_reverseMs, this, [this]() {
        m_closeTimer = 0;
        if (m_routeId && m_host)
            m_host->removeDialog(m_routeId);
    });
}

void CustomDialog::onRouteRemoved()
{
    if (m_closeTimer)
        Scheduler::instance()->cancel(m_closeTimer);
    m_closeTimer = 0;
    m_routeId = 0;
    emit closed();
    deleteLater();
}

CustomDialog *showCustomDialog(const QString &cancelText, const QString &content, std::function<void()> onConfirm,
                               bool comfirmAutoClose, bool isOnlyConfirm, const QString &confirmText)
{
    auto *dialog = new CustomDialog(cancelText, content, std::move(onConfirm), comfirmAutoClose, isOnlyConfirm);
    if (!confirmText.isEmpty())
        dialog->setConfirmText(confirmText);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    if (!g_dialogHost) {
        qWarning() << "no dialog host: the dialog is not shown";
        return dialog;
    }
    QPointer<CustomDialog> guard(dialog);
    const quint64 id = g_dialogHost->showDialog(
        dialog, QUrl(QStringLiteral("qrc:/qml/components/CustomDialog.qml")), [guard]() {
            if (guard)
                guard->onRouteRemoved();
        });
    dialog->attachRoute(g_dialogHost, id);
    return dialog;
}

/*
 * Keeps the sign-in form's state and judges its entries as they change. Between onStart and
 * onClose each text change runs _updateButtonState, which applies both rules and signals only the
 * results that differ. LoginScreen reads these flags before it signs in, and clears both fields
 * afterwards, which turns the flags false again.
 */
#include "pages/login/login_controller.h"

#include "utils/storage_service.h"

#include <QRegularExpression>

void TextEditingController::setText(const QString &text)
{
    // Writing the same text back emits nothing, so a field bound in both directions does not loop.
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void FocusNode::setHasFocus(bool focus)
{
    if (m_hasFocus == focus)
        return;
    m_hasFocus = focus;
    emit hasFocusChanged();
}

LoginController::LoginController(QObject *parent)
    : Controller(parent)
    , m_phone(new TextEditingController(this))
    , m_password(new TextEditingController(this))
    , m_phoneFocus(new FocusNode(this))
    , m_passwordFocus(new FocusNode(this))
{}

bool LoginController::phoneRule(const QString &text)
{
    // ASCII digits only: a full-width or other script's digit is no phone number.
    static const QRegularExpression rule(QStringLiteral("^1[3-9][0-9]{9}$"));
    return rule.match(text.trimmed()).hasMatch();
}

bool LoginController::passwordRule(const QString &text)
{
    static const QRegularExpression rule(QStringLiteral("^[a-zA-Z0-9]*$"));
    const QString trimmed = text.trimmed();
    // The pattern also matches an empty text, so the length check sets the minimum: "abc12" fails,
    // " abc123 " passes.
    return trimmed.size() >= 6 && rule.match(trimmed).hasMatch();
}

void LoginController::onStart()
{
    m_phoneListener = connect(m_phone, &TextEditingController::textChanged, this, &LoginController::_updateButtonState);
    m_passwordListener =
        connect(m_password, &TextEditingController::textChanged, this, &LoginController::_updateButtonState);
    getAuthorize();
}

void LoginController::onClose()
{
    disconnect(m_phoneListener);
    disconnect(m_passwordListener);
}

void LoginController::_updateButtonState()
{
    const bool phone = phoneRule(m_phone->text());
    const bool password = passwordRule(m_password->text());
    // Each flag is stored before its signal, so a receiver reads the new value.
    if (phone != m_isPhoneValid) {
        m_isPhoneValid = phone;
        emit isPhoneValidChanged();
    }
    if (password != m_isPasswordValid) {
        m_isPasswordValid = password;
        emit isPasswordValidChanged();
    }
}

void LoginController::getAuthorize()
{
    // A missing label reads as empty, which equals the initial value and emits nothing.
    const QString site = StorageService::getString(QStringLiteral("site")).value_or(QString());
    if (site == m_authorizedSite)
        return;
    m_authorizedSite = site;
    emit authorizedSiteChanged();
}

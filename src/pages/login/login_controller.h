#pragma once

#include "app/instance_registry.h"

#include <QObject>
#include <QString>

// The text of one input field, shared by the field on screen and the rules behind it.
// Clearing it here clears the field.
class TextEditingController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    using QObject::QObject;
    QString text() const { return m_text; }
    void setText(const QString &text);
    Q_INVOKABLE void clear() { setText(QString()); }

signals:
    void textChanged();

private:
    QString m_text;
};

// Keyboard focus of one field: the view reports it and follows requests for it.
class FocusNode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasFocus READ hasFocus WRITE setHasFocus NOTIFY hasFocusChanged)
public:
    using QObject::QObject;
    bool hasFocus() const { return m_hasFocus; }
    void setHasFocus(bool focus);
    Q_INVOKABLE void requestFocus() { emit focusRequested(); }

signals:
    void hasFocusChanged();
    void focusRequested();

private:
    bool m_hasFocus = false;
};

// State of the sign-in form: the number and password fields, their focus, whether each
// entry is acceptable, and the campus label of the authorisation line. Sends nothing.
class LoginController : public Controller
{
    Q_OBJECT
    Q_PROPERTY(TextEditingController *phoneController READ phoneController CONSTANT)
    Q_PROPERTY(TextEditingController *passwordController READ passwordController CONSTANT)
    Q_PROPERTY(FocusNode *phoneFocusNode READ phoneFocusNode CONSTANT)
    Q_PROPERTY(FocusNode *passwordFocusNode READ passwordFocusNode CONSTANT)
    Q_PROPERTY(bool isPhoneValid READ isPhoneValid NOTIFY isPhoneValidChanged)
    Q_PROPERTY(bool isPasswordValid READ isPasswordValid NOTIFY isPasswordValidChanged)
    Q_PROPERTY(QString authorizedSite READ authorizedSite NOTIFY authorizedSiteChanged)

public:
    explicit LoginController(QObject *parent = nullptr);

    TextEditingController *phoneController() const { return m_phone; }
    TextEditingController *passwordController() const { return m_password; }
    FocusNode *phoneFocusNode() const { return m_phoneFocus; }
    FocusNode *passwordFocusNode() const { return m_passwordFocus; }
    bool isPhoneValid() const { return m_isPhoneValid; }
    bool isPasswordValid() const { return m_isPasswordValid; }
    QString authorizedSite() const { return m_authorizedSite; }

    // The field rules, on the text as typed (surrounding white space does not count).
    static bool phoneRule(const QString &text);
    static bool passwordRule(const QString &text);

    void onStart() override;
    void onClose() override;

    void _updateButtonState();
    Q_INVOKABLE void getAuthorize();
    // Enter in the number field.
    Q_INVOKABLE void phoneSubmitted() { m_passwordFocus->requestFocus(); }

signals:
    void isPhoneValidChanged();
    void isPasswordValidChanged();
    void authorizedSiteChanged();

private:
    TextEditingController *m_phone;
    TextEditingController *m_password;
    FocusNode *m_phoneFocus;
    FocusNode *m_passwordFocus;
    bool m_isPhoneValid = false;
    bool m_isPasswordValid = false;
    QString m_authorizedSite;
    QMetaObject::Connection m_phoneListener;
    QMetaObject::Connection m_passwordListener;
};

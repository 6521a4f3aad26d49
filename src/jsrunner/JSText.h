#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <QString>
#include <QStringView>

#include <optional>

// Text between Qt and JavaScriptCore, which both hold UTF-16.
namespace JSText {

// Owns one engine string.
class String final
{
public:
    explicit String(QStringView text);
    explicit String(const char *latin1);
    ~String();
    String(const String &) = delete;
    String &operator=(const String &) = delete;

    JSStringRef get() const { return m_string; }

private:
    JSStringRef m_string;
};

QString toQString(JSStringRef string);
JSValueRef makeString(JSContextRef context, QStringView text);

// The value's ECMAScript ToString text. No value when the conversion throws
// (a Symbol, a toString that throws); the thrown value goes to *exception.
std::optional<QString> valueText(JSContextRef context, JSValueRef value, JSValueRef *exception = nullptr);

// Sets a plain, writable global property.
void setGlobal(JSContextRef context, const char *name, JSValueRef value);
void setGlobal(JSContextRef context, QStringView name, JSValueRef value);

// Gives the object an own, plain data property, whatever the name: a plain
// assignment to "__proto__" would instead replace the object's prototype.
// Only before a script runs, while Object.defineProperty is the engine's own.
void setOwnProperty(JSContextRef context, JSObjectRef object, QStringView name, JSValueRef value);

} // namespace JSText

#include "jsrunner/JSText.h"

#include <iterator>

namespace JSText {

String::String(QStringView text)
    : m_string(JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size())))
{ }

String::String(const char *latin1)
    : m_string(JSStringCreateWithUTF8CString(latin1))
{ }

String::~String()
{
    JSStringRelease(m_string);
}

QString toQString(JSStringRef string)
{
    return QString(
        reinterpret_cast<const QChar *>(JSStringGetCharactersPtr(string)), qsizetype(JSStringGetLength(string)));
}

JSValueRef makeString(JSContextRef context, QStringView text)
{
    return JSValueMakeString(context, String(text).get());
}

std::optional<QString> valueText(JSContextRef context, JSValueRef value, JSValueRef *exception)
{
    JSValueRef thrown = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &thrown);
    if (exception)
        *exception = thrown;
    if (!string)
        return std::nullopt;
    QString text = toQString(string);
    JSStringRelease(string);
    return text;
}

void setGlobal(JSContextRef context, const char *name, JSValueRef value)
{
    setGlobal(context, QString::fromLatin1(name), value);
}

void setGlobal(JSContextRef context, QStringView name, JSValueRef value)
{
    setOwnProperty(context, JSContextGetGlobalObject(context), name, value);
}

void setOwnProperty(JSContextRef context, JSObjectRef object, QStringView name, JSValueRef value)
{
    const String property(name);
    if (name != u"__proto__") {
        JSObjectSetProperty(context, object, property.get(), value, kJSPropertyAttributeNone, nullptr);
        return;
    }
    const JSObjectRef descriptor = JSObjectMake(context, nullptr, nullptr);
    JSObjectSetProperty(context, descriptor, String("value").get(), value, kJSPropertyAttributeNone, nullptr);
    for (const char *flag : {"writable", "enumerable", "configurable"}) {
        JSObjectSetProperty(context, descriptor, String(flag).get(), JSValueMakeBoolean(context, true),
            kJSPropertyAttributeNone, nullptr);
    }
    const auto member = [context](JSObjectRef owner, const char *memberName) {
        return JSValueToObject(
            context, JSObjectGetProperty(context, owner, String(memberName).get(), nullptr), nullptr);
    };
    const JSObjectRef defineProperty = member(member(JSContextGetGlobalObject(context), "Object"), "defineProperty");
    const JSValueRef arguments[] = {object, JSValueMakeString(context, property.get()), descriptor};
    JSObjectCallAsFunction(context, defineProperty, nullptr, std::size(arguments), arguments, nullptr);
}

} // namespace JSText

#include "jsrunner/JSText.h"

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
    JSObjectSetProperty(
        context, JSContextGetGlobalObject(context), String(name).get(), value, kJSPropertyAttributeNone, nullptr);
}

} // namespace JSText

#include "platform/DesktopPreferences.h"

#include <QPointer>

namespace {

class UnsetDesktopPreferences final : public DesktopPreferences
{
public:
    bool reduceMotion() const override { return false; }
    bool reduceTransparency() const override { return false; }
};

QPointer<DesktopPreferences> sharedPreferences;

} // namespace

DesktopPreferences::DesktopPreferences(QObject *parent)
    : QObject(parent)
{ }

DesktopPreferences::~DesktopPreferences() = default;

DesktopPreferences &DesktopPreferences::shared()
{
    static UnsetDesktopPreferences unset;
    return sharedPreferences ? *sharedPreferences : unset;
}

void DesktopPreferences::setShared(DesktopPreferences *preferences)
{
    sharedPreferences = preferences;
}

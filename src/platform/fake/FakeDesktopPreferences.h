#pragma once

#include "platform/DesktopPreferences.h"

// Desktop settings that the test sets and announces.
class FakeDesktopPreferences final : public DesktopPreferences
{
    Q_OBJECT

public:
    explicit FakeDesktopPreferences(bool reduceMotion = false, bool reduceTransparency = false)
        : m_reduceMotion(reduceMotion)
        , m_reduceTransparency(reduceTransparency)
    { }

    bool reduceMotion() const override { return m_reduceMotion; }
    bool reduceTransparency() const override { return m_reduceTransparency; }

    void setAndNotify(bool reduceMotion, bool reduceTransparency)
    {
        m_reduceMotion = reduceMotion;
        m_reduceTransparency = reduceTransparency;
        emit changed();
    }

private:
    bool m_reduceMotion;
    bool m_reduceTransparency;
};

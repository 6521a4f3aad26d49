#pragma once

#include <QObject>

// The desktop's display settings for people who find movement or see-through
// surfaces hard to bear. Views read them when they are built; changed() tells
// of a later change. A desktop that keeps no such setting reads false.
class DesktopPreferences : public QObject
{
    Q_OBJECT

public:
    ~DesktopPreferences() override;

    // Animations are to be left out: changes happen at once.
    virtual bool reduceMotion() const = 0;
    // Translucent surfaces are to be drawn opaque.
    virtual bool reduceTransparency() const = 0;

    // The instance the application wires at start; until then, and in tests
    // that wire none, a desktop without either setting.
    static DesktopPreferences &shared();
    static void setShared(DesktopPreferences *preferences);

signals:
    void changed();

protected:
    explicit DesktopPreferences(QObject *parent = nullptr);
};

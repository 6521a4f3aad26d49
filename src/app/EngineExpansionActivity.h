#pragma once

#include "app/ExpansionActivity.h"

class ExpansionEngine;

// The engine's expansion session, for Quick Search: one whose fill-in panel
// is open waits for the user, and Quick Search may open over it, so it does
// not count as under way.
class EngineExpansionActivity final : public ExpansionActivity
{
    Q_OBJECT

public:
    explicit EngineExpansionActivity(ExpansionEngine &engine, QObject *parent = nullptr);

    bool isUnderway() const override;

private:
    ExpansionEngine &m_engine;
};

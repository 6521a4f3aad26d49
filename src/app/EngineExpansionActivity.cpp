#include "app/EngineExpansionActivity.h"

#include "expansion/ExpansionEngine.h"
#include "expansion/FillInViewModel.h"

EngineExpansionActivity::EngineExpansionActivity(ExpansionEngine &engine, QObject *parent)
    : ExpansionActivity(parent)
    , m_engine(engine)
{
    connect(&engine, &ExpansionEngine::activeExpansionSessionChanged, this, &ExpansionActivity::underwayChanged);
    connect(&engine.fillInViewModel(), &FillInViewModel::isPresentedChanged, this, &ExpansionActivity::underwayChanged);
}

bool EngineExpansionActivity::isUnderway() const
{
    return m_engine.activeExpansionSession() && !m_engine.fillInViewModel().isPresented();
}

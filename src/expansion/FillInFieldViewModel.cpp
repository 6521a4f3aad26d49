#include "expansion/FillInFieldViewModel.h"

FillInFieldViewModel::FillInFieldViewModel(const FillInField &field, QObject *parent)
    : QObject(parent)
    , m_id(field.id)
    , m_name(field.name)
    , m_valueKey(field.valueKey)
    , m_type(field.type)
    // Never the field's value member: the panel starts from the default.
    , m_value(field.defaultValue)
{ }

void FillInFieldViewModel::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

void FillInFieldViewModel::addLinkedFieldId(const QUuid &id)
{
    m_linkedFieldIds.append(id);
    emit linkedFieldIdsChanged();
}

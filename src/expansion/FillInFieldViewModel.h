#pragma once

#include "macros/FillInField.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// The one editable value of the fill-in panel for one value key. Fields of a
// snippet that share a key ({{input:Name}} written twice) are answered by the
// same value: the first field makes this object, the later ones are only
// noted in linkedFieldIds. Main thread only.
class FillInFieldViewModel final : public QObject
{
    Q_OBJECT

public:
    // Takes the field's id, name, key and kind; the value starts as the
    // field's default.
    explicit FillInFieldViewModel(const FillInField &field, QObject *parent = nullptr);

    const QUuid &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &valueKey() const { return m_valueKey; }
    const FillInField::FillInType &type() const { return m_type; }

    const QString &value() const { return m_value; }
    void setValue(const QString &value);
    // A checkbox is on only for exactly "true".
    bool isOn() const { return m_value == u"true"; }

    const QList<QUuid> &linkedFieldIds() const { return m_linkedFieldIds; }
    void addLinkedFieldId(const QUuid &id);

signals:
    void valueChanged();
    void linkedFieldIdsChanged();

private:
    const QUuid m_id;
    const QString m_name;
    const QString m_valueKey;
    const FillInField::FillInType m_type;
    QString m_value;
    QList<QUuid> m_linkedFieldIds;
};

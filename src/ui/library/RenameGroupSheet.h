#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for a group's new name. Only an empty name is refused; the name is
// handed on as typed, spaces included.
class RenameGroupSheet final : public QDialog
{
    Q_OBJECT

public:
    explicit RenameGroupSheet(const QString &name, QWidget *parent = nullptr);

    QString name() const;

signals:
    void renamed(const QString &name);

private:
    QLineEdit *m_name;
    QPushButton *m_rename;
};

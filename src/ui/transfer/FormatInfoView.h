#pragma once

#include "transfer/SnippetImportSource.h"

#include <QWidget>

// One file extension a source's importer reads, in the formats box of the
// file step: a symbol over ".ext" over what the extension holds.
class FormatInfoView final : public QWidget
{
    Q_OBJECT

public:
    FormatInfoView(const QString &icon, const QString &title, const QString &description, QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    const QString &title() const { return m_title; }
    const QString &description() const { return m_description; }

    // The extensions each source reads, in the order they are shown.
    static QStringList supportedExtensions(SnippetImportSource source);
    // The box entry of one extension of the source.
    static FormatInfoView *forExtension(SnippetImportSource source, const QString &extension, QWidget *parent);
    static QString iconFor(const QString &extension);
    static QString descriptionFor(SnippetImportSource source, const QString &extension);

private:
    QString m_icon;
    QString m_title;
    QString m_description;
};

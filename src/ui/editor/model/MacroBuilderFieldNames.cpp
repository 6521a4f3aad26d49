#include "ui/editor/model/MacroBuilderFieldNames.h"

#include "base/UnicodeText.h"
#include "macros/MacroParser.h"

#include <QSet>

QStringList detectedFieldNames(QStringView content)
{
    QStringList names;
    QSet<QString> taken;
    for (const ParsedMacro &macro : MacroParser::parse(content)) {
        const std::optional<QString> name = fillInFieldName(macro.type);
        if (!name)
            continue;
        QString trimmedName = UnicodeText::trimmedWhitespace(*name);
        if (trimmedName.isEmpty() || taken.contains(trimmedName))
            continue;
        taken.insert(trimmedName);
        names.append(std::move(trimmedName));
    }
    return names;
}

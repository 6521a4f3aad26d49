#include "macros/ConditionalBlockProcessor.h"

#include "base/Graphemes.h"
#include "macros/MarkerCharacters.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ConditionalBlockProcessor {

namespace {

// The walker's state for the text outside any block or for one block.
struct Level
{
    bool isBlock;
    bool surrounding; // whether the enclosing level's text is kept
    bool active; // whether the current branch's text is kept
    bool taken; // whether a branch of this block was chosen already
};

} // namespace

bool isMarker(QChar character)
{
    return character.unicode() >= MarkerCharacters::conditionalIf
        && character.unicode() <= MarkerCharacters::conditionalEnd;
}

bool containsMarker(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) { return isMarker(character); });
}

QList<ParsedMacro> balancedConditionalMacros(const QList<ParsedMacro> &macros)
{
    std::vector<bool> kept(size_t(macros.size()), true);
    std::vector<std::vector<qsizetype>> openGroups; // each: the if, then its else-ifs and else
    for (qsizetype k = 0; k < macros.size(); ++k) {
        const MacroType &type = macros[k].type;
        if (std::holds_alternative<Macro::ConditionalIf>(type)) {
            openGroups.push_back({k});
        } else if (std::holds_alternative<Macro::ConditionalElseIf>(type)
            || std::holds_alternative<Macro::ConditionalElse>(type)) {
            if (openGroups.empty())
                kept[size_t(k)] = false;
            else
                openGroups.back().push_back(k);
        } else if (std::holds_alternative<Macro::ConditionalEnd>(type)) {
            if (openGroups.empty())
                kept[size_t(k)] = false;
            else
                openGroups.pop_back();
        }
    }
    for (const std::vector<qsizetype> &group : openGroups) {
        for (qsizetype k : group)
            kept[size_t(k)] = false;
    }
    if (std::all_of(kept.begin(), kept.end(), [](bool keep) { return keep; }))
        return macros;
    QList<ParsedMacro> balanced;
    for (qsizetype k = 0; k < macros.size(); ++k) {
        if (kept[size_t(k)])
            balanced.append(macros[k]);
    }
    return balanced;
}

ResolvedText resolve(QStringView text, const Variables &variables)
{
    using namespace MarkerCharacters;
    const QList<QStringView> characters = Graphemes::split(text);
    const qsizetype n = characters.size();
    ResolvedTextBuilder result(n);
    qsizetype i = 0;

    // Takes the condition text up to U+E004, which it consumes; no condition
    // when U+E007 or the end comes first (the U+E007 is left in place).
    const auto readCondition = [&](bool visible) -> std::optional<QString> {
        QString condition;
        while (i < n) {
            const char16_t marker = markerOf(characters[i]);
            if (marker == conditionEnd) {
                ++i;
                return condition;
            }
            if (marker == conditionalEnd)
                return std::nullopt;
            condition += characters[i++];
            result.record(i, visible);
        }
        return std::nullopt;
    };

    // Blocks nest as deep as the content's macros do; the levels live on the
    // heap so that no content can exhaust the call stack.
    std::vector<Level> levels {{false, true, true, false}};
    result.record(0, true);
    while (i < n) {
        Level &level = levels.back();
        switch (markerOf(characters[i])) {
        case conditionalEnd:
            ++i;
            result.record(i, level.surrounding);
            if (level.isBlock) {
                levels.pop_back();
                result.record(i, levels.back().active);
            }
            break;
        case conditionalElseIf: {
            ++i;
            result.record(i, level.active);
            const std::optional<QString> condition = readCondition(level.active);
            if (level.isBlock && level.surrounding) {
                if (!level.taken)
                    level.active = level.taken = condition && evaluateCondition(*condition, variables);
                else
                    level.active = false;
            }
            result.record(i, level.active);
            break;
        }
        case conditionalElse:
            ++i;
            if (level.isBlock) {
                level.active = level.surrounding && !level.taken;
                level.taken = true;
            }
            result.record(i, level.active);
            break;
        case conditionalIf: {
            ++i;
            const bool active = level.active;
            result.record(i, active);
            const std::optional<QString> condition = readCondition(active);
            if (!condition)
                break; // an if whose condition never closes is dropped
            result.record(i, active);
            const bool chosen = active && evaluateCondition(*condition, variables);
            levels.push_back({true, active, chosen, chosen});
            result.record(i, chosen);
            break;
        }
        case conditionEnd:
            ++i;
            result.record(i, level.active);
            break;
        default:
            if (level.active)
                result.append(characters[i]);
            ++i;
            result.record(i, level.active);
            break;
        }
    }
    // Blocks the text never closes run to its end.
    while (levels.size() > 1) {
        levels.pop_back();
        result.record(i, levels.back().active);
    }
    return result.take();
}

} // namespace ConditionalBlockProcessor

#pragma once

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

// Where a snippet with a caret mark must leave the keys typed on during its
// insertion, by the rule the product followed in the run, as its own log
// (ProductLog: TextInserter, CaretMove, KeyboardHold) tells:
// - the caret went back to the mark while the user's keys were held: all of
//   them land at the mark, in order;
// - the hold ended before the caret went back (the application took the
//   paste too late for it): the keys held until then follow the snippet's
//   end, in order; those typed before the hold and after the move land at
//   the mark. The move's count, over the text after the mark and those
//   keys, says how many were held; where they start among the keys typed is
//   not logged, so each start is allowed.
// Nothing else is exact: a run whose log tells no move is "untold".
namespace CaretMarkRule {

enum class Rule { atTheMark, lateHold, untold };

inline const char *nameOf(Rule rule)
{
    switch (rule) {
    case Rule::atTheMark:
        return "at the mark";
    case Rule::lateHold:
        return "late rule";
    case Rule::untold:
        return "untold";
    }
    return "";
}

struct Reading
{
    Rule rule = Rule::untold;
    // The texts the field may end as by that rule.
    QStringList expected;
    // Why the rule applies, in the product's own lines (the late rule), or
    // why none can be told.
    QString account;
};

// `beforeMark` is the field's earlier text and the snippet up to its mark.
inline Reading read(const QStringList &log, const QString &beforeMark, const QString &typedOn, const QString &afterMark)
{
    static const QRegularExpression moveBack(QStringLiteral(
        "(?:the field's caret went back|the field did not answer the caret's move back|arrow keys go back) (\\d+)"));
    const auto isHoldEnd = [](const QString &line) {
        return line.contains(QLatin1String("the user's keyboards are let go from"))
            || line.contains(QLatin1String("reached its ceiling"));
    };
    const auto holdEnd = std::find_if(log.cbegin(), log.cend(), isHoldEnd);
    for (auto line = log.cbegin(); line != log.cend(); ++line) {
        const QRegularExpressionMatch move = moveBack.match(*line);
        if (!move.hasMatch())
            continue;
        if (line < holdEnd)
            return {Rule::atTheMark, {beforeMark + typedOn + afterMark}, {}};
        const qsizetype held = move.captured(1).toLongLong() - afterMark.size();
        if (held < 0 || held > typedOn.size())
            return {Rule::untold, {}, QStringLiteral("the caret went back over neither the snippet nor keys typed on")};
        Reading late {Rule::lateHold, {}, {}};
        for (qsizetype start = 0; start + held <= typedOn.size(); ++start)
            late.expected.append(
                beforeMark + typedOn.left(start) + typedOn.mid(start + held) + afterMark + typedOn.mid(start, held));
        static const QRegularExpression why(
            QStringLiteral("ends before|did not fetch|took the pasted content|done with the pasted text|ceiling"));
        QStringList reasons;
        for (auto said = log.cbegin(); said != line; ++said) {
            if (why.match(*said).hasMatch())
                reasons.append(*said);
        }
        late.account = QStringLiteral("%1 held: ").arg(held) + reasons.join(QStringLiteral(" / "));
        return late;
    }
    return {Rule::untold, {}, QStringLiteral("the log tells no move of the caret to its mark")};
}

} // namespace CaretMarkRule

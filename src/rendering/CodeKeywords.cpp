#include "rendering/CodeKeywords.h"

namespace {

QStringView keywordLine(CodeLanguage language)
{
    switch (language) {
    case CodeLanguage::Auto:
    case CodeLanguage::Swift:
        return u"import func let var struct class enum protocol extension actor nonisolated private fileprivate "
               u"internal public open static final override mutating init deinit self Self super return if else "
               u"guard switch case default for in while repeat break continue where try catch throw throws "
               u"rethrows async await some any true false nil defer inout typealias associatedtype";
    case CodeLanguage::JavaScript:
    case CodeLanguage::TypeScript:
        return u"import export from function const let var class extends return if else switch case default for of "
               u"in while do break continue try catch finally throw async await new this super typeof instanceof "
               u"true false null undefined interface type enum implements readonly public private protected";
    case CodeLanguage::Python:
        return u"def class import from as return yield if elif else for in while break continue pass try except "
               u"finally raise with async await lambda True False None and or not is global nonlocal assert del "
               u"match case";
    case CodeLanguage::Bash:
        return u"if then else elif fi for in do done while until case esac function return exit export local "
               u"readonly set unset shift echo printf read source";
    case CodeLanguage::Json:
        return u"true false null";
    case CodeLanguage::Html:
        return u"DOCTYPE html head body div span script style a p ul li";
    case CodeLanguage::Css:
        return u"display position flex grid color background margin padding border font width height important "
               u"media keyframes";
    case CodeLanguage::Sql:
        return u"SELECT FROM WHERE INSERT INTO VALUES UPDATE SET DELETE CREATE TABLE ALTER DROP INDEX VIEW JOIN "
               u"INNER LEFT RIGHT FULL ON GROUP BY ORDER ASC DESC HAVING LIMIT OFFSET UNION ALL DISTINCT AS AND OR "
               u"NOT NULL IS IN EXISTS BETWEEN LIKE CASE WHEN THEN ELSE END PRIMARY KEY";
    case CodeLanguage::Go:
        return u"package import func var const type struct interface map chan return if else switch case default "
               u"for range go select defer break continue fallthrough true false nil";
    case CodeLanguage::Rust:
        return u"fn let mut const static struct enum trait impl pub mod use crate self super where return if else "
               u"match for in while loop break continue async await move ref type unsafe extern true false Some "
               u"None Ok Err";
    case CodeLanguage::C:
        return u"int long short char float double void bool unsigned signed const static extern struct enum union "
               u"typedef sizeof return if else switch case default for while do break continue goto class "
               u"namespace template typename public private protected virtual override nullptr true false";
    case CodeLanguage::Java:
        return u"package import class interface enum record extends implements public private protected static "
               u"final abstract synchronized void int long double float boolean char byte short var new this super "
               u"return if else switch case default for while do break continue try catch finally throw throws "
               u"true false null";
    case CodeLanguage::Kotlin:
        return u"package import fun val var class interface object data sealed enum open override private "
               u"protected public internal companion suspend return if else when for in while do break continue "
               u"try catch finally throw is as null true false";
    case CodeLanguage::CSharp:
        return u"using namespace class struct interface enum record public private protected internal static "
               u"readonly const virtual override abstract sealed async await void var int long double float bool "
               u"string object new this base return if else switch case default for foreach in while do break "
               u"continue try catch finally throw null true false";
    case CodeLanguage::Ruby:
        return u"def end class module include extend require attr_accessor attr_reader attr_writer return yield if "
               u"elsif else unless case when while until for in do break next begin rescue ensure raise self super "
               u"true false nil";
    case CodeLanguage::Php:
        return u"namespace use class interface trait extends implements public private protected static final "
               u"abstract function fn const return if elseif else switch case default match for foreach as while "
               u"do break continue try catch finally throw new echo true false null";
    case CodeLanguage::Yaml:
        return u"true false null yes no on off";
    case CodeLanguage::Plain:
        break;
    }
    return {};
}

} // namespace

QStringList codeKeywords(CodeLanguage language)
{
    return keywordLine(language).toString().split(u' ', Qt::SkipEmptyParts);
}

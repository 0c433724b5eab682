// The panel's search field: any text the user types or pastes.
#include "Engine/Search/SearchQueryParser.h"
#include "FuzzSupport.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    const QList<SearchQueryParser::Token> tokens = SearchQueryParser::tokens(text);
    const QList<qsizetype> bounds = unicode::graphemeBoundaries(text);
    qsizetype previousEnd = 0;
    std::optional<QString> firstApp;
    std::optional<ClipKind> firstKind;
    for (const SearchQueryParser::Token& t : tokens) {
        // In text order, not overlapping, non-empty, on character boundaries.
        FUZZ_CHECK(t.range.lower >= previousEnd);
        FUZZ_CHECK(t.range.upper > t.range.lower);
        FUZZ_CHECK(t.range.upper <= text.size());
        FUZZ_CHECK(bounds.contains(t.range.lower) && bounds.contains(t.range.upper));
        previousEnd = t.range.upper;
        if (const auto* app = std::get_if<SearchQueryParser::Token::App>(&t.kind)) {
            FUZZ_CHECK(text.at(t.range.lower) == QLatin1Char('@'));
            FUZZ_CHECK(!app->name.isEmpty());
            if (!firstApp)
                firstApp = app->name;
        } else if (const auto* type = std::get_if<SearchQueryParser::Token::Type>(&t.kind)) {
            if (!firstKind)
                firstKind = type->kind;
        }
    }
    const SearchQuery query = SearchQueryParser::parse(text);
    FUZZ_CHECK(query.app == firstApp);
    FUZZ_CHECK(query.kind == firstKind);
    // Words joined by single spaces. Words are made of characters, so a character that merely contains a space
    // (a prepended mark joins the space after it) may stand at either end; a character of white space only may not.
    const QList<qsizetype> qb = unicode::graphemeBoundaries(query.text);
    auto blank = [&](qsizetype i) {
        for (qsizetype u = qb[i]; u < qb[i + 1]; ++u)
            if (!query.text.at(u).isSpace())
                return false;
        return true;
    };
    const qsizetype characters = qb.size() - 1;
    if (characters > 0) {
        FUZZ_CHECK(!blank(0) && !blank(characters - 1));
        for (qsizetype i = 0; i + 1 < characters; ++i)
            FUZZ_CHECK(!(blank(i) && blank(i + 1)));
    }
    FUZZ_CHECK(query.text.size() <= text.size());
    return 0;
}

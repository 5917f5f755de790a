/*
 * Resolves URI references against the part that holds them, working on strings alone.
 * resolvePartName makes the part absolute, lets resolveReference merge the two and drop dot
 * segments, then removes the leading slash again. Percent-decoding is a separate step for the
 * caller to run on the resolved name, so an escaped slash or dot never takes part in the
 * resolution.
 */
#include "finance/data/statement_import/part_names.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <stdexcept>

namespace finance {

namespace {

// RFC 3986 5.2.4. The input is consumed through a view, so a long target
// costs linear time rather than a copy of the rest at every segment.
QString removeDotSegments(const QString& source)
{
    // Static because input may end up viewing this string; a temporary would leave the view
    // dangling.
    static const QString root = QStringLiteral("/");
    QStringView input(source);
    QString output;
    while (!input.isEmpty()) {
        if (input.startsWith(u"../")) {
            input = input.mid(3);
        } else if (input.startsWith(u"./")) {
            input = input.mid(2);
        } else if (input.startsWith(u"/./")) {
            input = input.mid(2);
        } else if (input == u"/.") {
            input = root;
        } else if (input.startsWith(u"/../") || input == u"/..") {
            // For "/xl/worksheets/../media/a.png" the output is "/xl/worksheets" here; input
            // becomes "/media/a.png", output is cut to "/xl", and the result is "/xl/media/a.png".
            // Surplus ".." steps stop at an empty output.
            input = input.size() == 3 ? QStringView(root) : input.mid(3);
            const auto cut = output.lastIndexOf(u'/');
            output.truncate(cut < 0 ? 0 : cut);
        } else if (input == u"." || input == u"..") {
            input = {};
        } else {
            // Searching from 1 keeps a leading slash with its segment and makes each pass consume
            // at least one character, so the loop ends.
            const auto next = input.indexOf(u'/', input.startsWith(u'/') ? 1 : 0);
            const auto length = next < 0 ? input.size() : next;
            output += input.left(length);
            input = input.mid(length);
        }
    }
    return output;
}

} // namespace

bool hasSchemeOrAuthority(const QString& reference)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    return reference.startsWith(QLatin1String("//")) || scheme.match(reference).hasMatch();
}

QString resolveReference(const QString& basePath, const QString& reference)
{
    QString rest = reference;
    QString fragment;
    QString query;
    bool hasFragment = false;
    bool hasQuery = false;
    // The fragment goes first, because a "?" after "#" belongs to the fragment.
    if (const auto hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
        hasFragment = true;
    }
    if (const auto mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
        hasQuery = true;
    }
    QString path;
    if (hasSchemeOrAuthority(reference)) {
        path = rest; // an absolute URI stays what it is (callers refuse or miss it)
    } else if (rest.isEmpty()) {
        path = basePath;
    } else if (rest.startsWith(u'/')) {
        path = removeDotSegments(rest);
    } else {
        const auto slash = basePath.lastIndexOf(u'/');
        path = removeDotSegments(basePath.left(slash + 1) + rest);
    }
    if (hasQuery) {
        path += u'?' + query;
    }
    if (hasFragment) {
        path += u'#' + fragment;
    }
    return path;
}

QString resolvePartName(const QString& part, const QString& target)
{
    auto resolved = resolveReference(QStringLiteral("/") + part, target);
    if (resolved.startsWith(u'/')) {
        resolved.remove(0, 1);
    }
    return resolved;
}

QString percentDecodeUtf8(const QString& text)
{
    const auto bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    // Stateless makes a sequence cut off at the end count as an error instead of being held for
    // more input. The conversion runs on assignment to QString, so hasError() has to come after
    // it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw std::runtime_error("part name is not UTF-8 after percent-decoding");
    }
    return decoded;
}

QString relationshipsPartName(const QString& part)
{
    const auto slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace finance

#pragma once

#include <QString>

namespace finance {

// Package part names are URI references (RFC 3986) resolved against the part
// that names them; none of them is ever a filesystem path.

bool hasSchemeOrAuthority(const QString& reference);
// `reference` resolved against the absolute path `basePath`, recomposed with
// the reference's query and fragment; no percent-decoding.
QString resolveReference(const QString& basePath, const QString& reference);
// The part name of `target` named by `part` (the leading "/" removed), not decoded.
QString resolvePartName(const QString& part, const QString& target);
// Percent-decoding as strict UTF-8; fails (not a format failure) on a malformed sequence.
QString percentDecodeUtf8(const QString& text);
// xl/worksheets/sheet1.xml → xl/worksheets/_rels/sheet1.xml.rels
QString relationshipsPartName(const QString& part);

} // namespace finance

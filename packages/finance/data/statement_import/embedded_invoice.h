#pragma once

#include "foundation/core/picked_file.h"

#include <QByteArray>
#include <QString>

namespace finance {

// Turns one file embedded in a proof column (a picture part, or an OLE object
// wrapping the document in a compound file and perhaps a packaged-file
// stream) into a complete PNG, JPEG or PDF file named after the embedded
// file's own name where it carries one. A bad file is a format failure.
foundation::PickedFile embeddedInvoice(const QString& partName, const QByteArray& bytes);

} // namespace finance

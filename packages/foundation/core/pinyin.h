#pragma once

#include <QString>

namespace foundation {

// The text with every run of Chinese characters read as pinyin: toneless
// syllables joined without a separator, ü written v, known phrases read as
// phrases (银行 is yinhang, not yinxing), traditional characters read as their
// simplified forms, and a character without a known reading written as one
// space. Everything else is kept as it is. Safe to call from any thread.
QString pinyinReading(const QString& text);

namespace detail {
// The same reading by ICU's transliterators themselves, whose rules
// pinyinReading looks up in place; what it falls back on where ICU's data
// holds rules of another shape, and what the tests compare it with.
QString transliteratedPinyinReading(const QString& text);
} // namespace detail

} // namespace foundation

// The phrase table is a generated resource; this unit only gives the library a body.
namespace corvane_pinyin_phrases_anchor {
int anchor = 0;
}

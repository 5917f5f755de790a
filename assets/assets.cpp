// The resources themselves are generated; this unit only gives the library a body.
namespace corvane_assets_anchor {
int anchor = 0;
}

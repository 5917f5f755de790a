/*
 * Proves that the streaming XML scanner gives the same events, or refuses the same input, however
 * its bytes are cut into chunks. Recorder turns the handler calls into one string, scan drives a
 * scanner over a list of chunks, and splits supplies the ways to cut a document. Most tests walk a
 * table of documents through all those cuts and compare the text or the failure message. The rest
 * press on size: tokens of megabytes, text and bad bytes at each place of an eight-byte word, and
 * the cap on attributes. A scanner is fed its chunks in order and then finished once; each run
 * takes a fresh one.
 */
#include "finance/data/statement_import/xml_scanner.h"

#include "foundation/core/format_failure.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>

#include <string>
#include <vector>

using namespace finance;

namespace {

// Writes every event as text, so a whole document's events compare as one string.
struct Recorder {
    std::string log;
    // True while text calls follow one another, so that a run logs a single opening quote. Tags
    // clear it; comments and instructions reach no handler method, so text on both sides of them
    // reads as one run.
    bool inText = false;

    // Names are logged as qualified|local, which shows where the scanner splits the prefix off:
    // x:ws gives x:ws|ws.
    void startElement(const XmlScanTag& tag)
    {
        inText = false;
        log += "<" + std::string(tag.name.qualified) + "|" + std::string(tag.name.local);
        for (auto* a = tag.begin; a != tag.end; ++a) {
            log += " " + std::string(a->name.qualified) + "|" + std::string(a->name.local) + "=[" + std::string(a->value) + "]";
        }
        log += tag.selfClosing ? "/>" : ">";
    }
    // A self-closing tag brings no call here: the expected events for <c/> end in "/>" with no
    // "</c>" after it.
    void endElement(const XmlScanName& name)
    {
        inText = false;
        log += "</" + std::string(name.qualified) + ">";
    }
    void text(std::string_view bytes)
    {
        // Text may come in pieces, wherever a chunk ended.
        if (!inText) {
            log += "'";
        }
        log += bytes;
        inText = true;
    }
};

// Errors that only the end can reveal, such as an element left open or a character cut short, have
// to come from finish(), so leaving it out would let truncated documents pass.
std::string scan(const std::vector<std::string_view>& chunks)
{
    Recorder recorder;
    XmlScanner<Recorder> scanner(recorder);
    for (const auto chunk : chunks) {
        scanner.feed(chunk);
    }
    scanner.finish();
    return recorder.log;
}

// The document whole, split at every position, and one byte at a time.
std::vector<std::vector<std::string_view>> splits(std::string_view document)
{
    std::vector<std::vector<std::string_view>> all{{document}};
    for (std::size_t at = 1; at < document.size(); ++at) {
        all.push_back({document.substr(0, at), document.substr(at)});
    }
    std::vector<std::string_view> bytes;
    for (std::size_t at = 0; at < document.size(); ++at) {
        bytes.push_back(document.substr(at, 1));
    }
    all.push_back(bytes);
    return all;
}

// Other exceptions pass through and fail the test. Success gives a marker that matches neither
// message prefix below, so an accepted document cannot be mistaken for a refused one.
QString failureOf(const std::vector<std::string_view>& chunks)
{
    try {
        scan(chunks);
    } catch (const foundation::FormatFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

// The two kinds of refusal: malformed markup, where a detail follows this prefix, and bytes that
// are not UTF-8, where the message is complete as it stands.
const QString kXml = QStringLiteral("表格 XML 格式错误：");
const QString kUtf8 = QStringLiteral("表格内容不是有效的 UTF-8 文本");

} // namespace

TEST(XmlScanner, EventsAreTheSameWhereverTheChunksEnd)
{
    // Some results are easy to misread. A name that starts with a colon has no prefix, so :odd
    // stays whole, while a: has an empty local name. CDATA ends at the first ]]>, so its last two
    // brackets are content, and they do not join the later d]> into a forbidden ]]>. In an
    // attribute a written tab or line end becomes one space, but &#10; stays a line feed.
    const struct {
        const char* name;
        std::string document;
        std::string events;
    } cases[] = {
        {"declaration, prefixes, self-closing",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:ws xmlns:x=\"u\" :odd='1' a:=\"2\"><c r=\"A1\"/></x:ws>\n",
         "<x:ws|ws xmlns:x|x=[u] :odd|:odd=[1] a:|=[2]><c|c r|r=[A1]/></x:ws>"},
        {"entities and references",
         "<t a=\"&lt;&amp;&#x41;&#66;&quot;&apos;\">&lt;&gt;&amp;&quot;&apos;&#x4E2D;&#25991;&#x1F600;&#00065;</t>",
         "<t|t a|a=[<&AB\"']>'<>&\"'中文😀A</t>"},
        {"CDATA, comments and instructions inside",
         "<t><![CDATA[a<b>&amp;]]]]><!-- c - --><?pi x?>d]></t>", "<t|t>'a<b>&amp;]]d]></t>"},
        {"line ends and attribute white space",
         "<t a=\"x\ty\r\nz&#10;\">1\r\n2\r3\n</t>", "<t|t a|a=[x y z\n]>'1\n2\n3\n</t>"},
        {"multi-byte text and names", "<表 名=\"值\">中文ü😀</表>", "<表|表 名|名=[值]>'中文ü😀</表>"},
        {"white space around the root", " \n<a ></a >\n<!-- after --> ", "<a|a></a>"},
    };
    for (const auto& c : cases) {
        for (const auto& chunks : splits(c.document)) {
            std::string events;
            try {
                events = scan(chunks);
            } catch (const foundation::FormatFailure& failure) {
                // A failure becomes text as well, so an unexpected refusal is reported with its
                // case name and chunk count.
                events = "failure: " + failure.message().toStdString();
            }
            ASSERT_EQ(events, c.events) << c.name << " in " << chunks.size() << " chunks";
        }
    }
}

TEST(XmlScanner, MalformedMarkupIsRefusedWhereverTheChunksEnd)
{
    // Only the start of the message is compared, enough to tell bad markup from bad encoding. The
    // NUL case passes its length of 8, as a plain C string would end at the zero byte.
    const struct {
        const char* name;
        std::string document;
        QString prefix;
    } cases[] = {
        {"empty", "", kXml},
        {"prolog only", "<?xml version=\"1.0\"?><!-- x -->", kXml},
        {"unclosed element", "<a><b></b>", kXml},
        {"mismatched end", "<a><b></a></b>", kXml},
        {"end without start", "</a>", kXml},
        {"second root", "<a/><b/>", kXml},
        {"text before the root", "x<a/>", kXml},
        {"text after the root", "<a/>x", kXml},
        {"reference outside the root", "&amp;<a/>", kXml},
        {"]]> in text", "<a>x]]>y</a>", kXml},
        {"]]> split by nothing else", "<a>]]></a>", kXml},
        {"< in an attribute", "<a b=\"<\"/>", kXml},
        {"attribute twice", "<a b=\"1\" b=\"2\"/>", kXml},
        {"attribute without quotes", "<a b=1/>", kXml},
        {"attribute without value", "<a b/>", kXml},
        {"attributes without space", "<a b=\"1\"c=\"2\"/>", kXml},
        {"unterminated value", "<a b=\"1/>", kXml},
        {"name starting with a digit", "<1a/>", kXml},
        {"empty end name", "<a></ >", kXml},
        {"junk in an end tag", "<a></a b>", kXml},
        {"slash without >", "<a/ >", kXml},
        {"undeclared entity", "<a>&nbsp;</a>", kXml},
        {"truncated entity at the end", "<a>&amp", kXml},
        {"truncated reference before markup", "<a>&#65</a>", kXml},
        {"unterminated long reference", "<a>&#000000000000000000000000000000000065;</a>", kXml},
        {"empty reference", "<a>&#;</a>", kXml},
        {"empty hex reference", "<a>&#x;</a>", kXml},
        {"reference to NUL", "<a>&#0;</a>", kXml},
        {"reference to a surrogate", "<a>&#xD800;</a>", kXml},
        {"reference beyond Unicode", "<a>&#x110000;</a>", kXml},
        {"upper-case hex marker", "<a>&#X41;</a>", kXml},
        {"bad reference in an attribute", "<a b=\"&bogus;\"/>", kXml},
        {"unterminated comment", "<a><!-- x </a>", kXml},
        {"-- in a comment", "<a><!-- x -- y --></a>", kXml},
        {"comment ending in ---", "<a><!-- x ---></a>", kXml},
        {"unterminated CDATA", "<a><![CDATA[ x </a>", kXml},
        {"CDATA outside the root", "<![CDATA[x]]><a/>", kXml},
        {"document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", kXml},
        {"unknown declaration", "<a><!ELEMENT a ANY></a>", kXml},
        {"declaration not at the start", " <?xml version=\"1.0\"?><a/>", kXml},
        {"declaration spelt otherwise", "<?XML version=\"1.0\"?><a/>", kXml},
        {"instruction without target", "<a><? x?></a>", kXml},
        {"control character", "<a>\x01</a>", kXml},
        {"NUL byte", std::string("<a>\0</a>", 8), kXml},
        {"U+FFFE", "<a>\xEF\xBF\xBE</a>", kXml},
        {"invalid UTF-8", "<a>\xC3\x28</a>", kUtf8},
        {"overlong UTF-8", "<a>\xC0\xAF</a>", kUtf8},
        {"UTF-8 surrogate", "<a>\xED\xA0\x80</a>", kUtf8},
        {"UTF-8 beyond Unicode", "<a>\xF4\x90\x80\x80</a>", kUtf8},
        {"stray continuation byte", "<a>\x80</a>", kUtf8},
        {"UTF-8 cut at the end", "<a>\xE4\xB8", kUtf8},
        {"invalid UTF-8 in a name", "<a\xFF/>", kUtf8},
    };
    for (const auto& c : cases) {
        for (const auto& chunks : splits(c.document)) {
            const auto failure = failureOf(chunks);
            ASSERT_TRUE(failure.startsWith(c.prefix)) << c.name << " in " << chunks.size() << " chunks: "
                                                      << failure.toStdString();
        }
    }
}

TEST(XmlScanner, LongTokensOverManyChunksCostTheirLength)
{
    // A tag, a text, a comment and a CDATA section of megabytes each, fed in
    // small chunks: each byte is looked at a bounded number of times.
    const std::string value(4 << 20, 'v');
    // The '>' inside the quotes of c must not end the tag, even though the tag is spread over
    // thousands of chunks.
    const std::string document = "<a b=\"" + value + "\" c='>'>" + value + "<!--" + value + "--><![CDATA[" + value
        + "]]></a>";
    QElapsedTimer clock;
    clock.start();
    Recorder recorder;
    XmlScanner<Recorder> scanner(recorder);
    for (std::size_t at = 0; at < document.size(); at += 1000) {
        scanner.feed(std::string_view(document).substr(at, 1000));
    }
    scanner.finish();
    EXPECT_LT(clock.elapsed(), 3000);
    // Compared inside EXPECT_TRUE so that a mismatch prints 40 characters and not megabytes. The
    // comment leaves no trace, and the text and the CDATA section join into one run.
    EXPECT_TRUE(recorder.log == "<a|a b|b=[" + value + "] c|c=[>]>'" + value + value + "</a>") << recorder.log.substr(0, 40);

    std::string many = "<a";
    // Runs from 0 to 4096 inclusive: 4097 attributes, one more than the cap.
    for (int i = 0; i <= 4096; ++i) {
        many += " a" + std::to_string(i) + "=\"\"";
    }
    EXPECT_TRUE(failureOf({many + "/>"}).startsWith(kXml));
    // Below the cap, many attributes are still checked for repeats.
    std::string repeated = "<a";
    for (int i = 0; i < 100; ++i) {
        repeated += " a" + std::to_string(i) + "=\"\"";
    }
    EXPECT_EQ(failureOf({repeated + "/>"}), QStringLiteral("<no failure>"));
    // a50 is already among a0 to a99, so the extra one is a repeat far from its first use.
    EXPECT_TRUE(failureOf({repeated + " a50=\"\"/>"}).startsWith(kXml));
}

TEST(XmlScanner, TextRunsEndWhereverTheyStandInAWord)
{
    // Text is skipped a word at a time: what ends a run, or must not, at every
    // place of two words, wherever the chunks end. The bytes C2 BC, C2 BE and
    // C2 A6 ("¼", "¾", "¦") differ from "<", ">" and "&" only in the high bit.
    const auto check = [](const std::string& before, const std::string& after) {
        const struct {
            std::string marker;
            std::string events;
        } cases[] = {
            {"&amp;", "<t|t>'" + before + "&" + after + "</t>"},
            {"<b/>", "<t|t>" + (before.empty() ? "" : "'" + before) + "<b|b/>'" + after + "</t>"},
            {">", "<t|t>'" + before + ">" + after + "</t>"},
            {"]>", "<t|t>'" + before + "]>" + after + "</t>"},
            {"", "<t|t>'" + before + after + "</t>"},
        };
        for (const auto& c : cases) {
            const auto document = "<t>" + before + c.marker + after + "</t>";
            for (const auto& chunks : splits(document)) {
                ASSERT_EQ(scan(chunks), c.events) << document << " in " << chunks.size() << " chunks";
            }
        }
        // The one sequence that must stop a run with an error, checked by its full message so that
        // no other refusal can pass for it.
        const auto refused = "<t>" + before + "]]>" + after + "</t>";
        for (const auto& chunks : splits(refused)) {
            ASSERT_EQ(failureOf(chunks), kXml + "']]>' in text.") << refused << " in " << chunks.size() << " chunks";
        }
    };
    for (const std::string filler : {"abcdefghijklmnopqrst", "ab¼c¾d¦efghijklmnopq"}) {
        // Offsets 0 to 17 cover two eight-byte words and a little beyond. Both fillers are longer
        // than that, so after is never empty, as the expected events above assume.
        for (std::size_t at = 0; at <= 17; ++at) {
            // Continuation bytes have the form 10xxxxxx. In the second filler this skips offsets
            // 3, 6 and 9, where a marker would tear a character and make the document invalid for
            // another reason.
            if ((static_cast<unsigned char>(filler[at]) & 0xC0) != 0x80) {  // not inside a character
                check(filler.substr(0, at), filler.substr(at));
            }
        }
    }
}

TEST(XmlScanner, UnreadableBytesAreFoundAtEveryPlaceOfAWord)
{
    // The UTF-8 check takes eight ASCII bytes at a time: a byte it must stop
    // at, at each place of two words, split anywhere.
    const std::string ascii = "abcdefghijklmnopq";
    const struct {
        const char* name;
        std::string bytes;
        QString failure;  // empty: accepted
    } cases[] = {
        {"two-byte character", "é", {}},
        {"three-byte character", "中", {}},
        {"four-byte character", "😀", {}},
        {"tab and line feed", "\t\n", {}},
        {"lone continuation byte", "\x80", kUtf8},
        {"truncated character", "\xE4\xB8", kUtf8},
        {"byte never in UTF-8", "\xFF", kUtf8},
        {"overlong form", "\xC0\xAF", kUtf8},
        {"control character", "\x01", kXml + "Invalid XML character."},
    };
    for (const auto& c : cases) {
        // The 17 letters leave at least one after the inserted bytes, even at 16. A truncated
        // character is thus followed by a letter, not by the end of the input.
        for (std::size_t at = 0; at <= 16; ++at) {
            const auto text = ascii.substr(0, at) + c.bytes + ascii.substr(at);
            const auto document = "<t>" + text + "</t>";
            for (const auto& chunks : splits(document)) {
                if (c.failure.isEmpty()) {
                    ASSERT_EQ(scan(chunks), "<t|t>'" + text + "</t>") << c.name << " at " << at;
                } else {
                    // The whole message must match, unlike the prefix check for malformed markup,
                    // so the control character has to be refused as such and not as bad UTF-8.
                    ASSERT_EQ(failureOf(chunks), c.failure) << c.name << " at " << at << " in " << chunks.size() << " chunks";
                }
            }
        }
    }
}

TEST(XmlScanner, EndTagsCloseTheElementByItsWrittenName)
{
    // End tags, as the handler gets them: the qualified and the local name.
    struct EndRecorder {
        std::string log;
        void startElement(const XmlScanTag&) {}
        void endElement(const XmlScanName& name)
        {
            log += "/" + std::string(name.qualified) + "|" + std::string(name.local) + " ";
        }
        void text(std::string_view) {}
    };
    const auto ends = [](const std::vector<std::string_view>& chunks) {
        EndRecorder recorder;
        XmlScanner<EndRecorder> scanner(recorder);
        for (const auto chunk : chunks) {
            scanner.feed(chunk);
        }
        scanner.finish();
        return recorder.log;
    };
    // The log shows the written name and its local part: /e:| has an empty local name, and <c/>
    // adds nothing. The mismatches include a name that is the start of the other, in both
    // directions, and one that differs only by its prefix, so comparing a common length or the
    // local name would not do.
    const struct {
        std::string document;
        std::string ends;  // or the failure's detail
    } cases[] = {
        {"<x:ws><x:c>1</x:c><c/><:d></:d><e:></e:></x:ws >", "/x:c|c /:d|:d /e:| /x:ws|ws "},
        {"<a><ab><a/></ab\t\n></a>", "/ab|ab /a|a "},
        {"<表><名>值</名></表>", "/名|名 /表|表 "},
        {"<ab></a>", "Opening and ending tag mismatch."},
        {"<a></ab>", "Opening and ending tag mismatch."},
        {"<a:b></a>", "Opening and ending tag mismatch."},
        {"<a></a x>", "Expected '>'."},
        {"<a></a", "Premature end of document."},
        {"<a></>", "Invalid element name."},
        {"</a>", "Unexpected end tag."},
    };
    for (const auto& c : cases) {
        for (const auto& chunks : splits(c.document)) {
            std::string got;
            try {
                got = ends(chunks);
            } catch (const foundation::FormatFailure& failure) {
                // Drops the common prefix and leaves the detail. End tags seen before the failure
                // are lost with the recorder, so the refused cases expect the detail alone.
                got = failure.message().mid(kXml.size()).toStdString();
            }
            ASSERT_EQ(got, c.ends) << c.document << " in " << chunks.size() << " chunks";
        }
    }
}

TEST(XmlScanner, AttributesUpToTheCapKeepTheirValues)
{
    // Attributes are parsed in place in a table that grows: every value stays
    // whole across the growth, and the cap is exact.
    const auto tag = [](int count) {
        std::string tag = "<a";
        for (int i = 0; i < count; ++i) {
            tag += " n" + std::to_string(i) + "=\"&lt;" + std::to_string(i) + "\"";
        }
        return tag + "/>";
    };
    Recorder recorder;
    XmlScanner<Recorder> scanner(recorder);
    scanner.feed(tag(40));
    scanner.finish();
    std::string expected = "<a|a";
    for (int i = 0; i < 40; ++i) {
        expected += " n" + std::to_string(i) + "|n" + std::to_string(i) + "=[<" + std::to_string(i) + "]";
    }
    EXPECT_EQ(recorder.log, expected + "/>");

    const auto most = tag(4096);
    EXPECT_EQ(failureOf({most}), QStringLiteral("<no failure>"));
    // The tag is 67416 bytes long, and the cut at 20000 falls just before the closing quote of
    // n1306, so more than a thousand attributes stand before the cut and the rest follow in the
    // second chunk.
    EXPECT_EQ(failureOf({std::string_view(most).substr(0, 20000), std::string_view(most).substr(20000)}),
              QStringLiteral("<no failure>"));
    // One past the 4096 accepted above, which pins the cap from both sides.
    EXPECT_EQ(failureOf({tag(4097)}), kXml + "Too many attributes.");
}

/*
 * Checks an ordered list of name and value pairs by what it gives back: the header, query and JSON
 * texts and two parallel vectors of names and values. Each test fills its own list, pair by pair
 * or from a query text, so the expected order is the order of insertion.
 */
#include "dataservice/HeaderList.h"

#include <gtest/gtest.h>

namespace korvex::dataservice {
namespace {

using Texts = std::vector<std::string>;

TEST(HeaderList, HeaderTextHasOneLinePerPairAndNoFinalBreak)
{
    HeaderList list;
    EXPECT_EQ(list.ToHeaderText(), "");
    list.Add("User-Agent", "Mozilla/5.0 (Windows NT 10.0; 6re)");
    list.Add("APP-TOKEN", "t0");
    EXPECT_EQ(list.ToHeaderText(), "User-Agent: Mozilla/5.0 (Windows NT 10.0; 6re)\r\nAPP-TOKEN: t0");
    // With true the values are form-encoded, a blank as + and / as %2F, while the separators stay
    // as they are.
    EXPECT_EQ(list.ToHeaderText(true), "User-Agent: Mozilla%2F5.0+(Windows+NT+10.0%3B+6re)\r\nAPP-TOKEN: t0");
}

TEST(HeaderList, AddWithAsUtf8Validates)
{
    HeaderList list;
    list.Add("n\xFF", "v\xFF", true);
    list.Add("n\xFF", "v\xFF", false);
    // The byte FF cannot occur in UTF-8, so validation turns it into U+FFFD; without validation it
    // is kept.
    EXPECT_EQ(list.Names(), (Texts{"n\xEF\xBF\xBD", "n\xFF"}));
    EXPECT_EQ(list.Values(), (Texts{"v\xEF\xBF\xBD", "v\xFF"}));
}

TEST(HeaderList, PairsFromAQueryText)
{
    HeaderList list;
    list.AddFromQueryText("a=1&b=x=y&c&&d=");
    EXPECT_EQ(list.Names(), (Texts{"a", "b", "c", "d"}));
    // For b=x=y the value is what follows the last equals sign; the empty piece in && adds no
    // pair.
    EXPECT_EQ(list.Values(), (Texts{"1", "y", "", ""}));
}

TEST(HeaderList, GetSetAndRemoveUseTheFirstMatch)
{
    HeaderList list;
    list.Add("k", "1");
    list.Add("k", "2");
    EXPECT_EQ(list.Get("k"), "1");
    EXPECT_EQ(list.Get("missing"), "");
    list.Set("k", "3");
    list.Set("n", "4");
    EXPECT_EQ(list.Names(), (Texts{"k", "k", "n"}));
    EXPECT_EQ(list.Values(), (Texts{"3", "2", "4"}));
    list.Remove("k");
    list.Remove("missing");
    EXPECT_EQ(list.Names(), (Texts{"k", "n"}));
    EXPECT_EQ(list.Values(), (Texts{"2", "4"}));
    list.Clear();
    EXPECT_TRUE(list.Names().empty());
    EXPECT_TRUE(list.Values().empty());
}

TEST(HeaderList, QueryText)
{
    HeaderList list;
    list.Add("a b", "x~y");
    list.Add("c", "1");
    EXPECT_EQ(list.ToQueryText(true), "a+b=x%7Ey&c=1");
    // With false even letters are escaped, a as %61, yet a blank is still a plus sign.
    EXPECT_EQ(list.ToQueryText(false), "%61+%62=%78%7E%79&%63=%31");
}

TEST(HeaderList, JsonTextEscapesWhatJsonRequires)
{
    HeaderList list;
    EXPECT_EQ(list.ToJsonText(), "{}");
    list.Add("a", "say \"hi\"");
    list.Add("b", "c:\\dir\nnext");
    EXPECT_EQ(list.ToJsonText(), "{\"a\":\"say \\\"hi\\\"\",\"b\":\"c:\\\\dir\\u000Anext\"}");
}

}  // namespace
}  // namespace korvex::dataservice

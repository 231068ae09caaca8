/*
 * Builds the JSON answers of the sample service from nothing but the request's parameters and the
 * settings passed in. A text and an index are hashed into a seed, the seed yields ids, times and
 * names, and the resulting list of videos or comments goes through PageAnswer, which cuts out the
 * page the cursor asks for and writes it in the wanted shape. The full list is built anew for each
 * page, so paging works only because the same input gives the same list. Changing a hash step, a
 * seed prefix or the order of a name list therefore changes the data that callers see.
 */
#include "tools/sampleservice/SampleData.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace korvex::sampleservice {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr const char* kSourceNote = "korvex sample data service: sample data, not real";

// Scrambles x so that neighbouring inputs give unrelated outputs. The arithmetic is unsigned
// because it relies on wrapping around at 64 bits.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Folds the text into a hash byte by byte, then mixes in the index. Multiplying after each XOR
// makes the order of the bytes count, and the index goes through Mix first so that 0, 1, 2 give
// seeds far apart.
std::uint64_t Seed(const std::string& text, std::uint64_t index)
{
    std::uint64_t hash = 1469598103934665603ULL;
    // unsigned char keeps UTF-8 bytes above 127 positive; a signed char would be sign-extended and
    // give other seeds on other platforms.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return Mix(hash ^ Mix(index));
}

// Draws each digit from a freshly mixed seed, so the length is not bound by what a 64-bit number
// can hold. The first digit may be 0, which is why callers that need a plain number put a digit in
// front.
std::string Digits(std::uint64_t seed, int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i) {
        seed = Mix(seed);
        digits.push_back(static_cast<char>('0' + seed % 10));
    }
    return digits;
}

std::string UrlSafeChars(std::uint64_t seed, int count)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string chars;
    for (int i = 0; i < count; ++i) {
        seed = Mix(seed);
        // The alphabet has 26 + 26 + 10 + 2 = 64 characters, so the remainder never reaches the
        // closing null.
        chars.push_back(kAlphabet[seed % 64]);
    }
    return chars;
}

// The seed text decides ids and times, while label and prefix only go into the description. The
// same keyword thus gives the same videos on every call.
std::vector<SampleVideo> MakeVideos(const std::string& seedText, const std::string& label, const char* prefix, int count)
{
    std::vector<SampleVideo> videos;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t seed = Seed(seedText, static_cast<std::uint64_t>(i));
        SampleVideo video;
        // 19 digits starting with 7 stay below the signed 64-bit limit of about 9.22e18, but are
        // too long for a double to hold exactly.
        video.awemeId = "7" + Digits(seed, 18);
        // Each video falls in an hour of its own, so times rise strictly with the index: video 0
        // lies in the first hour, video 1 in the second.
        video.createTime = 1704067200LL + i * 3600LL + static_cast<long long>(seed % 3600);
        video.commentCount = kCommentsPerVideo + 100 * (i % 4);
        // Every tenth video from the eighth on comes without a description.
        if (i % 10 != 7) {
            // The full list of descriptions mixes plain text, emoji (i = 1, 6, 11) and quotation
            // marks (i = 3, 8, 13), so a reader of the JSON meets multi-byte characters and
            // escapes.
            std::string desc = std::string(prefix) + std::to_string(i + 1) + "：" + label;
            if (i % 5 == 1)
                desc += " 🎬✨";
            else if (i % 5 == 3)
                desc += " \"引号\" 与 “中文引号”";
            video.desc = desc;
        }
        videos.push_back(std::move(video));
    }
    return videos;
}

// Reads the cursor as an unsigned offset. Signs, blanks and numbers too large for size_t fail, and
// so does "20x", because the parse must end at the end of the text.
bool ParseCursor(const std::string& cursor, std::size_t& offset)
{
    if (cursor.empty()) {
        offset = 0;
        return true;
    }
    const auto [end, error] = std::from_chars(cursor.data(), cursor.data() + cursor.size(), offset);
    return error == std::errc{} && end == cursor.data() + cursor.size();
}

// Leaves two objects open, the answer and its "result"; the caller writes the members of "result"
// and must finish with EndAnswer.
void BeginAnswer(JsonWriter& writer)
{
    writer.StartObject();
    writer.Key("status_code");
    writer.Int(0);
    writer.Key("source");
    writer.String(kSourceNote);
    writer.Key("result");
    writer.StartObject();
}

// Closes the two objects of BeginAnswer. The buffer must be the one the writer writes to, and it
// is complete only after both EndObject calls.
Answer EndAnswer(JsonWriter& writer, const rapidjson::StringBuffer& buffer)
{
    writer.EndObject();
    writer.EndObject();
    return {200, buffer.GetString()};
}

// The cursor goes out as a string and has_more as 1 or 0, not as a JSON boolean.
void WritePaging(JsonWriter& writer, const std::string& next, bool hasMore, AnswerShape shape)
{
    writer.Key("cursor");
    writer.String(next.c_str());
    if (shape == AnswerShape::NoHasMore)
        return;
    writer.Key("has_more");
    writer.Int(hasMore ? 1 : 0);
}

void WritePaging(JsonWriter& writer, std::size_t next, std::size_t total)
{
    WritePaging(writer, std::to_string(next), next < total, AnswerShape::Sample);
}

// Which items a page holds in each shape, and the cursor of the page after it.
struct PageSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// With 25 items and pages of 10, offset 20 gives items 20 to 24 and next 25. In the Repeat shape
// offset 10 gives items 0 to 9 again, yet next is 20, so the list goes on after the repeated page.
// In the Overlap shape offset 10 gives items 9 to 18 and next 19.
PageSpan SpanOf(std::size_t offset, std::size_t size, std::size_t pageSize, AnswerShape shape)
{
    PageSpan span;
    // Capping the offset at the size keeps a huge cursor from indexing past the list, and the sum
    // below from overflowing.
    span.begin = std::min(offset, size);
    const bool repeated = shape == AnswerShape::Repeat && offset == pageSize && offset < size;
    if (repeated)
        span.begin = 0;
    else if (shape == AnswerShape::Overlap && offset > 0)
        span.begin = std::min(offset - 1, size);
    span.end = std::min(size, span.begin + pageSize);
    // An empty page hands back the offset it was asked for, so a cursor past the end stays as it
    // is and a page size of 0 does not move on.
    span.next = span.begin == span.end ? offset : repeated ? std::min(size, offset + pageSize) : span.end;
    return span;
}

template <typename Item, typename WriteItem>
Answer PageAnswer(const std::vector<Item>& items, const char* listName, const std::string& cursor, int pageSize,
                  AnswerShape shape, WriteItem writeItem)
{
    std::size_t offset = 0;
    // The cursor is checked before anything is written, so an error never follows half an answer.
    if (!ParseCursor(cursor, offset))
        return ErrorAnswer(400, "cursor is not a number");
    // A negative page size becomes 0; cast directly to size_t it would turn into a huge one.
    const PageSpan span = SpanOf(offset, items.size(), static_cast<std::size_t>(std::max(pageSize, 0)), shape);
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    BeginAnswer(writer);
    writer.Key(listName);
    writer.StartArray();
    for (std::size_t i = span.begin; i < span.end; ++i)
        writeItem(writer, items[i], shape);
    writer.EndArray();
    // The Stuck shape sends the request's own cursor back with has_more 1, even on the last page,
    // so a client that trusts both asks for the same page again.
    if (shape == AnswerShape::Stuck)
        WritePaging(writer, cursor, true, shape);
    else
        WritePaging(writer, std::to_string(span.next), span.next < items.size(), shape);
    return EndAnswer(writer, buffer);
}

// An id as the numbers shape writes it: a JSON number when it is plain digits without a leading zero.
void WriteId(JsonWriter& writer, const char* key, const std::string& id, AnswerShape shape)
{
    writer.Key(key);
    const bool number = shape == AnswerShape::Numbers && !id.empty() && id.front() != '0' &&
                        id.find_first_not_of("0123456789") == std::string::npos;
    // RawValue writes the digits as they are, so an id longer than any integer type keeps all of
    // them. JSON allows no leading zero, which leaves a uid such as "00123" a string even in the
    // Numbers shape.
    if (number)
        writer.RawValue(id.c_str(), id.size(), rapidjson::kNumberType);
    else
        writer.String(id.c_str(), static_cast<rapidjson::SizeType>(id.size()));
}

// A missing value leaves out the key as well, while an empty string is written as "". The empty
// ip_label of some comments depends on this difference.
void WriteOptionalString(JsonWriter& writer, const char* key, const std::optional<std::string>& value)
{
    if (!value)
        return;
    writer.Key(key);
    writer.String(value->c_str(), static_cast<rapidjson::SizeType>(value->size()));
}

void WriteVideo(JsonWriter& writer, const SampleVideo& video, AnswerShape shape)
{
    writer.StartObject();
    WriteId(writer, "aweme_id", video.awemeId, shape);
    WriteOptionalString(writer, "desc", video.desc);
    writer.Key("create_time");
    writer.Int64(video.createTime);
    writer.Key("statistics");
    writer.StartObject();
    writer.Key("comment_count");
    writer.Int64(video.commentCount);
    writer.EndObject();
    writer.EndObject();
}

// The web search's entry of a video: the video under "aweme_info".
void WriteWebEntry(JsonWriter& writer, const SampleVideo& video, AnswerShape shape)
{
    writer.StartObject();
    writer.Key("type");
    writer.Int(1);
    writer.Key("aweme_info");
    WriteVideo(writer, video, shape);
    writer.EndObject();
}

// "ip_label" as the shape has it: the sample's text, or in the oddlabels shape no text at all, the
// kind going round with the comment's place in the list.
void WriteIpLabel(JsonWriter& writer, const SampleComment& comment, AnswerShape shape)
{
    if (shape != AnswerShape::OddLabels) {
        WriteOptionalString(writer, "ip_label", comment.ipLabel);
        return;
    }
    writer.Key("ip_label");
    // The position counts in the whole list, not in the page, so a comment has the same odd label
    // whatever the page size. Position 7 gives 7 % 5 = 2, a null.
    switch (comment.position % 5) {
    case 0: writer.Int(330000); break;
    case 1:
        writer.StartObject();
        writer.Key("province");
        writer.String("浙江");
        writer.EndObject();
        break;
    case 2: writer.Null(); break;
    case 3:
        writer.StartArray();
        writer.String("浙江");
        writer.EndArray();
        break;
    default: writer.String(" \t "); break;
    }
}

void WriteComment(JsonWriter& writer, const SampleComment& comment, AnswerShape shape)
{
    writer.StartObject();
    WriteIpLabel(writer, comment, shape);
    if (comment.cid)
        WriteId(writer, "cid", *comment.cid, shape);
    WriteOptionalString(writer, "text", comment.text);
    if (comment.createTime) {
        writer.Key("create_time");
        writer.Int64(*comment.createTime);
    }
    // hasUser alone decides whether "user" appears; VideoComments leaves the user fields filled in
    // when it sets hasUser to false.
    if (comment.hasUser) {
        writer.Key("user");
        writer.StartObject();
        WriteOptionalString(writer, "nickname", comment.nickname);
        if (comment.uid)
            WriteId(writer, "uid", *comment.uid, shape);
        WriteOptionalString(writer, "sec_uid", comment.secUid);
        writer.EndObject();
    }
    writer.EndObject();
}

// The first place name the keyword contains; empty when it contains none.
std::string PlaceNameIn(const std::string& keyword)
{
    // The order of PlaceNames decides, not the order in the keyword: "北京杭州" finds 杭州. The search
    // compares bytes, so "Beijing" does not match "beijing".
    for (const auto& name : PlaceNames()) {
        if (keyword.find(name) != std::string::npos)
            return name;
    }
    return {};
}

// The id depends on the place name alone, so all keywords that find the same place share it, and
// PlaceVideos can trace it back to the name.
std::string PlaceIdOf(const std::string& name)
{
    return "6601" + Digits(Seed("poi:" + name, 0), 15);
}

}  // namespace

const std::vector<std::string>& PlaceNames()
{
    static const std::vector<std::string> names = {"杭州", "西湖", "北京", "上海", "成都",
                                                   "hangzhou", "beijing", "shanghai"};
    return names;
}

std::string PlaceIdFor(const std::string& keyword)
{
    const std::string name = PlaceNameIn(keyword);
    return name.empty() ? std::string{} : PlaceIdOf(name);
}

// The "kw:" prefix keeps these seeds apart from the "poi:" seeds of PlaceVideos, so a keyword that
// equals a place id still gets videos of its own.
std::vector<SampleVideo> KeywordVideos(const std::string& keyword)
{
    if (keyword.empty() || keyword == kNoVideosKeyword)
        return {};
    return MakeVideos("kw:" + keyword, keyword, "样例视频", kVideosPerKeyword);
}

std::vector<SampleVideo> PlaceVideos(const std::string& poiId)
{
    if (poiId.empty())
        return {};
    // An id that belongs to no known place still gets its videos, with the id itself as label.
    std::string label = poiId;
    for (const auto& name : PlaceNames()) {
        if (PlaceIdFor(name) == poiId)
            label = name;
    }
    return MakeVideos("poi:" + poiId, label, "样例地点视频", kVideosPerPlace);
}

// Builds each comment in three steps whose order matters: common fields first, then the variant
// chosen by i % 6, then the repeated commenter and the label. A count of 0 or less gives an empty
// list.
std::vector<SampleComment> VideoComments(const std::string& awemeId, int count)
{
    if (awemeId.empty())
        return {};
    std::vector<SampleComment> comments;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t seed = Seed("comment:" + awemeId, static_cast<std::uint64_t>(i));
        const std::string n = std::to_string(i + 1);
        SampleComment comment;
        comment.position = i;
        comment.createTime = 1710000000LL + i * 600LL + static_cast<long long>(seed % 600);
        comment.nickname = "样例用户" + n + "🌸";
        comment.uid = "9" + Digits(seed, 15);
        comment.secUid = "MS4wLjABAAAA" + UrlSafeChars(seed, 40);
        // All comments of a video share the first 17 digits, because that seed uses index 0 and
        // not i. Comment index 7 ends in "07", index 42 in "42".
        comment.cid = "7" + Digits(Seed("cid:" + awemeId, 0), 16) +
                      (i < 100 ? std::string{static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)}
                               : std::to_string(i));
        switch (i % 6) {
        case 0:
            comment.text = "样例评论" + n + "：拍得真好😀👍";
            break;
        case 1:
            comment.nickname = "\"引号\"用户" + n;
            comment.text = "他说\"太棒了\"，还有'单引号'和\\反斜杠 " + n;
            break;
        case 2:
            comment.nickname = "长数字用户" + n;
            // A uid with leading zeros shows whether a client keeps ids as text: read as a number,
            // it would lose them.
            comment.uid = "00" + Digits(seed, 18);
            comment.text = "订单号 12345678901234567890 第" + n + "条";
            break;
        case 3:
            comment.nickname.reset();
            comment.text.reset();
            break;
        case 4:
            *comment.secUid += kNoRegionSuffix;
            comment.text = "样例评论" + n + "：这位用户的主页没有地区";
            break;
        default:
            comment.hasUser = false;
            comment.cid.reset();
            comment.createTime.reset();
            comment.text = "样例评论" + n + "：没有用户信息";
            break;
        }
        if (i % 12 == 6) {
            // i = 6 takes the user of i = 0, and i = 18 that of i = 12. Both ends are of kind 0,
            // so a user is present. The reference is used before push_back, which may move the
            // elements. Text, cid and time remain the comment's own.
            const SampleComment& earlier = comments[static_cast<std::size_t>(i - 6)];
            comment.nickname = earlier.nickname;
            comment.uid = earlier.uid;
            comment.secUid = earlier.secUid;
        }
        // The label as the profile page shows the region; a comment without a user has one all the same.
        if (i % 6 == 1)
            comment.ipLabel.reset();
        else if (i % 6 == 4)
            comment.ipLabel = "";
        else if (comment.hasUser)
            comment.ipLabel = ProvinceFor(comment.secUid.value_or(""));
        else
            comment.ipLabel = ProvinceFor("label:" + awemeId + ":" + n);
        // The label is set after the commenter was copied, so a repeated commenter keeps one
        // province.
        comments.push_back(std::move(comment));
    }
    return comments;
}

// Hashes the id to one of twelve provinces, so the same commenter has the same one in comments and
// on the profile page. Reordering or extending the list moves commenters to other provinces.
std::string ProvinceFor(const std::string& secUid)
{
    static constexpr std::array<const char*, 12> kProvinces = {"浙江", "北京", "上海", "广东", "四川", "江苏",
                                                               "湖北", "福建", "山东", "河南", "云南", "陕西"};
    if (secUid.empty() || secUid.ends_with(kNoRegionSuffix))
        return {};
    return kProvinces[Seed("region:" + secUid, 0) % kProvinces.size()];
}

std::string RegionFor(const std::string& secUid)
{
    const std::string province = ProvinceFor(secUid);
    return province.empty() ? std::string() : "IP属地：" + province;
}

// The Web shape changes both the name of the list and the form of its entries; paging is the same
// for both.
Answer KeywordSearchAnswer(const std::string& keyword, const std::string& cursor, int pageSize, AnswerShape shape)
{
    if (shape == AnswerShape::Web)
        return PageAnswer(KeywordVideos(keyword), "data", cursor, pageSize, shape, WriteWebEntry);
    return PageAnswer(KeywordVideos(keyword), "aweme_list", cursor, pageSize, shape, WriteVideo);
}

// Gives at most one place and no videos; the videos come from PlaceVideosAnswer with the poi_id
// written here.
Answer PlaceSearchAnswer(const std::string& keyword)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    BeginAnswer(writer);
    // An empty keyword gets no place list at all, any other keyword without a place an empty one.
    if (!keyword.empty()) {
        writer.Key("poi_info_list");
        writer.StartArray();
        const std::string name = PlaceNameIn(keyword);
        if (!name.empty()) {
            const std::string poiId = PlaceIdOf(name);
            writer.StartObject();
            writer.Key("simple_poi_info");
            writer.StartObject();
            writer.Key("poi_id");
            writer.String(poiId.c_str());
            writer.Key("poi_name");
            writer.String((name + "（样例地点）").c_str());
            writer.EndObject();
            writer.EndObject();
        }
        writer.EndArray();
    }
    writer.Key("aweme_list");
    writer.StartArray();
    writer.EndArray();
    // 0 of 0 gives cursor "0" and has_more 0, so there is no further page.
    WritePaging(writer, 0, 0);
    return EndAnswer(writer, buffer);
}

Answer PlaceVideosAnswer(const std::string& poiId, const std::string& cursor, int pageSize, AnswerShape shape)
{
    if (shape == AnswerShape::Web)
        return PageAnswer(PlaceVideos(poiId), "data", cursor, pageSize, shape, WriteWebEntry);
    return PageAnswer(PlaceVideos(poiId), "aweme_list", cursor, pageSize, shape, WriteVideo);
}

Answer CommentsAnswer(const std::string& awemeId, const std::string& cursor, int pageSize, AnswerShape shape,
                      int commentsPerVideo)
{
    // The clamp also covers counts that did not pass the check in /control, such as those set
    // through SetSettings.
    const int count = std::clamp(commentsPerVideo, 0, kMaxCommentsPerVideo);
    return PageAnswer(VideoComments(awemeId, count), "comments", cursor, pageSize, shape, WriteComment);
}

// The HTTP status stays 200 and only the body tells of the refusal, so a client has to look at the
// code inside. Shapes other than CodeBody get the status_code form.
Answer RefusalAnswer(AnswerShape shape, int code)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    if (shape == AnswerShape::CodeBody) {
        writer.Key("code");
        writer.Int(code);
        writer.Key("msg");
        // The second message contains a line break, which the writer escapes as \n in the JSON.
        writer.String(code == 401 || code == 403 ? "token 无效或已过期" : "样例服务拒绝了请求\n（样例）");
        writer.EndObject();
        return {200, buffer.GetString()};
    }
    writer.Key("status_code");
    writer.Int(code);
    writer.Key("status_msg");
    writer.String("请求太频繁，请稍后再试");
    writer.Key("result");
    writer.StartObject();
    writer.EndObject();
    writer.EndObject();
    return {200, buffer.GetString()};
}

// Puts the same status into the HTTP answer and the body, and has no "result".
Answer ErrorAnswer(int status, const std::string& message)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("status_code");
    writer.Int(status);
    writer.Key("source");
    writer.String(kSourceNote);
    writer.Key("error");
    writer.String(message.c_str());
    writer.EndObject();
    return {status, buffer.GetString()};
}

}  // namespace korvex::sampleservice

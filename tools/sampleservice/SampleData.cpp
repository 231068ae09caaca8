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

std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::uint64_t Seed(const std::string& text, std::uint64_t index)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return Mix(hash ^ Mix(index));
}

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
        chars.push_back(kAlphabet[seed % 64]);
    }
    return chars;
}

std::vector<SampleVideo> MakeVideos(const std::string& seedText, const std::string& label, const char* prefix, int count)
{
    std::vector<SampleVideo> videos;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t seed = Seed(seedText, static_cast<std::uint64_t>(i));
        SampleVideo video;
        video.awemeId = "7" + Digits(seed, 18);
        video.createTime = 1704067200LL + i * 3600LL + static_cast<long long>(seed % 3600);
        // Every tenth video from the eighth on comes without a description.
        if (i % 10 != 7) {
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

bool ParseCursor(const std::string& cursor, std::size_t& offset)
{
    if (cursor.empty()) {
        offset = 0;
        return true;
    }
    const auto [end, error] = std::from_chars(cursor.data(), cursor.data() + cursor.size(), offset);
    return error == std::errc{} && end == cursor.data() + cursor.size();
}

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

Answer EndAnswer(JsonWriter& writer, const rapidjson::StringBuffer& buffer)
{
    writer.EndObject();
    writer.EndObject();
    return {200, buffer.GetString()};
}

void WritePaging(JsonWriter& writer, std::size_t next, std::size_t total)
{
    writer.Key("cursor");
    writer.String(std::to_string(next).c_str());
    writer.Key("has_more");
    writer.Int(next < total ? 1 : 0);
}

template <typename Item, typename WriteItem>
Answer PageAnswer(const std::vector<Item>& items, const char* listName, const std::string& cursor, int pageSize,
                  WriteItem writeItem)
{
    std::size_t offset = 0;
    if (!ParseCursor(cursor, offset))
        return ErrorAnswer(400, "cursor is not a number");
    const std::size_t begin = std::min(offset, items.size());
    const std::size_t end = std::min(items.size(), begin + static_cast<std::size_t>(std::max(pageSize, 0)));
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    BeginAnswer(writer);
    writer.Key(listName);
    writer.StartArray();
    for (std::size_t i = begin; i < end; ++i)
        writeItem(writer, items[i]);
    writer.EndArray();
    WritePaging(writer, begin == end ? offset : end, items.size());
    return EndAnswer(writer, buffer);
}

void WriteOptionalString(JsonWriter& writer, const char* key, const std::optional<std::string>& value)
{
    if (!value)
        return;
    writer.Key(key);
    writer.String(value->c_str(), static_cast<rapidjson::SizeType>(value->size()));
}

void WriteVideo(JsonWriter& writer, const SampleVideo& video)
{
    writer.StartObject();
    writer.Key("aweme_id");
    writer.String(video.awemeId.c_str());
    WriteOptionalString(writer, "desc", video.desc);
    writer.Key("create_time");
    writer.Int64(video.createTime);
    writer.EndObject();
}

void WriteComment(JsonWriter& writer, const SampleComment& comment)
{
    writer.StartObject();
    WriteOptionalString(writer, "cid", comment.cid);
    WriteOptionalString(writer, "text", comment.text);
    if (comment.createTime) {
        writer.Key("create_time");
        writer.Int64(*comment.createTime);
    }
    if (comment.hasUser) {
        writer.Key("user");
        writer.StartObject();
        WriteOptionalString(writer, "nickname", comment.nickname);
        WriteOptionalString(writer, "uid", comment.uid);
        WriteOptionalString(writer, "sec_uid", comment.secUid);
        writer.EndObject();
    }
    writer.EndObject();
}

// The first place name the keyword contains; empty when it contains none.
std::string PlaceNameIn(const std::string& keyword)
{
    for (const auto& name : PlaceNames()) {
        if (keyword.find(name) != std::string::npos)
            return name;
    }
    return {};
}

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
    std::string label = poiId;
    for (const auto& name : PlaceNames()) {
        if (PlaceIdFor(name) == poiId)
            label = name;
    }
    return MakeVideos("poi:" + poiId, label, "样例地点视频", kVideosPerPlace);
}

std::vector<SampleComment> VideoComments(const std::string& awemeId)
{
    if (awemeId.empty())
        return {};
    std::vector<SampleComment> comments;
    for (int i = 0; i < kCommentsPerVideo; ++i) {
        const std::uint64_t seed = Seed("comment:" + awemeId, static_cast<std::uint64_t>(i));
        const std::string n = std::to_string(i + 1);
        SampleComment comment;
        comment.createTime = 1710000000LL + i * 600LL + static_cast<long long>(seed % 600);
        comment.nickname = "样例用户" + n + "🌸";
        comment.uid = "9" + Digits(seed, 15);
        comment.secUid = "MS4wLjABAAAA" + UrlSafeChars(seed, 40);
        comment.cid = "7" + Digits(Seed("cid:" + awemeId, static_cast<std::uint64_t>(i)), 18);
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
            const SampleComment& earlier = comments[static_cast<std::size_t>(i - 6)];
            comment.nickname = earlier.nickname;
            comment.uid = earlier.uid;
            comment.secUid = earlier.secUid;
        }
        comments.push_back(std::move(comment));
    }
    return comments;
}

std::string RegionFor(const std::string& secUid)
{
    static constexpr std::array<const char*, 12> kProvinces = {"浙江", "北京", "上海", "广东", "四川", "江苏",
                                                               "湖北", "福建", "山东", "河南", "云南", "陕西"};
    if (secUid.empty() || secUid.ends_with(kNoRegionSuffix))
        return {};
    return std::string("IP属地：") + kProvinces[Seed("region:" + secUid, 0) % kProvinces.size()];
}

Answer KeywordSearchAnswer(const std::string& keyword, const std::string& cursor, int pageSize)
{
    return PageAnswer(KeywordVideos(keyword), "aweme_list", cursor, pageSize, WriteVideo);
}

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
    WritePaging(writer, 0, 0);
    return EndAnswer(writer, buffer);
}

Answer PlaceVideosAnswer(const std::string& poiId, const std::string& cursor, int pageSize)
{
    return PageAnswer(PlaceVideos(poiId), "aweme_list", cursor, pageSize, WriteVideo);
}

Answer CommentsAnswer(const std::string& awemeId, const std::string& cursor, int pageSize)
{
    return PageAnswer(VideoComments(awemeId), "comments", cursor, pageSize, WriteComment);
}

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

#pragma once

#include <string>
#include <vector>

namespace korvex::bench {

// Comment-list row i (序号, 用户, UID, 地区, sec_uid, 内容, 时间) with texts of typical length:
// Chinese, emoji, a long digit string.
inline std::vector<std::string> SampleCommentRow(int i)
{
    const std::string n = std::to_string(i + 1);
    return {n,
            "样例用户" + n,
            std::to_string(100000000000000LL + i * 7919LL),
            i % 3 == 0 ? "IP属地：浙江" : "IP属地：北京",
            "MS4wLjABAAAA" + std::string(30, 'x') + n,
            "样例评论" + n + "：今天去杭州西湖玩，拍得真好😀👍 订单号 12345678901234567890",
            "2024-03-09 16:" + std::to_string(10 + i % 50) + ":" + std::to_string(10 + i % 49)};
}

}  // namespace korvex::bench

// The lessons of the sample school. Captions and options are the rich HTML a real course carries: tables,
// pictures served by this service, inline SVG and TeX in <tex> elements.
#include "school.h"

namespace demo {

namespace {

struct VideoFile {
    const char *name; // file name without extension, under /videos/
    int seconds;
};

Json video(int id, const std::string &name, const VideoFile &file, const std::string &titleIcon,
           const std::string &titleIconPpt, bool logo, const std::string &base)
{
    return {{"id", id},
            {"name", name},
            {"type", "video"},
            {"duration", file.seconds},
            {"data",
             {{"src", std::string("/videos/") + file.name + ".mp4"},
              {"cover", base + "/covers/" + file.name + ".png"},
              {"title_icon", titleIcon},
              {"title_icon_ppt", titleIconPpt},
              {"logo", logo ? "1" : ""}}}};
}

Json exercise(int id, const std::string &name, int page, std::optional<int> seconds)
{
    Json segment = {{"id", id}, {"name", name}, {"type", "exercise"}};
    if (seconds)
        segment["duration"] = *seconds;
    segment["data"] = {{"page", page}, {"tip", "请同学们打开课本第" + std::to_string(page) + "页，独立完成练习"}};
    return segment;
}

Json question(long long id, int seconds, const std::string &caption, const std::vector<std::string> &options,
              const std::string &solution, const std::string &explains, const std::string &base)
{
    Json optionList = Json::array();
    for (const std::string &option : options)
        optionList.push_back(withBase(option, base));
    return {{"question_id", id},
            {"type", "choice"},
            {"content",
             {{"type", "single"},
              {"content", {{"caption", withBase(caption, base)}, {"options", optionList}}},
              {"solution", solution},
              {"explains", withBase(explains, base)}}},
            {"timi_limit", seconds}};
}

Json activity(int id, const std::string &name, int seconds, Json questions)
{
    return {{"id", id}, {"name", name}, {"type", "activity"}, {"duration", seconds}, {"data", std::move(questions)}};
}

Json section(int id, const std::string &name, Json segments)
{
    return {{"id", id}, {"name", name}, {"knowledges", std::move(segments)}};
}

const VideoFile l101Intro{"l101_intro", 6}, l101Lecture1{"l101_lecture1", 6}, l101Lecture2{"l101_lecture2", 6},
    l101Summary{"l101_summary", 5}, l102Intro{"l102_intro", 6}, l102Lecture{"l102_lecture", 6},
    l102Explore{"l102_explore", 6}, l102Summary{"l102_summary", 5}, l103A{"l103_a", 4}, l103B{"l103_b", 4},
    l104A{"l104_a", 4}, l104B{"l104_b", 4};

Json fractionsQuestions(const std::string &base)
{
    return Json::array({
        question(9001, 30,
                 R"(<p>把一个披萨平均分成 4 份，涂色部分占整个披萨的几分之几？</p>)"
                 R"(<p><img src="{{BASE}}/images/pie_quarter.png" width="200" height="200"/></p>)",
                 {R"(<tex>\frac{1}{2}</tex>)", R"(<tex>\frac{1}{4}</tex>)", R"(<tex>\frac{3}{4}</tex>)",
                  R"(<tex>\frac{1}{3}</tex>)"},
                 "B", R"(<p>平均分成 4 份，涂色的是其中 1 份，就是 <tex>\frac{1}{4}</tex>。</p>)", base),
        question(9002, 30,
                 R"(<p>三位同学分别吃了同样大小蛋糕的一部分，谁吃得最多？</p>)"
                 R"(<table><tr><th>同学</th><th>吃掉的部分</th></tr>)"
                 R"(<tr><td>小明</td><td><tex>\frac{1}{3}</tex></td></tr>)"
                 R"(<tr><td>小红</td><td><tex>\frac{1}{2}</tex></td></tr>)"
                 R"(<tr><td>小刚</td><td><tex>\frac{1}{5}</tex></td></tr></table>)",
                 {"小明", "小红", "小刚"}, "B",
                 R"(<p>分子都是 1 时，分母越小，分数越大：<tex>\frac{1}{2} > \frac{1}{3} > \frac{1}{5}</tex>。</p>)",
                 base),
        question(9003, 45,
                 R"(<p>下图中阴影部分占整个长方形的几分之几？</p>)"
                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="80" viewBox="0 0 300 80">)"
                 R"(<rect x="2" y="2" width="296" height="76" fill="none" stroke="#ffffff" stroke-width="3"/>)"
                 R"(<rect x="2" y="2" width="98" height="76" fill="#FFB300"/>)"
                 R"(<rect x="100" y="2" width="98" height="76" fill="#FFB300"/>)"
                 R"(<line x1="100" y1="2" x2="100" y2="78" stroke="#ffffff" stroke-width="3"/>)"
                 R"(<line x1="200" y1="2" x2="200" y2="78" stroke="#ffffff" stroke-width="3"/></svg>)",
                 {R"(<tex>\frac{1}{3}</tex>)", R"(<tex>\frac{2}{3}</tex>)", R"(<tex>\frac{3}{2}</tex>)"}, "B",
                 R"(<p>长方形被平均分成 3 份，阴影占 2 份。</p>)", base),
    });
}

Json compareQuestions(const std::string &base)
{
    return Json::array({
        question(9004, 20, R"(<p>比较大小：<tex>\frac{2}{5}</tex> ○ <tex>\frac{3}{5}</tex></p>)",
                 {"&gt;", "&lt;", "="}, "B", R"(<p>分母相同，分子大的分数大。</p>)", base),
        question(9005, 30,
                 R"(<p>看图写分数：涂色部分是整条的几分之几？</p>)"
                 R"(<p><img src="{{BASE}}/images/fraction_bar.svg" width="360" height="60"/></p>)",
                 {R"(<tex>\frac{3}{8}</tex>)", R"(<tex>\frac{5}{8}</tex>)", R"(<tex>\frac{3}{5}</tex>)",
                  R"(<tex>\frac{8}{3}</tex>)"},
                 "A", R"(<p>整条平均分成 8 份，涂色 3 份。</p>)", base),
    });
}

Json triangleQuestions(const std::string &base)
{
    return Json::array({
        question(9101, 30,
                 R"(<p>下面哪个图形是三角形？</p><p><img src="{{BASE}}/images/shapes.png" width="420" height="168"/></p>)",
                 {"①", "②", "③"}, "A", R"(<p>由三条线段围成的图形叫三角形。</p>)", base),
        question(9102, 40,
                 R"(<p>根据下表，哪一组小棒能围成三角形？</p>)"
                 R"(<table><tr><th>组别</th><th>小棒长度（厘米）</th></tr>)"
                 R"(<tr><td>A</td><td>2、3、6</td></tr><tr><td>B</td><td>3、4、5</td></tr>)"
                 R"(<tr><td>C</td><td>1、1、3</td></tr></table>)",
                 {"A 组", "B 组", "C 组"}, "B", R"(<p>任意两边之和大于第三边：<tex>3 + 4 > 5</tex>。</p>)", base),
        question(9103, 30, R"(<p>三角形的内角和是多少？<tex>\angle A + \angle B + \angle C = ?</tex></p>)",
                 {R"(<tex>90^\circ</tex>)", R"(<tex>180^\circ</tex>)", R"(<tex>360^\circ</tex>)"}, "B",
                 R"(<p>把三个角撕下拼在一起，正好是一个平角 <tex>180^\circ</tex>。</p>)", base),
    });
}

Json quickQuestions(const std::string &base)
{
    return Json::array({
        question(9201, 10, R"(<p>口算：<tex>\frac{1}{4} + \frac{2}{4} = ?</tex></p>)",
                 {R"(<tex>\frac{3}{4}</tex>)", R"(<tex>\frac{3}{8}</tex>)", R"(<tex>\frac{1}{2}</tex>)"}, "A",
                 R"(<p>同分母分数相加，分母不变，分子相加。</p>)", base),
    });
}

// A small quiz for the question screen: the first caption holds a picture, a table and a formula at once; the
// second question has a short limit, so that a test sees a timeout within seconds.
Json classroomQuestions(const std::string &base)
{
    return Json::array({
        question(9301, 20,
                 R"(<p>看图和表格，涂色部分占整个披萨的几分之几？<tex>\frac{a}{b}</tex> 中 b 是总份数。</p>)"
                 R"(<p><img src="{{BASE}}/images/pie_quarter.png" width="160" height="160"/></p>)"
                 R"(<table><tr><th>总份数</th><th>涂色份数</th></tr><tr><td>4</td><td>1</td></tr></table>)",
                 {R"(<tex>\frac{1}{2}</tex>)", R"(<tex>\frac{1}{4}</tex>)", R"(<tex>\frac{3}{4}</tex>)"}, "B",
                 R"(<p>4 份中涂了 1 份，是 <tex>\frac{1}{4}</tex>。</p>)", base),
        question(9302, 2, R"(<p>口算：<tex>\frac{2}{7} + \frac{3}{7} = ?</tex></p>)",
                 {R"(<tex>\frac{5}{7}</tex>)", R"(<tex>\frac{5}{14}</tex>)"}, "A",
                 R"(<p>分母不变，分子相加。</p>)", base),
        question(9303, 20, R"(<p>比较大小：<tex>\frac{1}{3}</tex> ○ <tex>\frac{1}{6}</tex></p>)",
                 {"&gt;", "&lt;", "="}, "A", R"(<p>分子相同，分母小的分数大。</p>)", base),
    });
}

} // namespace

std::string lessonName(int lessonId)
{
    switch (lessonId) {
    case 101: return "分数的初步认识";
    case 102: return "认识三角形";
    case 103: return "快速体验课";
    case 104: return "互动体验课";
    case 105: return "新课筹备中";
    case 106: return "课堂问答体验";
    case 107: return "直播互动课";
    }
    return {};
}

std::vector<long long> allQuestionIds()
{
    return {9001, 9002, 9003, 9004, 9005, 9101, 9102, 9103, 9201, 9301, 9302, 9303};
}

std::vector<std::string> School::videoNames()
{
    std::vector<std::string> names;
    for (const VideoFile *file : {&l101Intro, &l101Lecture1, &l101Lecture2, &l101Summary, &l102Intro, &l102Lecture,
                                  &l102Explore, &l102Summary, &l103A, &l103B, &l104A, &l104B})
        names.emplace_back(file->name);
    return names;
}

Json lessonCatalog(int lessonId, const std::string &b)
{
    Json list;
    switch (lessonId) {
    case 101:
        list = Json::array({
            section(1, "课前导入",
                    Json::array({video(10101, "情境导入：分披萨", l101Intro, "explore", "explore", true, b),
                                 video(10102, "知识精讲：认识几分之一", l101Lecture1, "knowledge", "", true, b)})),
            section(2, "课堂练习",
                    Json::array({activity(10103, "互动答题：认识分数", 300, fractionsQuestions(b)),
                                 exercise(10104, "课本练习：第62页 做一做", 62, 120)})),
            section(3, "拓展探究",
                    Json::array({video(10105, "知识精讲：分数的大小比较", l101Lecture2, "knowledge", "", true, b),
                                 activity(10106, "挑战答题：比较分数", 180, compareQuestions(b)),
                                 video(10107, "课堂小结", l101Summary, "practice", "practice", false, b)})),
        });
        break;
    case 102:
        list = Json::array({
            section(1, "生活中的三角形",
                    Json::array({video(10201, "情境导入：找一找三角形", l102Intro, "explore", "explore", true, b),
                                 video(10202, "知识精讲：三角形的特性", l102Lecture, "knowledge", "", true, b)})),
            section(2, "动手操作",
                    Json::array({video(10203, "动手探究：三角形的稳定性", l102Explore, "explore", "", false, b),
                                 exercise(10204, "课本练习：第80页 练一练", 80, std::nullopt),
                                 activity(10205, "互动答题：三角形", 300, triangleQuestions(b))})),
            section(3, "总结", Json::array({video(10206, "课堂小结：三角形", l102Summary, "practice", "practice",
                                                   false, b)})),
        });
        break;
    case 103:
        list = Json::array({section(1, "快速体验",
                                    Json::array({video(10301, "体验片段一", l103A, "knowledge", "knowledge", true, b),
                                                 video(10302, "体验片段二", l103B, "", "", false, b)}))});
        break;
    case 104:
        list = Json::array({
            section(1, "开场", Json::array({video(10401, "互动体验：开场", l104A, "explore", "explore", true, b)})),
            section(2, "练一练",
                    Json::array({activity(10402, "互动答题：口算", 60, quickQuestions(b)),
                                 exercise(10403, "课本练习：口算 10 题", 12, 10)})),
            section(3, "结束", Json::array({video(10404, "互动体验：结束", l104B, "practice", "", false, b)})),
        });
        break;
    case 106:
        // Not on any schedule: the question activity on its own, an activity without questions, and a video after.
        list = Json::array({
            section(1, "课堂问答",
                    Json::array({activity(10601, "课堂问答：分数综合", 120, classroomQuestions(b)),
                                 activity(10602, "课堂问答：题目准备中", 60, Json::array()),
                                 video(10603, "课堂小结", l103A, "practice", "", false, b)})),
        });
        break;
    case 107:
        // Not on any schedule: a segment of a kind the program does not know ("live") between two videos.
        list = Json::array({section(1, "直播互动",
                                    Json::array({video(10701, "体验片段一", l103A, "", "", false, b),
                                                 Json{{"id", 10702},
                                                      {"name", "直播连线：专家答疑"},
                                                      {"type", "live"},
                                                      {"duration", 600},
                                                      {"data", {{"room", "demo-live-1"}}}},
                                                 video(10703, "体验片段二", l103B, "", "", false, b)}))});
        break;
    case 105:
        // Not on any schedule: a lesson whose content is not there yet (a section without segments).
        list = Json::array({section(1, "筹备中", Json::array())});
        break;
    default: return nullptr;
    }
    return {{"list", list}};
}

} // namespace demo

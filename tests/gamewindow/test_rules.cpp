#include <gtest/gtest.h>

#include <string>

#include "gamewindow/placement.h"
#include "gamewindow/popup_policy.h"
#include "ui/placement.h"

namespace {

TEST(Placement, HalfRoundEven) {
  struct Case { long long n; int want; } cases[] = {
      {571, 286}, {569, 284}, {570, 285}, {0, 0}, {1, 0}, {3, 2}, {-1, 0}, {-3, -2}, {-16, -8}, {15, 8}, {-15, -8},
  };
  for (auto c : cases) EXPECT_EQ(lzg::HalfRoundEven(c.n), c.want) << c.n;
  // Extremes are clamped, never negated past the range (found by fuzzing).
  EXPECT_EQ(lzg::HalfRoundEven(INT64_MIN), INT32_MIN);
  EXPECT_EQ(lzg::HalfRoundEven(INT64_MAX), INT32_MAX);
}

TEST(Placement, PresetPositionWorkedExamples) {
  struct Case { int sw, sh, bw, bh, fw, fh, left, top; } cases[] = {
      {1920, 1080, 1334, 750, 16, 39, 285, 140},  // any preset but 6 on a full-HD screen
      {1920, 1080, 1334, 750, 15, 39, 286, 140},  // 571 / 2 rounds to the even 286
      {1280, 1024, 1334, 750, 16, 39, -8, 112},   // screen narrower than the base: client edge at the screen edge
      {1366, 768, 1334, 750, 16, 39, 8, 0},       // 768 is not greater than 750 + 39 + 6
      {1920, 795, 1334, 750, 16, 39, 285, 0},     // equal is not greater
      {1920, 796, 1334, 750, 16, 39, 285, -2},    // the formula subtracts 50, not the frame
      {1350, 1080, 1334, 750, 16, 39, -8, 140},   // strict: equal width takes the other branch
  };
  for (auto c : cases) {
    lzg::Point p = lzg::PresetPosition(c.sw, c.sh, c.bw, c.bh, c.fw, c.fh);
    EXPECT_EQ(p.x, c.left) << c.sw << "x" << c.sh << " frame " << c.fw;
    EXPECT_EQ(p.y, c.top) << c.sw << "x" << c.sh << " frame " << c.fh;
  }
}

TEST(Placement, HostileSizesDoNotWrap) {
  lzg::Point p = lzg::PresetPosition(1920, 1080, INT32_MIN, INT32_MIN, 16, 39);
  EXPECT_GT(p.x, 0);
  EXPECT_GT(p.y, 0);
  p = lzg::PresetPosition(1920, 1080, INT32_MAX, INT32_MAX, 16, 39);
  EXPECT_EQ(p.x, -8);
  EXPECT_EQ(p.y, 0);
}

TEST(Placement, DialogWorkedExample) {
  // Game window at (100, 50), client 1334 x 750, frame 16 x 39 (outer 1350 x 789).
  lzg::Point later = lzg::DialogPosition(100, 50, 1334, 750, 600, 330);
  EXPECT_EQ(later.x, 467);
  EXPECT_EQ(later.y, 260);
  ui::Point first = ui::CenterOn(ui::Box{100, 50, 1350, 789}, 600, 330, 0, 0);
  EXPECT_EQ(first.x, 475);
  EXPECT_EQ(first.y, 279);
  // A window smaller than the dialog: negative offsets, truncated toward zero.
  EXPECT_EQ(lzg::DialogPosition(0, 0, 500, 331, 600, 330).x, -50);
  EXPECT_EQ(lzg::DialogPosition(0, 0, 599, 331, 600, 330).x, 0);
}

TEST(Placement, CentreNeverLeavesTheDesktop) {
  ui::Point p = ui::CenterOn(ui::Box{0, 0, 1920, 1040}, 2224, 1281, 0, 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  p = ui::CenterOn(ui::Box{0, 0, 1920, 1040}, 1350, 789, 0, 0);
  EXPECT_EQ(p.x, 285);
  EXPECT_EQ(p.y, 125);
}

TEST(PopupPolicy, Dispositions) {
  for (int d = -1; d <= 10; ++d) EXPECT_EQ(lzg::StartsNewInstance(d), d >= 3 && d <= 6) << d;
}

TEST(PopupPolicy, ParametersAreOneArgumentThatIsNoSwitch) {
  struct Case { std::wstring in, out; } cases[] = {
      {L"http://g.example/play?id=7&x=1", L"http://g.example/play?id=7&x=1"},
      {L"http://a b/c --type=renderer", L"http://a%20b/c%20--type=renderer"},
      {L"http://x/\"q\"", L"http://x/%22q%22"},
      {L"http://x/\t\r\n\x01", L"http://x/%09%0D%0A%01"},
      {L"--type=renderer", L"%2D-type=renderer"},
      {L"/c calc", L"%2Fc%20calc"},
      {L"http://x/%41", L"http://x/%41"},
      {L"http://游戏.cn/路径", L"http://游戏.cn/路径"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(lzg::EncodePopupParameters(c.in), c.out);
}

TEST(PopupPolicy, OnlyWebAddressesWithAHostStartAnInstance) {
  struct Case { std::wstring url; bool starts; } cases[] = {
      // http and https with a host, in any letter case
      {L"http://g.example/play?id=7", true},
      {L"https://g.example/", true},
      {L"HTTPS://G.EXAMPLE/A", true},
      {L"hTtP://g.example", true},
      {L"http://g.example?x=1", true},
      {L"http://g.example#top", true},
      {L"http://g.example.:8080/", true},
      {L"http://g.example:0/", true},
      {L"http://g.example:65535/x", true},
      {L"http://user@g.example/", true},
      {L"http://user:p%40ss@g.example:81/", true},
      {L"http://a-b_c.example/", true},
      {L"http://127.0.0.1:8000/", true},
      {L"http://[::1]/", true},
      {L"http://[::]:443/", true},
      {L"http://[2001:DB8::ff00:42:8329]:8080/x", true},
      {L"http://[1:2:3:4:5:6:7:8]/", true},
      {L"http://[::ffff:192.0.2.1]/", true},
      {L"http://[1:2:3:4:5:6:7::]/", true},
      {L"http://xn--fiq228c.example/", true},
      {L"http://游戏.cn/路径?名=值#片段", true},
      {L"https://澜舟阁.中国/", true},
      {L"http://g.example/中文 空格\t\"x\"", true},      // blanks and quotes past the host: encoded
      {L"http://g.example/back\\slash\\\\share", true},  // backslashes past the host: a path
      {L"", true},                                       // the profile-0 instance
      // every other scheme
      {L"file://host/share/x.html", false},
      {L"FILE:///C:/Windows/win.ini", false},
      {L"file:\\\\host\\share", false},
      {L"javascript:alert(document.cookie)", false},
      {L"JavaScript:void(0)", false},
      {L"data:text/html,<script>alert(1)</script>", false},
      {L"about:blank", false},
      {L"ftp://host/x", false},
      {L"mailto:a@example.com", false},
      {L"lzgame://start?x", false},
      {L"ms-settings:privacy", false},
      {L"search-ms:query=x&crumb=location:\\\\host\\share", false},
      {L"httpx://g.example/", false},
      {L"http2://g.example/", false},
      {L"https+x://g.example/", false},
      {L"c:\\Windows\\System32\\calc.exe", false},
      // UNC paths and scheme-less text
      {L"\\\\host\\share\\x", false},
      {L"//host/share/x", false},
      {L"\\\\?\\UNC\\host\\share", false},
      {L"g.example/play", false},
      {L"--type=renderer", false},
      {L"/c calc", false},
      {L"-", false},
      {L":", false},
      // http without a host, or a host only the engine's mending would find
      {L"http:", false},
      {L"http://", false},
      {L"https://", false},
      {L"http:///x", false},
      {L"http:////host/x", false},
      {L"http:host/x", false},
      {L"http:/host/x", false},
      {L"http:\\\\host\\share", false},
      {L"http:\\/host/x", false},
      {L"http:/\\host/x", false},
      {L"http://host\\share", false},
      {L"http://host\\@g.example/", false},
      {L"http://?x", false},
      {L"http://#x", false},
      {L"http://:80/", false},
      {L"http://@g.example/", false},
      {L"http://a@b@g.example/", false},
      {L"http://user:pa ss@g.example/", false},
      {L"http://u%4@g.example/", false},
      {L"http://./", false},
      {L"http://../", false},
      {L"http://a..b/", false},
      {L"http://.a/", false},
      // ports
      {L"http://g.example:/", false},
      {L"http://g.example:65536/", false},
      {L"http://g.example:8o/", false},
      {L"http://g.example:80:80/", false},
      {L"http://g.example:-1/", false},
      {L"http://g.example:000080/", false},
      // IPv6 literals
      {L"http://[]/", false},
      {L"http://[::1/", false},
      {L"http://::1/", false},
      {L"http://[::1]x/", false},
      {L"http://[::1]:/", false},
      {L"http://[:::]/", false},
      {L"http://[1::2::3]/", false},
      {L"http://[1:2:3:4:5:6:7]/", false},
      {L"http://[1:2:3:4:5:6:7:8:9]/", false},
      {L"http://[1:2:3:4:5:6:7:8::]/", false},
      {L"http://[12345::]/", false},
      {L"http://[1:]/", false},
      {L"http://[:1]/", false},
      {L"http://[g::]/", false},
      {L"http://[fe80::1%25eth0]/", false},
      {L"http://[::1.2.3]/", false},
      {L"http://[::1.2.3.256]/", false},
      {L"http://[::01.2.3.4]/", false},
      {L"http://[::1.2.3.4:5]/", false},
      {L"http://[::host]/", false},
      // blanks, controls and encodings in or around the host
      {L" http://g.example/", false},
      {L"\thttp://g.example/", false},
      {L"http://g.example/ ", false},
      {L"http://g.example/\n", false},
      {L"http://g.example/\x7f", false},
      {std::wstring(L"http://g.example/\0", 18), false},
      {L"ht\ttp://g.example/", false},
      {L"http:/\t/g.example/", false},
      {L"http://g.ex\tample/", false},
      {L"http://g.example /", false},
      {L"http://g.example\r\n/", false},
      {L"http://%67.example/", false},
      {L"http://%5C%5Chost%5Cshare/", false},
      {L"http://g.example%2F/", false},
      {L"http://g!example/", false},
      {L"http://g\"example/", false},
      {L"http://g<example/", false},
      {L"http://g|example/", false},
      {L"ｈｔｔｐ://g.example/", false},
      {L"http://host／share/", false},       // fullwidth solidus
      {L"http://host＼share/", false},       // fullwidth reverse solidus
      {L"http://host﹨share/", false},       // small reverse solidus
      {L"http://evil＠g.example/", false},   // fullwidth commercial at
      {L"http://g。example/", false},        // ideographic full stop
      {L"http://g\u3000example/", false},    // ideographic space
      {L"http://g\u00a0example/", false},    // no-break space
      {L"http://g\u200bexample/", false},    // zero-width space
      {L"http://g\u202eelpmaxe/", false},    // right-to-left override
      {L"http://g\ufeffexample/", false},
      {L"http://a\u2100c/", false},          // account of: "a/c" once mapped
      {L"http://g\ue000example/", false},    // private use
      {L"http://g\xd800" L"example/", false},    // a lone surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(lzg::MayStartInstanceFor(c.url), c.starts) << testing::PrintToString(c.url);
}

TEST(PopupPolicy, OneDecisionStartsWithEncodedParametersOrRecordsOnlyTheScheme) {
  const lzg::InstanceStart web = lzg::InstanceStartFor(L"http://g.example/a b?t=\"1\"");
  EXPECT_TRUE(web.start);
  EXPECT_EQ(web.parameters, L"http://g.example/a%20b?t=%221%22");
  EXPECT_TRUE(web.note.empty());

  const lzg::InstanceStart empty = lzg::InstanceStartFor(L"");
  EXPECT_TRUE(empty.start);
  EXPECT_TRUE(empty.parameters.empty());

  struct Case { std::wstring url, note; } cases[] = {
      {L"file://host/share/x.html?token=SECRET",
       L"New instance refused: address with scheme \"file\" (37 characters)"},
      {L"JavaScript:fetch('//evil/'+document.cookie)//SECRET",
       L"New instance refused: address with scheme \"javascript\" (51 characters)"},
      {L"\\\\host\\share\\SECRET", L"New instance refused: address without a scheme (19 characters)"},
      {L"http://user:SECRET@/x", L"New instance refused: malformed address with scheme \"http\" (21 characters)"},
      {L"HTTPS:\\\\host\\SECRET", L"New instance refused: malformed address with scheme \"https\" (19 characters)"},
      {L"averyveryverylongschemename:SECRET",
       L"New instance refused: address with scheme \"averyveryverylon...\" (34 characters)"},
      {L"中文:SECRET", L"New instance refused: address without a scheme (9 characters)"},
  };
  for (const auto& c : cases) {
    const lzg::InstanceStart refused = lzg::InstanceStartFor(c.url);
    EXPECT_FALSE(refused.start) << testing::PrintToString(c.url);
    EXPECT_TRUE(refused.parameters.empty());
    EXPECT_EQ(refused.note, c.note);
    EXPECT_EQ(refused.note.find(L"SECRET"), std::wstring::npos);
  }
}

TEST(KeyPolicy, OnlyEscapeDownAndUpAreShortcuts) {
  EXPECT_TRUE(lzg::MarksShortcut(1, 27));
  EXPECT_TRUE(lzg::MarksShortcut(2, 27));
  EXPECT_FALSE(lzg::MarksShortcut(0, 27));
  EXPECT_FALSE(lzg::MarksShortcut(3, 27));
  EXPECT_FALSE(lzg::MarksShortcut(1, 13));
}

}  // namespace

namespace {

// Two side-by-side 1920 x 1080 screens, the primary on the left with a 40-pixel taskbar at its bottom, the
// second one to the right and 200 pixels higher with its taskbar at its top.
const std::vector<lzg::Monitor> kTwo = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, -200, 3840, 880}, {1920, -160, 3840, 880}},
};

}  // namespace

TEST(Placement, WorkAreaOfTheMonitorThatHoldsTheWindow) {
  const struct {
    lzg::Rect window;
    int monitor;
  } cases[] = {
      {{100, 100, 900, 700}, 0},        // wholly on the primary
      {{2000, 0, 2800, 600}, 1},        // wholly on the second
      {{1500, 100, 2300, 700}, 0},      // 420 on the primary, 380 on the second
      {{1600, 100, 2400, 700}, 1},      // more on the second
      {{-32000, -32000, -31840, -31970}, 0},  // far off, nearest to the primary
      {{5000, -1000, 5800, -400}, 1},   // off to the right, nearest to the second
      {{0, 2000, 800, 2600}, 0},        // below the primary
  };
  for (const auto& c : cases) {
    const lzg::Rect work = lzg::WorkAreaFor(c.window, kTwo);
    EXPECT_EQ(work.left, kTwo[c.monitor].work.left) << c.window.left << "," << c.window.top;
    EXPECT_EQ(work.top, kTwo[c.monitor].work.top) << c.window.left << "," << c.window.top;
  }
  const lzg::Rect none = lzg::WorkAreaFor({0, 0, 10, 10}, {});
  EXPECT_EQ(none.right - none.left, 0);
}

TEST(Placement, DialogKeptWhollyInsideTheWorkArea) {
  const lzg::Rect work = kTwo[1].work;  // 1920..3840 x -160..880
  const struct {
    lzg::Point in;
    int w, h;
    lzg::Point out;
  } cases[] = {
      {{2000, 0}, 600, 330, {2000, 0}},           // already inside: unchanged
      {{3500, 0}, 600, 330, {3240, 0}},           // past the right edge
      {{1000, -500}, 600, 330, {1920, -160}},     // above and left of it
      {{2000, 800}, 600, 330, {2000, 550}},       // below the taskbar line
      {{-31700, -31850}, 600, 330, {1920, -160}}, // from a minimised window's rectangle
      {{2500, 0}, 4000, 2000, {1920, -160}},      // larger than the area: its top-left corner
  };
  for (const auto& c : cases) {
    const lzg::Point p = lzg::KeepInside(c.in, c.w, c.h, work);
    EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
  }
}

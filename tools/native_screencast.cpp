// The benchmark's reference (tools/bench_real_page.cpp, scripts/bench-real-page.sh): a native Linux DevTools client
// that does for one page what a browser window of the stand-in does, without Wine or the client in between. It
// starts the same Chromium with the stand-in's flags, opens the page at a size, brings it to the front with focus
// emulation, takes its screencast (JPEG, quality 80, every frame acknowledged) and prints:
//   first_paint_ms  from its own start to the first frame showing the page (a probe pixel of the page's colour)
//   fps             frames received a second over the measured seconds, after a warm-up
//   click_ms        a click on the game's button (96, 118) to the first frame with the probe pixel changed (the
//                   lamp it lights), median and 95th percentile of <clicks>
// Built natively by the benchmark's script: g++ -std=c++20 with the stand-in's protocol client and libjpeg.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/beast/core/detail/base64.hpp>
#include <jpeglib.h>
#include <nlohmann/json.hpp>

#include "standin/devtools_client.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The pixel (R, G, B) at x, y of a JPEG; false when it does not decode.
bool PixelOf(const std::string& jpeg, int x, int y, int rgb[3]) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  bool found = false;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    const int line = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &r, 1);
    if (line == y && x < w) {
      for (int c = 0; c < 3; ++c) rgb[c] = row[static_cast<size_t>(x) * 3 + c];
      found = true;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return found && y < h;
}

std::string Base64Decode(const std::string& in) {
  std::string out(boost::beast::detail::base64::decoded_size(in.size()), '\0');
  auto [written, read] = boost::beast::detail::base64::decode(out.data(), in.data(), in.size());
  out.resize(written);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 10) {
    std::fprintf(stderr, "usage: %s <chromium> <url> <width> <height> <seconds> <probe x> <probe y> <rrggbb> <clicks>\n",
                 argv[0]);
    return 2;
  }
  const auto start = Clock::now();
  const std::string exe = argv[1], url = argv[2];
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const double seconds = std::atof(argv[5]);
  const int probe_x = std::atoi(argv[6]), probe_y = std::atoi(argv[7]);
  const long colour = std::strtol(argv[8], nullptr, 16);
  const int clicks = std::atoi(argv[9]);
  const int want[3] = {static_cast<int>(colour >> 16) & 255, static_cast<int>(colour >> 8) & 255,
                       static_cast<int>(colour) & 255};

  char dir_template[] = "/tmp/native-screencast-XXXXXX";
  const std::string profile = mkdtemp(dir_template);
  const pid_t chromium = fork();
  if (chromium == 0) {
    setsid();
    const std::string udd = "--user-data-dir=" + profile;
    std::vector<const char*> args = {exe.c_str(),       "--headless",
                                     "--disable-gpu",   "--disable-quic",
                                     "--no-first-run",  "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync",
                                     "--remote-debugging-port=0",  udd.c_str()};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("about:blank");
    args.push_back(nullptr);
    freopen("/dev/null", "w", stderr);
    execv(exe.c_str(), const_cast<char* const*>(args.data()));
    _exit(127);
  }
  auto stop = [&] {
    kill(-chromium, SIGKILL);
    waitpid(chromium, nullptr, 0);
    std::filesystem::remove_all(profile);
  };

  int port = 0;
  std::string path;
  for (int i = 0; i < 300 && !port; ++i) {
    std::ifstream f(profile + "/DevToolsActivePort");
    if (f >> port >> path) break;
    port = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!port) {
    std::fprintf(stderr, "Chromium did not open its DevTools port\n");
    stop();
    return 1;
  }

  standin::DevToolsClient client;
  std::mutex mu;
  std::condition_variable changed;
  double first_paint = -1;
  std::vector<double> frame_times;
  int probe[3] = {-1, -1, -1};  // the probe pixel of the latest frame
  size_t probes = 0;
  std::string session;
  std::string error;
  const bool connected = client.Connect(
      static_cast<unsigned short>(port), path,
      [&](const std::string& s, const std::string& method, const Json& params) {
        if (method != "Page.screencastFrame") return;
        client.Send("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}}, s);
        const double now = MsSince(start);
        int rgb[3];
        const bool decoded = PixelOf(Base64Decode(params.value("data", "")), probe_x, probe_y, rgb);
        std::lock_guard<std::mutex> l(mu);
        frame_times.push_back(now);
        if (decoded) {
          std::copy(rgb, rgb + 3, probe);
          ++probes;
          if (first_paint < 0 && std::abs(rgb[0] - want[0]) < 16 && std::abs(rgb[1] - want[1]) < 16 &&
              std::abs(rgb[2] - want[2]) < 16)
            first_paint = now;
        }
        changed.notify_all();
      },
      [](const std::string&) {}, &error);
  Json r;
  bool ok = connected && client.Call("Target.createTarget", {{"url", "about:blank"}, {"width", width}, {"height", height}},
                                     {}, &r, &error);
  const std::string target = ok ? r.value("targetId", "") : "";
  ok = ok && client.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {}, &r, &error);
  if (ok) session = r.value("sessionId", "");
  ok = ok && client.Call("Page.enable", Json::object(), session, nullptr, &error);
  ok = ok && client.Call("Emulation.setDeviceMetricsOverride",
                         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, session,
                         nullptr, &error);
  ok = ok && client.Call("Page.bringToFront", Json::object(), session, nullptr, &error);
  ok = ok && client.Call("Emulation.setFocusEmulationEnabled", {{"enabled", true}}, session, nullptr, &error);
  ok = ok && client.Call("Page.startScreencast",
                         {{"format", "jpeg"}, {"quality", 80}, {"maxWidth", 4096}, {"maxHeight", 4096}, {"everyNthFrame", 1}},
                         session, nullptr, &error);
  ok = ok && client.Call("Page.navigate", {{"url", url}}, session, nullptr, &error);
  if (!ok) {
    std::fprintf(stderr, "protocol: %s\n", error.c_str());
    client.Close();
    stop();
    return 1;
  }
  {
    std::unique_lock<std::mutex> l(mu);
    changed.wait_for(l, std::chrono::seconds(60), [&] { return first_paint >= 0; });
  }
  // Warm-up as the client's measure has it, then the measured seconds.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double from = MsSince(start);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double to = MsSince(start);
  size_t frames = 0;
  {
    std::lock_guard<std::mutex> l(mu);
    for (double t : frame_times) frames += t >= from && t < to;
  }
  // Clicks on the game's button, each to the first frame whose lamp has changed.
  std::vector<double> latencies;
  for (int i = 0; i < clicks; ++i) {
    int before[3];
    {
      std::lock_guard<std::mutex> l(mu);
      std::copy(probe, probe + 3, before);
    }
    const double at = MsSince(start);
    for (const char* type : {"mousePressed", "mouseReleased"})
      client.Send("Input.dispatchMouseEvent",
                  {{"type", type}, {"x", 96}, {"y", 118}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}}, session);
    std::unique_lock<std::mutex> l(mu);
    if (changed.wait_for(l, std::chrono::seconds(3), [&] {
          return std::abs(probe[0] - before[0]) + std::abs(probe[1] - before[1]) + std::abs(probe[2] - before[2]) > 48;
        }))
      latencies.push_back(MsSince(start) - at);
    l.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    return latencies.empty() ? -1.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * (latencies.size() - 1) + 0.5))];
  };
  client.Close();
  stop();
  std::printf("first_paint_ms=%.0f fps=%.1f frames=%zu seconds=%.1f click_median_ms=%.0f click_p95_ms=%.0f clicks_seen=%zu/%d\n",
              first_paint, frames * 1000.0 / (to - from), frames, (to - from) / 1000.0, pct(0.5), pct(0.95),
              latencies.size(), clicks);
  return first_paint >= 0 ? 0 : 1;
}

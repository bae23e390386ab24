/*
 * Turns the argument list into one HostOptions value, or a failure whose text the caller prints
 * with the usage. Arguments are read from left to right over the defaults, so a repeated option
 * overrides its earlier value. The first unusable argument ends the parse, and no partly filled
 * options are returned. Numbers are checked for range where they are read. Paths are made absolute
 * at the end, after the last override is known.
 */
#include "options.h"

#include <charconv>

namespace tavo_host {

const char* const kUsage =
    "usage: tavo-host [--content DIR|APK] [--script FILE|-] [--frames N] [--out DIR] [--size WxH]\n"
    "                 [--render gl|none] [--blend-shapes cpu|gpu] [--realtime] [--log-info] [--log FILE]\n"
    "                 [--cache DIR] [--cache-max-bytes N]\n"
    "                 [--texture-budget PER,TOTAL]\n"
    "                 [--no-smoothing] [--no-tracking-lost] [--no-idle-life] [--no-speaking-mouth]\n"
    "                 [--no-face-life] [--tracking-timeout MS]\n";

namespace {

// Succeeds only if the whole text is one int: "12x", "+5", an empty text and a number too large
// for int all fail. "-3" passes, so callers check the range themselves.
bool ParseInt(const std::string& s, int& out) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

engine::Result<HostOptions> ParseOptions(const std::vector<std::string>& args) {
  HostOptions o;
#ifdef TAVO_DEFAULT_CONTENT
  // A default set at build time, which --content replaces.
  o.content = TAVO_DEFAULT_CONTENT;
#endif
  o.out = std::filesystem::current_path();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Fetches an option's value by stepping `i` on, so the loop does not read it again as an
    // option. The next argument is taken even if it begins with a dash, which is what lets
    // "--script -" mean standard input.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    auto missing = [&] { return engine::Failure{a + " needs a value"}; };
    std::string v;
    if (a == "--content") {
      if (!value(v)) return missing();
      o.content = v;
    } else if (a == "--script") {
      if (!value(v)) return missing();
      o.script = v;
    } else if (a == "--frames") {
      if (!value(v)) return missing();
      if (!ParseInt(v, o.frames) || o.frames < 0) return engine::Failure{"--frames needs a whole number of 0 or more"};
    } else if (a == "--out") {
      if (!value(v)) return missing();
      o.out = v;
    } else if (a == "--size") {
      if (!value(v)) return missing();
      const size_t x = v.find('x');
      // The test for a missing "x" comes first because the substr calls rely on its position.
      // "1280x720" splits into 1280 and 720; "1280x720x2" fails, as "720x2" is not a whole number.
      if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
          !ParseInt(v.substr(x + 1), o.height) || o.width <= 0 || o.height <= 0 || o.width > 8192 ||
          o.height > 8192) {
        return engine::Failure{"--size needs WxH, each from 1 to 8192"};
      }
    } else if (a == "--render") {
      if (!value(v)) return missing();
      if (v != "gl" && v != "none") return engine::Failure{"--render is gl or none"};
      o.render = v == "gl";
    } else if (a == "--blend-shapes") {
      if (!value(v)) return missing();
      if (v != "cpu" && v != "gpu") return engine::Failure{"--blend-shapes is cpu or gpu"};
      o.gpuBlendShapes = v == "gpu";
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--log-info") {
      o.logInfo = true;
    } else if (a == "--log") {
      if (!value(o.logFile)) return missing();
    } else if (a == "--cache") {
      if (!value(o.cacheFolder)) return missing();
      // An empty folder is refused because an empty text already means that no cache folder was
      // given, as the test at the end of the function shows.
      if (o.cacheFolder.empty()) return engine::Failure{"--cache needs a folder"};
    } else if (a == "--cache-max-bytes") {
      if (!value(v)) return missing();
      const char* end = v.data() + v.size();
      // Parses straight into the field, so the limit is that of the field's own type and not the
      // int range of ParseInt.
      auto [ptr, ec] = std::from_chars(v.data(), end, o.cacheMaxBytes);
      if (ec != std::errc() || ptr != end || o.cacheMaxBytes == 0) {
        return engine::Failure{"--cache-max-bytes needs a whole number above 0"};
      }
    } else if (a == "--texture-budget") {
      if (!value(v)) return missing();
      const size_t comma = v.find(',');
      int per = 0;
      int total = 0;
      if (comma == std::string::npos || !ParseInt(v.substr(0, comma), per) || !ParseInt(v.substr(comma + 1), total) ||
          per < 0 || total < 0) {
        return engine::Failure{"--texture-budget needs PER,TOTAL in MiB (0: no bound)"};
      }
      // Widened here, before Run shifts the figure left by 20: 4096 MiB is already 2^32 bytes,
      // more than 32 bits hold.
      o.texturePerMiB = static_cast<uint64_t>(per);
      o.textureTotalMiB = static_cast<uint64_t>(total);
    } else if (a == "--no-smoothing") {
      o.faceLife.smoothing = false;
    } else if (a == "--no-tracking-lost") {
      o.faceLife.trackingLost = false;
    } else if (a == "--no-idle-life") {
      o.faceLife.idleLife = false;
    } else if (a == "--no-speaking-mouth") {
      o.faceLife.speakingMouth = false;
    } else if (a == "--no-face-life") {
      // Off() replaces the whole settings, so the timeout is carried over. "--tracking-timeout 500
      // --no-face-life" thus gives the same result in either order.
      const float timeout = o.faceLife.trackingTimeout;
      o.faceLife = tavo::FaceLifeSettings::Off();
      o.faceLife.trackingTimeout = timeout;
    } else if (a == "--tracking-timeout") {
      if (!value(v)) return missing();
      int ms = 0;
      if (!ParseInt(v, ms) || ms < 1 || ms > 10000) {
        return engine::Failure{"--tracking-timeout needs milliseconds from 1 to 10000"};
      }
      // Kept in seconds: 1500 ms becomes 1.5.
      o.faceLife.trackingTimeout = static_cast<float>(ms) / 1000.0f;
    } else {
      return engine::Failure{"unknown argument " + a};
    }
  }
  std::error_code ec;
  o.content = std::filesystem::absolute(o.content, ec);
  o.out = std::filesystem::absolute(o.out, ec);
  if (!o.cacheFolder.empty()) o.cacheFolder = std::filesystem::absolute(o.cacheFolder, ec).string();
  return o;
}

}  // namespace tavo_host

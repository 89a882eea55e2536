/*
 * Turns skin data into usable form without any Windows call. UnpackSkin splits a packed skin into
 * named files, and ParseSkinIni reads skin.ini text over a default SkinTheme. Both report failure
 * as false plus a reason in `error`. ParseSkinIni fills a local theme and copies it out only after
 * every line and the final metric check pass, so on failure the caller's theme keeps its old
 * values.
 */
#include "skin/skin_format.h"

#include <cctype>
#include <functional>

namespace lzg::skin {

namespace {

// Only ASCII digits are accepted, with no sign or spaces. The 12-digit cap keeps `value * 10` far
// inside long long before `max` is checked: "0042" gives 42, while "-1" and "" fail. `value` may
// hold a partial number after a failure.
bool ParseDecimal(const std::string& s, long long max, long long& value) {
  if (s.empty() || s.size() > 12) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  // A string made only of whitespace comes back empty.
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Accepts exactly '#' and six hex digits in either case. Each digit shifts the value left four
// bits, so "#1A2B3C" gives 0x1A2B3C. `out` is written only on success.
bool ParseColor(const std::string& s, Color& out) {
  if (s.size() != 7 || s[0] != '#') return false;
  Color v = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    v = v << 4 | static_cast<Color>(d);
  }
  out = v;
  return true;
}

}  // namespace

bool UnpackSkin(const std::string& packed, std::map<std::string, std::string>& files, std::string& error) {
  files.clear();
  static const std::string kMagic = "LZGSKIN 1\n";
  // A buffer shorter than the header compares unequal and fails. A buffer that is exactly the
  // header yields an empty map and true.
  if (packed.compare(0, kMagic.size(), kMagic) != 0) {
    error = "not a packed skin (header)";
    return false;
  }
  size_t pos = kMagic.size();
  while (pos < packed.size()) {
    const size_t eol = packed.find('\n', pos);
    if (eol == std::string::npos) {
      error = "entry header without end of line";
      return false;
    }
    const std::string header = packed.substr(pos, eol - pos);
    const size_t space = header.find(' ');
    long long size = 0;
    // The size must be plain decimal and at most 0x7fffffff. The name is everything after the
    // first space, so names may themselves contain spaces.
    if (space == std::string::npos || !ParseDecimal(header.substr(0, space), 0x7fffffff, size)) {
      error = "entry header malformed: " + header.substr(0, 40);
      return false;
    }
    const std::string name = header.substr(space + 1);
    if (name.empty()) {
      error = "entry without a name";
      return false;
    }
    pos = eol + 1;
    // Compared against the bytes that remain, which cannot underflow because `pos` is at most the
    // size. For example, 10 bytes left and a size of 12 fails as truncated. A size of 0 is allowed
    // and gives an empty file.
    if (static_cast<unsigned long long>(size) > packed.size() - pos) {
      error = "entry '" + name + "' truncated";
      return false;
    }
    // When a name repeats, the later entry replaces the earlier one.
    files[name] = packed.substr(pos, static_cast<size_t>(size));
    pos += static_cast<size_t>(size);
  }
  return true;
}

bool ParseSkinIni(const std::string& text, SkinTheme& theme, std::string& error) {
  SkinTheme t;  // defaults; copied out only when the whole file is good
  struct IntKey {
    int* field;
    int min, max;
  };
  // Lookup keys are "<section>.<key>" in lower case. Both min and max are inclusive.
  const std::map<std::string, IntKey> ints = {
      {"frame.borderwidth", {&t.border_width, 0, 32}},
      {"frame.titleheight", {&t.title_height, 8, 128}},
      {"frame.accentheight", {&t.accent_height, 0, 8}},
      {"title.fontsize", {&t.caption_font_size, 4, 48}},
      {"captionbuttons.width", {&t.button_width, 8, 96}},
      {"captionbuttons.height", {&t.button_height, 8, 96}},
      {"captionbuttons.radius", {&t.button_radius, 0, 48}},
      {"captionbuttons.spacing", {&t.button_spacing, 0, 32}},
      {"items.height", {&t.item_height, 8, 96}},
      {"items.padding", {&t.item_padding, 0, 64}},
      {"items.radius", {&t.item_radius, 0, 48}},
  };
  const std::map<std::string, Color*> colors = {
      {"frame.borderouter", &t.border_outer},     {"frame.borderinner", &t.border_inner},
      {"frame.fill", &t.frame},                  {"frame.accent", &t.accent},
      {"frame.highlight", &t.highlight},         {"title.gradienttop", &t.title_top},
      {"title.gradientbottom", &t.title_bottom},  {"title.inactivetop", &t.inactive_top},
      {"title.inactivebottom", &t.inactive_bottom}, {"title.text", &t.text},
      {"title.inactivetext", &t.inactive_text},   {"title.textshadow", &t.text_shadow},
      {"captionbuttons.glyph", &t.glyph},        {"captionbuttons.hoverfill", &t.hover_fill},
      {"captionbuttons.pressedfill", &t.pressed_fill}, {"captionbuttons.closehoverfill", &t.close_hover_fill},
      {"captionbuttons.closepressedfill", &t.close_pressed_fill}, {"items.top", &t.item_top},
      {"items.bottom", &t.item_bottom},           {"items.border", &t.item_border},
      {"items.hovertop", &t.item_hover_top},       {"items.hoverbottom", &t.item_hover_bottom},
      {"items.pressedtop", &t.item_pressed_top},   {"items.pressedbottom", &t.item_pressed_bottom},
      {"items.text", &t.item_text},
  };

  std::string section;
  bool saw_skin = false, saw_version = false;
  size_t pos = 0;
  int line_no = 0;
  // A UTF-8 byte order mark is common from Windows editors.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  // Using `<=` means a last line without a newline is still read. After a final newline, one extra
  // empty line is read and skipped.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    ++line_no;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    auto fail = [&](const std::string& what) {
      error = "skin.ini line " + std::to_string(line_no) + ": " + what;
      return false;
    };
    if (line[0] == '[') {
      // A lone "[" fails here because its last character is not ']'. "[]" gives the empty section.
      if (line.back() != ']') return fail("unclosed section");
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      saw_skin = saw_skin || section == "skin";
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected key=value");
    // Keys that appear before any section header get a leading "." and match nothing, so they are
    // ignored like any unknown key.
    const std::string key = section + "." + Lower(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "skin.name") {
      t.name = value;
    } else if (key == "skin.version") {
      if (value != "1") return fail("unsupported version " + value);
      saw_version = true;
    } else if (key == "title.font") {
      if (value.empty() || value.size() > 31) return fail("bad font name");
      t.caption_font = value;
    } else if (auto i = ints.find(key); i != ints.end()) {
      long long v;
      // The lower bound is checked after parsing, so "frame.titleheight=4" fails on its minimum of
      // 8.
      if (!ParseDecimal(value, i->second.max, v) || v < i->second.min) return fail("bad number for " + key);
      *i->second.field = static_cast<int>(v);
    } else if (auto c = colors.find(key); c != colors.end()) {
      if (!ParseColor(value, *c->second)) return fail("bad colour for " + key + " (want #RRGGBB)");
    }
  }
  // A [Skin] header alone is not enough; Version=1 must appear inside it. A repeated section is
  // simply continued.
  if (!saw_skin || !saw_version) {
    error = "skin.ini: missing [Skin] section with Version=1";
    return false;
  }
  // With the defaults, 4 + 2 + 8 = 14 is needed and 32 passes. A title height of 12 with those
  // borders fails.
  if (t.title_height < t.border_width + t.accent_height + 8) {
    error = "skin.ini: title bar too low for its border and accent line";
    return false;
  }
  theme = t;
  return true;
}

}  // namespace lzg::skin

// Skin files without any Windows call: the packed skin file, skin.ini and the theme it gives.
//
// A skin is a set of files: as a folder "<SkinDirectory>\<name>\" or packed into one file
// "<SkinDirectory>\<name>.lzskin". The only file read today is "skin.ini". The packed file:
//
//   LZGSKIN 1\n
//   <size> <file name>\n<size bytes of the file>      (repeated until the end)
//
// Sizes are decimal; the name is the rest of its line. Binary-safe, and easy to write with a
// shell script (scripts/pack-skin.sh).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace lzg::skin {

constexpr const char* kPackedSkinExtension = ".lzskin";
constexpr const char* kSkinIniName = "skin.ini";

// Files by name. False with a reason on a wrong header or a truncated or malformed entry.
bool UnpackSkin(const std::string& packed, std::map<std::string, std::string>& files, std::string& error);

// 0xRRGGBB.
using Color = uint32_t;

// Everything a skin decides. The defaults are the ones of "Topaz 2017".
struct SkinTheme {
  std::string name;

  // [Frame]: side and bottom border, the title bar's height from the window's top edge
  // (it includes the top border), the gold line at the title bar's bottom.
  int border_width = 4;
  int title_height = 32;
  int accent_height = 2;
  Color border_outer = 0x1E1008;
  Color border_inner = 0x5A3718;
  Color frame = 0x4B2C12;
  Color accent = 0xE2AA4C;
  Color highlight = 0xA57340;

  // [Title]
  Color title_top = 0x85541F;
  Color title_bottom = 0x4B2C12;
  Color inactive_top = 0x76675A;
  Color inactive_bottom = 0x54483E;
  Color text = 0xFCEBCB;
  Color inactive_text = 0xD8CAB6;
  Color text_shadow = 0x2A1606;
  std::string caption_font = "Tahoma";
  int caption_font_size = 9;

  // [CaptionButtons]
  int button_width = 30;
  int button_height = 22;
  int button_radius = 5;
  int button_spacing = 2;
  Color glyph = 0xF6DFB6;
  Color hover_fill = 0xA5743E;
  Color pressed_fill = 0x3A220E;
  Color close_hover_fill = 0xD2452C;
  Color close_pressed_fill = 0x9E2E1B;

  // [Items]: button-style title bar items.
  int item_height = 22;
  int item_padding = 12;
  int item_radius = 4;
  Color item_top = 0x9C6A34;
  Color item_bottom = 0x6A4016;
  Color item_border = 0xD8A44E;
  Color item_hover_top = 0xBC8446;
  Color item_hover_bottom = 0x8A5626;
  Color item_pressed_top = 0x553210;
  Color item_pressed_bottom = 0x74481F;
  Color item_text = 0xFFF1D6;
};

// Reads skin.ini over the defaults. Unknown sections and keys are ignored (newer skins
// still load); a malformed value, a missing [Skin] section or a Version other than 1 is an
// error, as are metrics that cannot make a frame.
bool ParseSkinIni(const std::string& text, SkinTheme& theme, std::string& error);

}  // namespace lzg::skin

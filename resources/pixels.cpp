/*
 * Decodes JPEG bytes (through libjpeg) and 32-bit BMP bytes (parsed by hand) into a Pixels value
 * of width, height and one 32-bit BGRA word per pixel, rows top to bottom. Both decoders first
 * reset `out` and leave it empty whenever they return false. Both reject pictures with a zero side
 * or a side beyond kMaxPictureSide. JPEG output is always opaque. BMP output is premultiplied by
 * its alpha, which is the form Blend in the skin code hands to AlphaBlend.
 */
#include "resources/pixels.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace lzg {

// ---- JPEG --------------------------------------------------------------------------------

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. A C++ exception
// cannot cross the C library's frames, so it jumps back to DecodeJpeg instead; nothing
// with a destructor is created between the setjmp and the jump.
struct JpegError {
  // The manager comes first, so the `err` pointer libjpeg passes back has the address of the whole
  // JpegError and can be cast to it.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  // Makes the setjmp in DecodeJpeg return 1, which sends it into its failure branch.
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Only the printing is replaced; libjpeg still counts warnings, which DecodeJpeg reads after the
// rows.
void JpegSilence(j_common_ptr) {}

}  // namespace

bool DecodeJpeg(const void* data, size_t size, Pixels& out) {
  out = Pixels{};
  // The cap keeps the cast to unsigned long for jpeg_mem_src from truncating where that type is 32
  // bits.
  if (!data || size == 0 || size > 0x7fffffff) return false;

  jpeg_decompress_struct cinfo;
  JpegError err;
  // Zeroed so that jpeg_destroy_decompress in the jump branch sees a defined struct, even if the
  // error comes from jpeg_create_decompress itself.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.output_message = JpegSilence;
  // The rows go straight into `out`, which lives outside this frame, so the jump back
  // leaves no local object in an undefined state.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out = Pixels{};
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxPictureSide ||
      cinfo.image_height > kMaxPictureSide) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // The libjpeg-turbo extension writes four bytes per pixel in B, G, R, A order, which on a
  // little-endian machine is one uint32_t 0xAARRGGBB per element of `bgra`.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.bgra.resize(static_cast<size_t>(out.width) * out.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // output_scanline is advanced by jpeg_read_scanlines, so each call fills the next row of
    // `width` elements.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&out.bgra[static_cast<size_t>(cinfo.output_scanline) * out.width]);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // A file cut short decodes as grey rows plus a warning; a truncated picture is corrupt.
  const bool truncated = err.mgr.num_warnings > 0;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (truncated) {
    out = Pixels{};
    return false;
  }
  // JPEG has no alpha, so every pixel is forced opaque.
  for (uint32_t& p : out.bgra) p |= 0xff000000u;
  return true;
}

// ---- BMP ---------------------------------------------------------------------------------

namespace {

// Little-endian reads byte by byte, independent of the host's byte order and of alignment.
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Extracts the channel under `mask` scaled to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // A zero mask would make the shift search below loop forever. Example: mask 0x7C00 gives shift
  // 10 and max 31, and v = 16 scales to (16*255+15)/31 = 132.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & (1u << shift))) ++shift;
  const uint32_t max = mask >> shift;
  const uint32_t v = (pixel & mask) >> shift;
  return max == 255 ? v : (v * 255 + max / 2) / max;
}

}  // namespace

bool DecodeBmp32(const void* data, size_t size, Pixels& out) {
  out = Pixels{};
  const auto* p = static_cast<const unsigned char*>(data);
  constexpr size_t kFileHeader = 14;
  // At least the 14-byte file header plus a 40-byte BITMAPINFOHEADER must be present.
  if (!p || size < kFileHeader + 40 || p[0] != 'B' || p[1] != 'M') return false;
  const uint32_t bits_offset = Le32(p + 10);
  const unsigned char* info = p + kFileHeader;
  const uint32_t info_size = Le32(info);
  // size is at least 54 here, so `size - kFileHeader` cannot wrap.
  if (info_size < 40 || info_size > size - kFileHeader) return false;
  const int32_t width = static_cast<int32_t>(Le32(info + 4));
  const int32_t raw_height = static_cast<int32_t>(Le32(info + 8));
  const uint16_t bpp = Le16(info + 14);
  const uint32_t compression = Le32(info + 16);
  if (Le16(info + 12) != 1 || bpp != 32) return false;
  if (width <= 0 || width > kMaxPictureSide || raw_height == 0 || raw_height < -kMaxPictureSide ||
      raw_height > kMaxPictureSide)
    return false;
  // A positive height stores rows bottom-up, a negative one top-down.
  const bool bottom_up = raw_height > 0;
  const int height = bottom_up ? raw_height : -raw_height;

  // The Windows BI_RGB, BI_BITFIELDS and BI_ALPHABITFIELDS values.
  constexpr uint32_t kRgb = 0, kBitfields = 3, kAlphaBitfields = 6;
  uint32_t r_mask = 0x00ff0000, g_mask = 0x0000ff00, b_mask = 0x000000ff, a_mask = 0xff000000;
  bool alpha_from_data = true;  // BI_RGB: decided by the data below
  if (compression == kBitfields || compression == kAlphaBitfields) {
    // Masks follow a plain 40-byte header, or sit inside a V4/V5 header.
    const bool has_alpha_mask = compression == kAlphaBitfields || info_size >= 56;
    const size_t masks_end = kFileHeader + 40 + (has_alpha_mask ? 16 : 12);
    if (size < masks_end) return false;
    r_mask = Le32(info + 40);
    g_mask = Le32(info + 44);
    b_mask = Le32(info + 48);
    a_mask = has_alpha_mask ? Le32(info + 52) : 0;
    alpha_from_data = false;
    if (!r_mask || !g_mask || !b_mask) return false;
  } else if (compression != kRgb) {
    return false;
  }

  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const size_t bits_size = row_bytes * height;
  // Comparing with `size - bits_offset` keeps the check free of an addition that could wrap.
  if (bits_offset < kFileHeader + info_size || bits_offset > size || size - bits_offset < bits_size) return false;
  const unsigned char* bits = p + bits_offset;

  // In BI_RGB data the fourth byte is often unused and zero; if it is zero everywhere, the picture
  // is taken as opaque rather than fully transparent.
  if (alpha_from_data) {
    bool any = false;
    for (size_t i = 3; i < bits_size && !any; i += 4) any = bits[i] != 0;
    if (!any) a_mask = 0;
  }

  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Output row y comes from stored row height-1-y in a bottom-up file.
    const unsigned char* row = bits + row_bytes * (bottom_up ? height - 1 - y : y);
    uint32_t* dst = &pixels[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const uint32_t v = Le32(row + 4 * x);
      const uint32_t a = a_mask ? Channel(v, a_mask) : 255;
      uint32_t r = Channel(v, r_mask), g = Channel(v, g_mask), b = Channel(v, b_mask);
      // Premultiplies each colour by alpha with rounding: r = 200 and a = 128 give (25600+127)/255
      // = 100.
      if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      dst[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  out.width = width;
  out.height = height;
  out.bgra = std::move(pixels);
  return true;
}

}  // namespace lzg
